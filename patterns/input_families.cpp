/*
 * Makes test inputs from recipes of a family, a parameter value, a record count and a seed, and
 * converts recipes to text and back. One table of families supplies the names and parameter ranges
 * for printing, parsing and checking. Filling sets the tags to 0..n-1, seeds a generator from the
 * recipe's seed, family and value, and then writes the keys in one branch per family, so equal
 * recipes give equal records. Parsing checks a recipe before handing it out, while filling does
 * not, so a recipe put together by hand has to pass recipe_is_valid first. The Zipf weight tables
 * are kept between calls behind a mutex.
 */
#include "input_families.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "input_patterns.h"

namespace {

// The largest 32-bit count, which a double holds exactly.
constexpr double kMostRecords = 4294967295.0;

// The distinct ranks of the Zipf family.
constexpr uint32_t kZipfRanks = 65536;

// The rows must stand in the order of the enumerators, because family_info and recipe_is_valid use
// the family's number as the index. A row out of place would give one family the name and range of
// another.
const std::vector<FamilyInfo>& family_table() {
    static const std::vector<FamilyInfo> table = {
        {InputFamily::kProgramKeys,
         "program_keys",
         "m",
         "keys (d mod m) + 1 of 15-bit random draws d; m = 32767 is the program's own data",
         1,
         32768,
         true,
         {32767},
         {255, 4095, 32767}},
        {InputFamily::kRandomBits,
         "random_bits",
         "b",
         "random keys of b bits",
         1,
         32,
         true,
         {32},
         {8, 16, 24, 32}},
        {InputFamily::kDistinctKeys,
         "distinct_keys",
         "k",
         "k distinct random 32-bit keys, each record's key one of them drawn at random",
         1,
         65536,
         true,
         {2, 16, 256, 65536},
         {1, 2, 4, 8, 16, 64, 256, 1024, 4096, 16384, 65536}},
        {InputFamily::kZipfKeys,
         "zipf_keys",
         "s",
         "Zipf-skewed keys: rank j of 1..65536 drawn with weight j^-s, each rank its own random "
         "key",
         0,
         4,
         false,
         {0.5, 1, 2},
         {0.5, 0.75, 1, 1.25, 1.5, 1.75, 2}},
        {InputFamily::kAscendingRuns,
         "ascending_runs",
         "r",
         "r ascending runs 0, 1, ... of lengths differing by 1 at most",
         1,
         kMostRecords,
         true,
         {2, 8, 64},
         {1, 2, 4, 8, 16, 64, 256, 1024, 4096}},
        {InputFamily::kDescendingRuns,
         "descending_runs",
         "r",
         "r descending runs ..., 1, 0 of lengths differing by 1 at most",
         1,
         kMostRecords,
         true,
         {1, 8, 64},
         {1, 2, 4, 8, 16, 64, 256, 1024, 4096}},
        {InputFamily::kMixedRuns,
         "mixed_runs",
         "r",
         "r runs of lengths differing by 1 at most, alternately ascending and descending",
         1,
         kMostRecords,
         true,
         {2, 8, 64},
         {2, 4, 8, 16, 64, 256, 1024, 4096}},
        {InputFamily::kStairsUp,
         "stairs_up",
         "w",
         "ascending steps of w equal keys",
         1,
         kMostRecords,
         true,
         {2, 64, 4096},
         {1, 2, 3, 4, 16, 64, 256, 1024, 4096}},
        {InputFamily::kStairsDown,
         "stairs_down",
         "w",
         "descending steps of w equal keys",
         1,
         kMostRecords,
         true,
         {2, 64, 4096},
         {1, 2, 3, 4, 16, 64, 256, 1024, 4096}},
        {InputFamily::kOrganPipePeak,
         "organ_pipe_peak",
         "peak",
         "keys 0, 1, ... up to the peak after peak % of the records, then down again to 0",
         0,
         100,
         false,
         {10, 50, 90},
         {0, 10, 25, 50, 75, 90, 100}},
        {InputFamily::kOrganPipeOffset,
         "organ_pipe_offset",
         "offset",
         "keys 0, 1, ... up to the middle, then down again, the descending half offset keys "
         "higher (a negative offset: the ascending half that much higher)",
         -1048576,
         1048576,
         true,
         {0, 1, 16},
         {-16, -1, 0, 1, 2, 3, 16, 256}},
        {InputFamily::kPushedFront,
         "pushed_front",
         "m",
         "ascending distinct keys, but m records drawn at random taken out and put, in their "
         "order, at the front",
         1,
         kMostRecords,
         true,
         {1, 16},
         {1, 2, 4, 16, 64, 256}},
        {InputFamily::kPushedMiddle,
         "pushed_middle",
         "m",
         "ascending distinct keys, but m records drawn at random taken out and put, in their "
         "order, in the middle",
         1,
         kMostRecords,
         true,
         {1, 16},
         {1, 2, 4, 16, 64, 256}},
        {InputFamily::kPushedEnd,
         "pushed_end",
         "m",
         "ascending distinct keys, but m records drawn at random taken out and put, in their "
         "order, at the end",
         1,
         kMostRecords,
         true,
         {1, 16},
         {1, 2, 4, 16, 64, 256}},
        {InputFamily::kDisplaced,
         "displaced",
         "p",
         "ascending distinct keys, then n * p / 200 swaps of two records drawn at random (about "
         "p % of the records out of place)",
         0,
         100,
         false,
         {0.1, 2, 20},
         {0.1, 0.5, 1, 2, 5, 10, 20, 50}},
        {InputFamily::kRandomTail,
         "random_tail",
         "q",
         "ascending distinct keys, but the last q % of the records random keys below n",
         0,
         100,
         false,
         {1, 10},
         {0.1, 1, 5, 10, 25, 50}},
        {InputFamily::kAlternating,
         "alternating",
         "w",
         "blocks of w records alternately from a low and a high ascending sequence (w = 1: low, "
         "high, low, high, ...)",
         1,
         2147483648.0,
         true,
         {1, 16},
         {1, 2, 4, 16, 64, 256, 4096}},
    };
    return table;
}

// The draws of one recipe come from a sequence of their own, so that adding a family or a value
// changes no other input. The points that were the named patterns keep the sequences those had
// (numbered by the pattern's place in InputPattern).
struct NamedStream {
    InputFamily family;
    double value;
    uint64_t stream;
};
// Values are compared exactly, which works because these are whole numbers a double holds without
// rounding. Adding, removing or renumbering a row changes the records of that point for every
// seed.
const NamedStream kNamedStreams[] = {
    {InputFamily::kProgramKeys, 32767, 0}, {InputFamily::kRandomBits, 32, 1},
    {InputFamily::kDistinctKeys, 2, 2},    {InputFamily::kDistinctKeys, 16, 3},
    {InputFamily::kDistinctKeys, 1, 4},    {InputFamily::kAscendingRuns, 1, 5},
    {InputFamily::kDescendingRuns, 1, 6},  {InputFamily::kOrganPipeOffset, 0, 7},
    {InputFamily::kAscendingRuns, 8, 8},   {InputFamily::kDisplaced, 2, 9},
};

// The xor-shifts and the multiplications by odd numbers can each be undone, so different inputs
// give different results.
uint64_t mix64(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t recipe_stream(InputFamily family, double value) {
    for (const NamedStream& named : kNamedStreams) {
        if (named.family == family && named.value == value) {
            return named.stream;
        }
    }
    // The double's bits go into the number rather than its whole part, so that 0.5 and 0.75 draw
    // from different sequences.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // Far above the named patterns' numbers, different for every family and value.
    return 0x100u + mix64((static_cast<uint64_t>(family) + 1) * 0x9E3779B97F4A7C15ull ^ bits);
}

// Where run `run` of `runs` runs over n records starts: ceil(run * n / runs). Run r holds the
// records i with floor(i * runs / n) = r.
uint32_t run_start(uint64_t run, uint64_t runs, uint32_t n) {
    // The 64-bit parameters matter: run * n can come close to 2^64 when both are near 2^32. For 10
    // records in 3 runs the starts are 0, 4 and 7 and the end is 10, so the lengths are 4, 3 and
    // 3.
    return static_cast<uint32_t>((run * n + runs - 1) / runs);
}

// `count` distinct keys drawn at random, then each record's key one of them at random.
void fill_distinct_keys(SplitMix64& rng, uint32_t count, uint32_t* keys, uint32_t n) {
    std::vector<uint32_t> distinct;
    std::unordered_set<uint32_t> seen;  // the keys of `distinct`, to find a repeated draw
    distinct.reserve(count);
    seen.reserve(count);
    // Repeated draws are thrown away until there are enough keys. This ends soon, since a valid
    // recipe asks for at most 65536 of the 2^32 possible keys.
    while (distinct.size() < count) {
        const uint32_t key = static_cast<uint32_t>(rng.next() >> 32);
        if (seen.insert(key).second) {
            distinct.push_back(key);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Keys are drawn with repetition, so an input may hold fewer than `count` distinct keys,
        // and certainly does when n is smaller.
        keys[i] = distinct[rng.below(count)];
    }
}

// e^x for x <= 0 and ln(x) for x >= 1, from additions, multiplications and divisions alone:
// the standard library's exp and log may round differently on another platform, and the Zipf
// family's records must not depend on the platform. (The library builds with floating-point
// contraction off, so no compiler fuses these steps differently either.) Accurate to a few units
// in the last place, which is plenty for weights.
double portable_log(double x) {
    int exponent = 0;
    const double mantissa = std::frexp(x, &exponent);  // x = mantissa * 2^exponent, exactly
    // ln(m) = 2 atanh(z), z = (m - 1) / (m + 1), |z| <= 1/3 for m in [0.5, 1).
    const double z = (mantissa - 1) / (mantissa + 1);
    const double z2 = z * z;
    double term = z;
    double sum = 0;
    // The series z + z^3/3 + z^5/5 + ...: 40 terms, each at most a ninth of the one before, so
    // what is left out is far below a double's precision. For x = 1 the mantissa is 0.5 and the
    // exponent 1, and the sum of about -ln 2 cancels the ln 2 added at the end.
    for (int k = 1; k < 80; k += 2) {
        sum += term / k;
        term *= z2;
    }
    return 2 * sum + exponent * 0.6931471805599453;
}

double portable_exp(double x) {
    // x = k ln 2 + r with r in (-ln 2, 0]: e^x = 2^k e^r.
    const double ln2 = 0.6931471805599453;
    // Rounding up makes r zero or negative. For x = -1, k is -1 and r about -0.307, so the result
    // is 0.736 / 2 = 0.368.
    const int k = static_cast<int>(std::ceil(x / ln2));
    const double r = x - k * ln2;
    double term = 1;
    double sum = 1;
    for (int i = 1; i < 22; ++i) {  // |r| < ln 2: the 22nd term is below 1e-22
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, k);
}

// ln(j) for the ranks j = 1..kZipfRanks, made once.
const std::vector<double>& rank_logs() {
    // The logarithms do not depend on the exponent, so each new weight table needs only a
    // multiplication and an exponential per rank.
    static const std::vector<double> logs = [] {
        std::vector<double> made(kZipfRanks);
        for (uint32_t j = 0; j < kZipfRanks; ++j) {
            made[j] = portable_log(j + 1.0);
        }
        return made;
    }();
    return logs;
}

// The Zipf family's cumulative weights for an exponent: entry j the weight of ranks 1..j+1. The
// last few exponents' tables are kept, as the tests and the sweep make many inputs of one.
std::shared_ptr<const std::vector<double>> zipf_cumulative(double exponent) {
    static std::mutex guard;
    static std::vector<std::pair<double, std::shared_ptr<const std::vector<double>>>> kept;
    {
        // The lock is held for the search and again for the insertion, but not while a table is
        // made. Two threads may thus make the same table at once; both get equal weights, and the
        // second copy merely takes up one of the kept places.
        const std::lock_guard<std::mutex> lock(guard);
        for (const auto& [kept_exponent, table] : kept) {
            if (kept_exponent == exponent) {
                return table;
            }
        }
    }
    auto made = std::make_shared<std::vector<double>>(kZipfRanks);
    const std::vector<double>& logs = rank_logs();
    double total = 0;
    for (uint32_t j = 0; j < kZipfRanks; ++j) {
        // j^-s as e^(-s ln j). For s = 0 every weight is 1 and the ranks are equally likely.
        total += portable_exp(-exponent * logs[j]);
        (*made)[j] = total;
    }
    const std::lock_guard<std::mutex> lock(guard);
    // The table inserted first goes, even if it was used a moment ago. A caller still reading it
    // keeps it alive through its shared_ptr.
    if (kept.size() >= 8) {
        kept.erase(kept.begin());
    }
    kept.emplace_back(exponent, made);
    return made;
}

void fill_zipf_keys(SplitMix64& rng, double exponent, uint32_t* keys, uint32_t n) {
    const std::shared_ptr<const std::vector<double>> table = zipf_cumulative(exponent);
    const std::vector<double>& cumulative = *table;
    const double total = cumulative.back();
    for (uint32_t i = 0; i < n; ++i) {
        // The top 53 bits of a draw, scaled by 2^-53, are a number in [0, 1) held exactly;
        // multiplied by the total it falls somewhere along the cumulative weights.
        const double draw = static_cast<double>(rng.next() >> 11) * 0x1p-53 * total;
        // The first entry above the draw, so a rank is hit in proportion to its own weight. For s
        // = 1 the entries start 1, 1.5, 1.83; a draw of 1.2 finds index 1, which is rank 2.
        const auto rank = std::upper_bound(cumulative.begin(), cumulative.end(), draw);
        // If no entry lies above the draw, the last rank is taken, so j stays below kZipfRanks.
        const uint32_t j = rank == cumulative.end()
                               ? kZipfRanks - 1
                               : static_cast<uint32_t>(rank - cumulative.begin());
        // An odd multiplier is a bijection of the 32-bit numbers: each rank its own key, the
        // frequent ones spread over the key range.
        keys[i] = (j + 1) * 2654435761u;
    }
}

// Ascending keys 0..n-1, but `count` records drawn at random taken out and put back as one block,
// in their order, at the front (where = 0), in the middle (1) or at the end (2).
void fill_pushed(SplitMix64& rng, uint32_t count, int where, uint32_t* keys, uint32_t n) {
    // A recipe may ask for more records than there are. All of them then form the block, and the
    // keys come out simply ascending.
    count = std::min(count, n);
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) {
        order[i] = i;
    }
    // The first `count` steps of a Fisher-Yates shuffle: each brings a random one of the entries
    // not yet chosen to place t, so the chosen keys are distinct. As t < count <= n, the bound n -
    // t is at least 1.
    for (uint32_t t = 0; t < count; ++t) {
        std::swap(order[t], order[t + rng.below(n - t)]);
    }
    std::vector<uint8_t> pushed(n, 0);
    std::vector<uint32_t> block(order.data(), order.data() + count);
    // The shuffle leaves the chosen keys in random order; sorting restores the order they had
    // among the records.
    std::sort(block.begin(), block.end());
    for (uint32_t key : block) {
        pushed[key] = 1;
    }
    const uint32_t rest = n - count;
    // The block's place is counted in the records left behind. With n = 10, keys 3 and 7 drawn and
    // the middle asked for, rest is 8 and block_at 4, giving 0 1 2 4 3 7 5 6 8 9.
    const uint32_t block_at = where == 0 ? 0 : where == 1 ? rest / 2 : rest;
    uint32_t out = 0;
    for (uint32_t key = 0; key < n; ++key) {
        // Writing the block moves `out` past block_at, so a block with any keys is written once.
        if (out == block_at) {
            for (uint32_t pushed_key : block) {
                keys[out++] = pushed_key;
            }
        }
        if (pushed[key] == 0) {
            keys[out++] = key;
        }
    }
    // Reached with the block still unwritten when the last key of the loop was one left behind and
    // completed the part before the block. For n = 4 with key 1 put at the end, the loop writes 0
    // 2 3 and the 1 follows here.
    if (out == block_at) {
        for (uint32_t pushed_key : block) {
            keys[out++] = pushed_key;
        }
    }
}

}  // namespace

const std::vector<FamilyInfo>& all_input_families() {
    return family_table();
}

const FamilyInfo& family_info(InputFamily family) {
    // The family is not checked against the table's size; recipe_is_valid does that for a value
    // that may be out of range.
    return family_table()[static_cast<size_t>(family)];
}

bool find_family(const std::string& name, InputFamily& family) {
    for (const FamilyInfo& info : family_table()) {
        if (name == info.name) {
            family = info.family;
            return true;
        }
    }
    return false;
}

bool recipe_is_valid(const PatternRecipe& recipe) {
    const size_t index = static_cast<size_t>(recipe.family);
    if (index >= family_table().size()) {
        return false;
    }
    const FamilyInfo& info = family_table()[index];
    const double v = recipe.value;
    // NaN fails both comparisons and infinities fall outside the finite bounds, so neither gets
    // through. Integral families also refuse a fraction such as 2.5.
    return v >= info.lowest && v <= info.highest && (!info.integral || v == std::floor(v));
}

std::string format_parameter_value(double value) {
    // The fewest digits that read back, written without an exponent where some such count of
    // digits does so (10, not 1e+01).
    std::string shortest;
    char text[40];
    // 17 significant digits are enough to read any finite double back exactly. For 10, one digit
    // gives 1e+01, which is only remembered; two digits give 10, which is returned.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) != value) {
            continue;
        }
        if (std::strchr(text, 'e') == nullptr) {
            return text;
        }
        if (shortest.empty()) {
            shortest = text;
        }
    }
    // A value such as 0.00001 has no form without an exponent here and gets the shortest one,
    // 1e-05. NaN never equals what is read back, so its last text is returned.
    return shortest.empty() ? text : shortest;
}

