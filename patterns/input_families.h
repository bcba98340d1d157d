// Input families: shapes of input with one parameter each (a count of distinct keys, a skew, a
// number of runs, a step width, an offset, a share of records out of place), so that the sorts can
// be swept across each shape instead of timed at one point of it. A family, a parameter value, a
// number of records and a seed make a recipe; a recipe gives the same records with every compiler,
// standard library and CPU, and prints as a line that parses back to it.
//
// The named patterns of input_patterns.h are points of these families (named_pattern_recipe):
// each gives the records it gave before the families existed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class InputFamily {
    kProgramKeys,      // keys (d mod m) + 1 of 15-bit draws d, as the program's data for m = 32767
    kRandomBits,       // random keys of b bits
    kDistinctKeys,     // k distinct random 32-bit keys, each record's key one of them at random
    kZipfKeys,         // keys of Zipf-skewed ranks: rank j (1..65536) drawn with weight j^-s
    kAscendingRuns,    // r ascending runs 0, 1, ... of lengths differing by 1 at most (sawtooth)
    kDescendingRuns,   // r descending runs ..., 1, 0 of lengths differing by 1 at most
    kMixedRuns,        // r runs, alternately ascending and descending, the first ascending
    kStairsUp,         // ascending steps of w equal keys: key i / w
    kStairsDown,       // descending steps of w equal keys: key (n - 1 - i) / w
    kOrganPipePeak,    // up to the peak, then down again; the peak after `peak` % of the records
    kOrganPipeOffset,  // up to the middle, then down again, the descending half `offset` keys
                       // higher
    kPushedFront,      // ascending, but m records drawn at random taken out and put at the front
    kPushedMiddle,     // as kPushedFront, the m records put in the middle
    kPushedEnd,        // as kPushedFront, the m records put at the end
    kDisplaced,        // ascending, then swaps of two records drawn at random: p % of the records
    kRandomTail,       // ascending, but the last q % of the records random keys below n
    kAlternating,      // blocks of w records alternately from a low and a high ascending sequence
};

// What a family is and where it is swept. A parameter's values run from `lowest` to `highest`;
// an integral parameter takes whole numbers only.
struct FamilyInfo {
    InputFamily family;
    const char* name;       // lower case, digits and underscores
    const char* parameter;  // the parameter's name, as in a recipe and in the sweep's tables
    const char* description;
    double lowest;
    double highest;
    bool integral;
    std::vector<double> quick_grid;  // a few values, for a sweep of minutes
    std::vector<double> full_grid;   // the values of the full sweep, the quick ones among them
};

// Every family, in the order of InputFamily.
const std::vector<FamilyInfo>& all_input_families();

const FamilyInfo& family_info(InputFamily family);

// The family of the given name, or false.
bool find_family(const std::string& name, InputFamily& family);

// One input: a family at one parameter value, `records` records made from `seed`.
struct PatternRecipe {
    InputFamily family;
    double value;
    uint32_t records;
    uint64_t seed;

    bool operator==(const PatternRecipe& other) const {
        return family == other.family && value == other.value && records == other.records &&
               seed == other.seed;
    }
};

// Whether the recipe's value is one its family takes (within its range, whole where integral).
bool recipe_is_valid(const PatternRecipe& recipe);

// The value as the recipes and the sweep's tables print it: the shortest decimal that reads back
// to the same number (2, 0.5, 1.25).
std::string format_parameter_value(double value);

// The recipe as one line without spaces: FAMILY:PARAMETER=VALUE:records=N:seed=SEED, for example
// "organ_pipe_offset:offset=1:records=30000:seed=20261214".
std::string recipe_string(const PatternRecipe& recipe);

// Reads a line recipe_string wrote (the seed decimal or 0x-prefixed hexadecimal); returns false,
// leaving `recipe` as it was, for anything else: an unknown family, another parameter's name, a
// value its family does not take, a missing or extra field.
bool parse_recipe(const std::string& text, PatternRecipe& recipe);

// Fills keys 0..records-1 as the recipe says and tags[i] = i (a record's index in the generated
// set, as in the program's data). The recipe must be valid.
void fill_family(const PatternRecipe& recipe, uint32_t* keys, uint32_t* tags);

// A test-side transform of records made here: tags that are distinct but in no order (tag i
// becomes i * 2654435761, distinct for every i below 2^32), so that a sort that orders by tag, or
// loses or doubles a record, shows in its result.
void scatter_tags(uint32_t* tags, uint32_t n);

// A test-side transform: the top bit of each key set or cleared at random (from `seed`), the
// rest of the key kept, so that a form that compares keys as signed numbers shows in its result.
void flip_top_bits(uint32_t* keys, uint32_t n, uint64_t seed);
