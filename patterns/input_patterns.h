// Seeded input patterns for the tests and the micro-benchmarks: the inputs on which the two sorts
// differ (presorted, reversed, few distinct keys, ...), each a point of an input family
// (input_families.h) made from a seed, so that one seed gives the same records with every
// compiler, standard library and CPU.
// The program's own test data (fill_test_data) are not made here: they are seeded by the clock.
#pragma once

#include <cstdint>
#include <vector>

#include "input_families.h"

enum class InputPattern {
    kProgramData,   // keys (d mod 32767) + 1 of 15-bit draws d, as the program's test data
    kRandom32,      // random 32-bit keys
    kTwoKeys,       // each key one of 2 distinct keys, drawn at random
    kSixteenKeys,   // each key one of 16 distinct keys, drawn at random
    kAllEqual,      // one key for every record
    kAscending,     // keys 0, 1, ..., n - 1
    kDescending,    // keys n - 1, ..., 1, 0
    kOrganPipe,     // up to the middle, then down again: 0, 1, ..., 1, 0
    kSawtooth,      // kSawtoothRuns ascending runs 0, 1, ... of lengths differing by 1 at most
    kNearlySorted,  // ascending, then n / 100 swaps of two records drawn at random
};

constexpr uint32_t kSawtoothRuns = 8;

// The seed the benchmarks use unless SORTBENCH_SEED says otherwise.
constexpr uint64_t kDefaultPatternSeed = 20261214;

// Every pattern, in the order the benchmarks and tests list them.
const std::vector<InputPattern>& all_input_patterns();

// The pattern's name in benchmark names and test names: lower case, digits and underscores.
const char* pattern_name(InputPattern pattern);

// The pattern as a point of its family: n records made from `seed`.
PatternRecipe named_pattern_recipe(InputPattern pattern, uint64_t seed, uint32_t n);

// Fills records 0..n-1 with the pattern made from `seed`: the keys as the pattern says, tags[i] = i
// (a record's index in the generated set, as in the program's data). The same pattern, seed and n
// give the same records on every platform.
void fill_pattern(InputPattern pattern, uint64_t seed, uint32_t* keys, uint32_t* tags, uint32_t n);

// Reads a seed written as a decimal or 0x-prefixed hexadecimal 64-bit number, nothing else;
// returns false (leaving `seed` as it was) for anything else, an empty text among them.
bool parse_pattern_seed(const char* text, uint64_t& seed);

// The seed given by the environment variable SORTBENCH_SEED, or kDefaultPatternSeed where it is
// not set. A value parse_pattern_seed rejects ends the process with a message (exit status 2):
// a figure must never be taken on data other than those asked for.
uint64_t pattern_seed_from_environment();

// SplitMix64: a 64-bit state advanced by a fixed odd constant, each output a mix of the state.
// Small, fast, and the same everywhere, unlike the standard library's distributions.
struct SplitMix64 {
    uint64_t state;
    uint64_t next();
    // A draw from 0 to bound - 1 (bound > 0): the high half of the product of a 32-bit draw and
    // the bound, which is uniform enough for test data (bias below bound / 2^32).
    uint32_t below(uint32_t bound);
};