// The four fields parse_recipe expects, for example zipf_keys:s=0.5:records=1000:seed=7.
std::string recipe_string(const PatternRecipe& recipe) {
    const FamilyInfo& info = family_info(recipe.family);
    return std::string(info.name) + ":" + info.parameter + "=" +
           format_parameter_value(recipe.value) + ":records=" + std::to_string(recipe.records) +
           ":seed=" + std::to_string(recipe.seed);
}

namespace {

// Splits at ':' into exactly `count` fields.
bool split_fields(const std::string& text, size_t count, std::vector<std::string>& fields) {
    fields.clear();
    size_t start = 0;
    while (true) {
        const size_t colon = text.find(':', start);
        // At the last field colon is npos, and substr cuts the oversized length at the end of the
        // text. A trailing ':' gives an empty last field, which counts.
        fields.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) {
            break;
        }
        start = colon + 1;
    }
    return fields.size() == count;
}

// "NAME=VALUE" with the given name: the value's text.
bool field_value(const std::string& field, const std::string& name, std::string& value) {
    // The size test comes first so that the '=' can be looked up within the field; it also refuses
    // an empty value, as in "m=".
    if (field.size() <= name.size() + 1 || field.compare(0, name.size(), name) != 0 ||
        field[name.size()] != '=') {
        return false;
    }
    value = field.substr(name.size() + 1);
    return true;
}

