/*
 * Maps each named pattern to a family and a parameter value, and leaves the making of the records
 * to fill_family, so a pattern and its recipe cannot drift apart. The seed passes through the
 * recipe unchanged; pattern_seed_from_environment gets it from the environment by way of
 * parse_pattern_seed, or falls back to the default. The SplitMix64 arithmetic uses fixed-width
 * unsigned integers, so its wraparound is well defined and a state gives the same draws
 * everywhere.
 */
#include "input_patterns.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// The state advances before it is mixed, so the first output already differs from the bare seed.
// Changing a constant, a shift or their order changes the whole sequence a seed gives.
uint64_t SplitMix64::next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t SplitMix64::below(uint32_t bound) {
    // The shifted draw is still 64 bits wide, so the product cannot overflow. With bound 10, a
    // draw of 0x80000000 gives 5. Each call uses up exactly one output, whatever the bound.
    return static_cast<uint32_t>(((next() >> 32) * bound) >> 32);
}

const std::vector<InputPattern>& all_input_patterns() {
    static const std::vector<InputPattern> all = {
        InputPattern::kProgramData, InputPattern::kRandom32,  InputPattern::kTwoKeys,
        InputPattern::kSixteenKeys, InputPattern::kAllEqual,  InputPattern::kAscending,
        InputPattern::kDescending,  InputPattern::kOrganPipe, InputPattern::kSawtooth,
        InputPattern::kNearlySorted};
    return all;
}

const char* pattern_name(InputPattern pattern) {
    switch (pattern) {
        case InputPattern::kProgramData:
            return "program_data";
        case InputPattern::kRandom32:
            return "random_32bit";
        case InputPattern::kTwoKeys:
            return "2_keys";
        case InputPattern::kSixteenKeys:
            return "16_keys";
        case InputPattern::kAllEqual:
            return "all_equal";
        case InputPattern::kAscending:
            return "ascending";
        case InputPattern::kDescending:
            return "descending";
        case InputPattern::kOrganPipe:
            return "organ_pipe";
        case InputPattern::kSawtooth:
            return "sawtooth";
        case InputPattern::kNearlySorted:
            return "nearly_sorted";
    }
    return "unknown";
}

PatternRecipe named_pattern_recipe(InputPattern pattern, uint64_t seed, uint32_t n) {
    switch (pattern) {
        case InputPattern::kProgramData:
            return {InputFamily::kProgramKeys, 32767, n, seed};
        case InputPattern::kRandom32:
            return {InputFamily::kRandomBits, 32, n, seed};
        case InputPattern::kTwoKeys:
            return {InputFamily::kDistinctKeys, 2, n, seed};
        case InputPattern::kSixteenKeys:
            return {InputFamily::kDistinctKeys, 16, n, seed};
        case InputPattern::kAllEqual:
            return {InputFamily::kDistinctKeys, 1, n, seed};
        case InputPattern::kAscending:
            return {InputFamily::kAscendingRuns, 1, n, seed};
        case InputPattern::kDescending:
            return {InputFamily::kDescendingRuns, 1, n, seed};
        case InputPattern::kOrganPipe:
            return {InputFamily::kOrganPipeOffset, 0, n, seed};
        case InputPattern::kSawtooth:
            return {InputFamily::kAscendingRuns, kSawtoothRuns, n, seed};
        case InputPattern::kNearlySorted:
            // The value is a percentage of records, and a swap moves two: for n = 30000, 2 % is
            // 600 records, or 300 swaps, the n / 100 of the pattern.
            return {InputFamily::kDisplaced, 2, n, seed};
    }
    return {InputFamily::kProgramKeys, 32767, n, seed};
}

void fill_pattern(InputPattern pattern, uint64_t seed, uint32_t* keys, uint32_t* tags, uint32_t n) {
    fill_family(named_pattern_recipe(pattern, seed, n), keys, tags);
}

bool parse_pattern_seed(const char* text, uint64_t& seed) {
    // strtoull would skip leading spaces and take a sign, turning "-1" into 2^64 - 1, so the first
    // character must be a digit.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    // Base 0 would read a leading 0 as octal; a seed is decimal or hexadecimal only.
    if (text[0] == '0' && text[1] != '\0' && text[1] != 'x' && text[1] != 'X') {
        return false;
    }
    char* end = nullptr;
    // strtoull reports overflow through errno and leaves it alone on success, so an older error
    // must be cleared first.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    // Text left after the number is rejected: "12a" stops at the "a", and a bare "0x" at the "x".
    if (errno != 0 || end == text || *end != '\0') {
        return false;
    }
    seed = static_cast<uint64_t>(value);
    return true;
}

uint64_t pattern_seed_from_environment() {
    const char* text = std::getenv("SORTBENCH_SEED");
    if (text == nullptr) {
        return kDefaultPatternSeed;
    }
    uint64_t seed = kDefaultPatternSeed;
    // A variable that is set but empty does not count as unset: it fails here and ends the
    // process.
    if (!parse_pattern_seed(text, seed)) {
        std::fprintf(stderr,
                     "SORTBENCH_SEED=%s is not a seed: give a decimal or 0x-prefixed hexadecimal "
                     "64-bit number\n",
                     text);
        std::exit(2);
    }
    return seed;
}