bool parse_number(const std::string& text, double& value) {
    // strtod alone would also take leading spaces, hexadecimal numbers, "inf" and "nan"; the
    // permitted characters rule these out.
    if (text.empty() || text.find_first_not_of("+-0123456789.eE") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text.c_str(), &end);
    // The whole text must have been read, so "1e" or "1-2" is refused, and errno catches a number
    // too large for a double.
    if (errno != 0 || end != text.c_str() + text.size()) {
        return false;
    }
    value = parsed;
    return true;
}

bool parse_records(const std::string& text, uint32_t& records) {
    // At most ten digits always fit 64 bits, so strtoull cannot overflow before the comparison
    // with 2^32 - 1. Leading zeros are accepted within that length.
    if (text.empty() || text.size() > 10 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull) {
        return false;
    }
    records = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

bool parse_recipe(const std::string& text, PatternRecipe& recipe) {
    std::vector<std::string> fields;
    if (!split_fields(text, 4, fields)) {
        return false;
    }
    PatternRecipe parsed{};
    if (!find_family(fields[0], parsed.family)) {
        return false;
    }
    std::string value_text;
    std::string records_text;
    std::string seed_text;
    // The order of these tests matters: the family found above tells which parameter name to
    // expect, and recipe_is_valid comes last because it needs the parsed value.
    if (!field_value(fields[1], family_info(parsed.family).parameter, value_text) ||
        !field_value(fields[2], "records", records_text) ||
        !field_value(fields[3], "seed", seed_text) || !parse_number(value_text, parsed.value) ||
        !parse_records(records_text, parsed.records) ||
        !parse_pattern_seed(seed_text.c_str(), parsed.seed) || !recipe_is_valid(parsed)) {
        return false;
    }
    recipe = parsed;
    return true;
}

void fill_family(const PatternRecipe& recipe, uint32_t* keys, uint32_t* tags) {
    const uint32_t n = recipe.records;
    const double value = recipe.value;
    // A whole value of an integral family (recipe_is_valid); kept below 2^32.
    const uint32_t count = static_cast<uint32_t>(std::min(value < 0 ? 0 : value, kMostRecords));
    // The + 1 keeps stream 0 from turning the product into 0, which would leave the seed
    // unchanged.
    SplitMix64 rng{recipe.seed ^
                   (0x5851F42D4C957F2Dull * (recipe_stream(recipe.family, value) + 1))};
    for (uint32_t i = 0; i < n; ++i) {
        tags[i] = i;
    }
    switch (recipe.family) {
        case InputFamily::kProgramKeys:
            // The top 15 bits of a draw give 0..32767. With m = 32768 the remainder changes
            // nothing, and the keys cover 1..32768.
            for (uint32_t i = 0; i < n; ++i) {
                // As fill_test_data for m = 32767: draws 0 and 32767 both give key 1.
                keys[i] = static_cast<uint32_t>(rng.next() >> 49) % count + 1u;
            }
            break;
        case InputFamily::kRandomBits:
            for (uint32_t i = 0; i < n; ++i) {
                // With b in 1..32 the shift is 32 to 63; a shift by 64, for b = 0, would be
                // undefined.
                keys[i] = static_cast<uint32_t>(rng.next() >> (64 - count));
            }
            break;
        case InputFamily::kDistinctKeys:
            fill_distinct_keys(rng, count, keys, n);
            break;
        case InputFamily::kZipfKeys:
            fill_zipf_keys(rng, value, keys, n);
            break;
        case InputFamily::kAscendingRuns:
        case InputFamily::kDescendingRuns:
        case InputFamily::kMixedRuns:
            for (uint32_t i = 0; i < n; ++i) {
                // The product needs 64 bits. With 10 records in 3 runs, record 4 is in run 1,
                // which covers 4..6: its key is 0 in an ascending run and 2 in a descending one.
                // With more runs than records, some runs are empty and every key is 0.
                const uint64_t run = uint64_t{i} * count / n;
                const uint32_t start = run_start(run, count, n);
                const uint32_t end = run_start(run + 1, count, n);
                const bool descending = recipe.family == InputFamily::kDescendingRuns ||
                                        (recipe.family == InputFamily::kMixedRuns && run % 2 == 1);
                keys[i] = descending ? end - 1 - i : i - start;
            }
            break;
        case InputFamily::kStairsUp:
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = i / count;
            }
            break;
        case InputFamily::kStairsDown:
            for (uint32_t i = 0; i < n; ++i) {
                // Counting from the end puts the incomplete step first: 7 records with w = 3 give
                // 2 1 1 1 0 0 0, where stairs_up gives 0 0 0 1 1 1 2.
                keys[i] = (n - 1 - i) / count;
            }
            break;
        case InputFamily::kOrganPipePeak:
        case InputFamily::kOrganPipeOffset: {
            // The ascending part: records 0..rising-1. At peak 50, or for the offset family,
            // ceil(n / 2) records, as the named organ pipe.
            const double peak = recipe.family == InputFamily::kOrganPipePeak ? value : 50;
            // Five records at peak 50 give rising = 3 and the keys 0 1 2 1 0; four give 0 1 1 0,
            // the top key twice.
            const uint32_t rising = static_cast<uint32_t>(
                std::min<double>(n, std::ceil(static_cast<double>(n) * peak / 100)));
            const int64_t offset =
                recipe.family == InputFamily::kOrganPipeOffset ? static_cast<int64_t>(value) : 0;
            // One half is raised instead of the other being lowered, so no key drops below 0. For
            // four records, offset 1 gives 0 1 2 1 and offset -1 gives 1 2 1 0.
            const uint32_t rising_base = offset < 0 ? static_cast<uint32_t>(-offset) : 0;
            const uint32_t falling_base = offset > 0 ? static_cast<uint32_t>(offset) : 0;
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = i < rising ? rising_base + i : falling_base + (n - 1 - i);
            }
            break;
        }
        case InputFamily::kPushedFront:
            fill_pushed(rng, count, 0, keys, n);
            break;
        case InputFamily::kPushedMiddle:
            fill_pushed(rng, count, 1, keys, n);
            break;
        case InputFamily::kPushedEnd:
            fill_pushed(rng, count, 2, keys, n);
            break;
        case InputFamily::kDisplaced: {
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = i;
            }
            // Each swap moves two records, hence 200: 1000 records at p = 2 get 10 swaps. Fewer
            // than 20 records may end up displaced, as draws can repeat, and a small input can
            // round down to no swap.
            const uint32_t swaps = static_cast<uint32_t>(static_cast<double>(n) * value / 200);
            for (uint32_t s = 0; s < swaps; ++s) {
                const uint32_t a = rng.below(n);
                const uint32_t b = rng.below(n);
                std::swap(keys[a], keys[b]);
            }
            break;
        }
        case InputFamily::kRandomTail: {
            // Rounded down: 15 records at q = 10 have a tail of one. The random keys there may
            // equal keys of the ascending part or each other.
            const uint32_t tail = static_cast<uint32_t>(static_cast<double>(n) * value / 100);
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = i < n - tail ? i : rng.below(n);
            }
            break;
        }
        case InputFamily::kAlternating:
            for (uint32_t i = 0; i < n; ++i) {
                // For 8 records with w = 2 the keys are 0 1 8 9 2 3 10 11. The index stays below
                // n, so adding n places the high sequence above all of the low one.
                const uint32_t block = i / count;
                const uint32_t index = block / 2 * count + i % count;  // within its sequence
                keys[i] = block % 2 == 0 ? index : n + index;
            }
            break;
    }
}

// Multiplying by an odd number modulo 2^32 maps different indices to different tags, so the tags
// stay distinct while no longer rising with the position: 0, 2654435761, 1013904226, ...
void scatter_tags(uint32_t* tags, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        tags[i] = i * 2654435761u;
    }
}

// Replaces bit 31 of each key by a random bit and keeps the lower 31, so keys that were equal may
// differ afterwards. The constant mixed into the seed gives these draws a starting state other
// than the plain seed.
void flip_top_bits(uint32_t* keys, uint32_t n, uint64_t seed) {
    SplitMix64 rng{seed ^ 0xD1B54A32D192ED03ull};
    for (uint32_t i = 0; i < n; ++i) {
        keys[i] = (keys[i] & 0x7FFFFFFFu) | (static_cast<uint32_t>(rng.next() >> 63) << 31);
    }
}
