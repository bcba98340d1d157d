// The input families: each family's records have the shape its description promises at every
// value of its grid, the named patterns are points of them, and a recipe prints as a line that
// reads back to the same recipe.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input_families.h"
#include "input_patterns.h"
#include "records.h"

namespace {

// Makes the records of one recipe in fresh storage. Tests that don't care about the seed share the
// default, so two calls that differ in value alone differ for that reason.
Records family_records(InputFamily family, double value, uint32_t n, uint64_t seed = 11) {
    Records r;
    // Filled beforehand with a value that stands out, so a record the family fails to write
    // doesn't pass for a real key or tag 0.
    r.keys.assign(n, 0xDEADBEEFu);
    r.tags.assign(n, 0xDEADBEEFu);
    fill_family({family, value, n, seed}, r.keys.data(), r.tags.data());
    return r;
}

size_t distinct_keys(const std::vector<uint32_t>& keys) {
    return std::set<uint32_t>(keys.begin(), keys.end()).size();
}

// Takes a copy because it sorts. Once sorted, the indices 0..n-1 stand at their own positions, and
// a repeated, absent or too large key breaks that: 0 2 2 fails at position 1. An empty list
// passes.
bool is_permutation_of_indices(std::vector<uint32_t> keys) {
    std::sort(keys.begin(), keys.end());
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != i) {
            return false;
        }
    }
    return true;
}

// The keys cut, from the first on, into stretches each as long as it stays strictly ascending
// (+) or strictly descending (-), each of two records or more: their lengths in order, "+5 -5"
// for 0 1 2 3 4 9 8 7 6 5, "-5 -5" for 4 3 2 1 0 4 3 2 1 0.
std::string monotone_runs(const std::vector<uint32_t>& keys) {
    std::string out;
    size_t i = 0;
    // A direction needs two records, so a single one left over at the end is not listed.
    while (i + 1 < keys.size()) {
        // The first pair sets the direction, and the loop below extends the stretch while later
        // pairs keep to it.
        const bool up = keys[i + 1] > keys[i];
        size_t j = i + 1;
        while (j + 1 < keys.size() && (up ? keys[j + 1] > keys[j] : keys[j + 1] < keys[j])) {
            ++j;
        }
        out += (out.empty() ? "" : " ") + std::string(up ? "+" : "-") + std::to_string(j - i + 1);
        // The next stretch starts after this one's last record, so the step between them belongs
        // to neither: 0 6 1 7 2 8 gives "+2 +2 +2", and the drops from 6 to 1 and from 7 to 2
        // don't show.
        i = j + 1;
    }
    return out;
}

class FamilyGrid : public testing::TestWithParam<FamilyInfo> {};

// Every family at every value of its grid: tags are the indices, the same recipe gives the same
// records, and the grids are values the family takes, the quick grid within the full one.
TEST_P(FamilyGrid, GridValuesAreValidAndReproducible) {
    const FamilyInfo& info = GetParam();
    // Together with the check that the quick values are in the full grid, this keeps the loops
    // below from passing over empty grids.
    ASSERT_FALSE(info.quick_grid.empty());
    ASSERT_TRUE(std::is_sorted(info.full_grid.begin(), info.full_grid.end()));
    for (double value : info.quick_grid) {
        // Compared exactly, so both grids must hold the very same double.
        EXPECT_NE(std::find(info.full_grid.begin(), info.full_grid.end(), value),
                  info.full_grid.end())
            << value;
    }
    for (double value : info.full_grid) {
        EXPECT_TRUE(recipe_is_valid({info.family, value, 100, 1})) << value;
        // No records, one and two are the sizes where halves, runs and blocks become empty; 7 and
        // 1001 don't divide evenly.
        for (uint32_t n : {0u, 1u, 2u, 7u, 100u, 1001u}) {
            const Records r = family_records(info.family, value, n, 42);
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_EQ(r.tags[i], i) << value << " n=" << n;
            }
            // A second call must not depend on anything the first one left behind. The comparison
            // covers keys and tags.
            EXPECT_TRUE(family_records(info.family, value, n, 42) == r) << value << " n=" << n;
        }
    }
}

// A recipe at any grid value, any size and any seed prints as one line that reads back to it.
TEST_P(FamilyGrid, RecipesReadBack) {
    const FamilyInfo& info = GetParam();
    for (double value : info.full_grid) {
        // The smallest seed, the default and the largest, 18446744073709551615, which needs all 64
        // bits to survive the trip through text.
        for (uint64_t seed : {uint64_t{0}, uint64_t{kDefaultPatternSeed}, ~uint64_t{0}}) {
            const PatternRecipe recipe{info.family, value, 30000, seed};
            const std::string line = recipe_string(recipe);
            // A line of found inputs separates its words by spaces and has the recipe as its first
            // word, so a space inside a recipe would cut it in two.
            EXPECT_EQ(line.find_first_of(" ,\t\n"), std::string::npos) << line;
            // Starts as another recipe, with 1 record and seed 1, neither of which is tried here,
            // so a field the parser leaves unset makes the comparison fail.
            PatternRecipe parsed{InputFamily::kAlternating, 3, 1, 1};
            ASSERT_TRUE(parse_recipe(line, parsed)) << line;
            EXPECT_TRUE(parsed == recipe) << line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, FamilyGrid, testing::ValuesIn(all_input_families()),
                         [](const testing::TestParamInfo<FamilyInfo>& case_info) {
                             // Family names become parts of test names, which is one reason for
                             // the limited alphabet that the table test below insists on.
                             return std::string(case_info.param.name);
                         });

TEST(InputFamilies, TableIsInEnumOrderWithDistinctNames) {
    std::set<std::string> names;
    for (size_t i = 0; i < all_input_families().size(); ++i) {
        const FamilyInfo& info = all_input_families()[i];
        // A family's enum number is its index in the table, so a new family must go to the same
        // place in both.
        EXPECT_EQ(static_cast<size_t>(info.family), i) << info.name;
        // Addresses are compared: family_info must hand out the table's own entry, not a copy of
        // it.
        EXPECT_EQ(&family_info(info.family), &info);
        const std::string name = info.name;
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
                  std::string::npos)
            << name;
        InputFamily found{};
        EXPECT_TRUE(find_family(name, found));
        EXPECT_EQ(found, info.family);
        names.insert(name);
    }
    // A name used twice would be stored once in the set and make it smaller than the table.
    EXPECT_EQ(names.size(), all_input_families().size());
    InputFamily found{};
    // The start of two real names, organ_pipe_peak and organ_pipe_offset, but not a whole one: a
    // prefix must not match.
    EXPECT_FALSE(find_family("organ_pipe", found));
}

// Each named pattern is its family's point: the same records from the same seed.
TEST(InputFamilies, NamedPatternsArePointsOfTheFamilies) {
    for (InputPattern pattern : all_input_patterns()) {
        for (uint32_t n : {1u, 100u, 1001u}) {
            // The recipe is asked for with the record count, so the same pattern may be a
            // different value of its family at another size.
            const PatternRecipe recipe = named_pattern_recipe(pattern, 7, n);
            ASSERT_TRUE(recipe_is_valid(recipe)) << pattern_name(pattern);
            Records named;
            named.keys.resize(n);
            named.tags.resize(n);
            fill_pattern(pattern, 7, named.keys.data(), named.tags.data(), n);
            // Both sides use seed 7, and the comparison includes the tags.
            EXPECT_TRUE(family_records(recipe.family, recipe.value, n, 7) == named)
                << pattern_name(pattern);
        }
    }
    // The points the issue of the organ pipe's descending half is about, on the grid: the named
    // shape and the one whose descending half is one key higher.
    const std::vector<double>& quick = family_info(InputFamily::kOrganPipeOffset).quick_grid;
    // Found by exact comparison, which is sound for whole numbers such as 0 and 1, since a double
    // holds them exactly.
    EXPECT_NE(std::find(quick.begin(), quick.end(), 0.0), quick.end());
    EXPECT_NE(std::find(quick.begin(), quick.end(), 1.0), quick.end());
}

// The records of a recipe are the same on every platform the tests run on (x86-64, 32-bit
// Windows, AArch64 under its emulator): the families' fingerprints (FNV-1a over the keys of 5000
// records from the default seed) as this x86-64 machine made them, the Zipf family, whose weights
// are floating-point numbers, at every value of its grid. A change of a family's records must
// change its entry here too, on purpose.
TEST(InputFamilies, GiveTheSameRecordsOnEveryPlatform) {
    struct Fingerprint {
        InputFamily family;
        double value;
        uint64_t keys_hash;
    };
    // A family listed with one value is checked at that value alone; a change that shows just at
    // other values would not be noticed here.
    const Fingerprint fingerprints[] = {
        {InputFamily::kProgramKeys, 32767, 0x882b14d1709e8199ull},
        {InputFamily::kRandomBits, 32, 0x9aac1cb0f26ae79full},
        {InputFamily::kDistinctKeys, 256, 0x41a1b4100673376full},
        {InputFamily::kZipfKeys, 0.5, 0x75e2df7bb888b594ull},
        {InputFamily::kZipfKeys, 0.75, 0x13d56a30141f65e0ull},
        {InputFamily::kZipfKeys, 1, 0x5c069255547c4280ull},
        {InputFamily::kZipfKeys, 1.25, 0xba1ce453c20719bbull},
        {InputFamily::kZipfKeys, 1.5, 0xf5d96ecff67590cfull},
        {InputFamily::kZipfKeys, 1.75, 0xd63b617dba6cef67ull},
        {InputFamily::kZipfKeys, 2, 0xd6c7dba2f5fa42f0ull},
        {InputFamily::kAscendingRuns, 8, 0x9ec092e90926d7a3ull},
        {InputFamily::kDescendingRuns, 8, 0xda12a19b4619c6a3ull},
        {InputFamily::kMixedRuns, 8, 0x0b82701ff2cd4aa3ull},
        {InputFamily::kStairsUp, 64, 0xe4ca16c2f684e923ull},
        {InputFamily::kStairsDown, 64, 0x91779d291ef66723ull},
        {InputFamily::kOrganPipePeak, 50, 0xbf586c7c8d8ab123ull},
        {InputFamily::kOrganPipeOffset, 1, 0xf38d5b9287a1cf1full},
        {InputFamily::kPushedFront, 16, 0x3fbc85fe9e77af0dull},
        {InputFamily::kPushedMiddle, 16, 0x423ac63a0ab3bc3dull},
        {InputFamily::kPushedEnd, 16, 0xa3c3396bb75812d9ull},
        {InputFamily::kDisplaced, 2, 0x5b2212c438c1fb7full},
        {InputFamily::kRandomTail, 10, 0xd9c86c91a7702922ull},
        {InputFamily::kAlternating, 16, 0x9fbb7205d387ae83ull},
    };
    for (const Fingerprint& f : fingerprints) {
        const Records r = family_records(f.family, f.value, 5000, kDefaultPatternSeed);
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t key : r.keys) {
            // A key goes in as one 32-bit number and not byte by byte, so the machine's byte order
            // has no effect. Multiplying after each key makes the order of the keys count, and the
            // product wraps at 64 bits by design. Tags are not part of the hash.
            hash = (hash ^ key) * 1099511628211ull;
        }
        EXPECT_EQ(hash, f.keys_hash)
            << recipe_string({f.family, f.value, 5000, kDefaultPatternSeed});
    }
}

TEST(InputFamilies, RandomFamiliesChangeWithTheSeedAndTheValue) {
    // Points of families that draw random numbers. Families such as the stairs or the organ pipes
    // are left out, because the tests of their shapes expect fixed keys.
    const std::pair<InputFamily, double> random_points[] = {
        {InputFamily::kProgramKeys, 32767}, {InputFamily::kRandomBits, 16},
        {InputFamily::kDistinctKeys, 64},   {InputFamily::kZipfKeys, 1},
        {InputFamily::kPushedMiddle, 4},    {InputFamily::kDisplaced, 5},
        {InputFamily::kRandomTail, 10}};
    for (const auto& [family, value] : random_points) {
        // Keys alone are compared, since the tags are the indices whatever the seed.
        EXPECT_FALSE(family_records(family, value, 1000, 1).keys ==
                     family_records(family, value, 1000, 2).keys)
            << family_info(family).name;
    }
    // Two values of one family draw from different sequences: the 4 distinct keys are not the
    // first 4 of the 8.
    std::vector<uint32_t> four = family_records(InputFamily::kDistinctKeys, 4, 1000).keys;
    // Same default seed as the four keys above, so the family's value is the one thing that
    // differs.
    std::vector<uint32_t> eight = family_records(InputFamily::kDistinctKeys, 8, 1000).keys;
    std::set<uint32_t> eight_keys(eight.begin(), eight.end());
    EXPECT_FALSE(std::all_of(four.begin(), four.end(),
                             [&](uint32_t k) { return eight_keys.count(k) != 0; }));
}

TEST(InputFamilies, RandomKeyFamilies) {
    const uint32_t n = 20000;
    for (double m : {1.0, 255.0, 32767.0, 32768.0}) {
        const Records r = family_records(InputFamily::kProgramKeys, m, n);
        // Program keys run from 1 to m, both included, so 0 must not appear.
        EXPECT_GE(*std::min_element(r.keys.begin(), r.keys.end()), 1u) << m;
        EXPECT_LE(*std::max_element(r.keys.begin(), r.keys.end()), m) << m;
        // The smaller of m and 8000: for m = 255 all 255 keys have to turn up, while for 32767 the
        // bound of 8000 leaves room for keys that are drawn twice or not at all.
        EXPECT_GE(distinct_keys(r.keys), std::min(m, n * 0.4)) << m;
    }
    for (double b : {1.0, 8.0, 24.0, 32.0}) {
        const Records r = family_records(InputFamily::kRandomBits, b, n);
        // Computed in 64 bits, because 2^32 for b = 32 doesn't fit a 32-bit number.
        const uint64_t bound = uint64_t{1} << static_cast<int>(b);
        const uint32_t top = *std::max_element(r.keys.begin(), r.keys.end());
        EXPECT_LT(top, bound) << b;
        // The largest key must come from the top sixteenth of the range, which shows that the high
        // bits are in use. For b = 8 that is at least 256 - 16 - 1 = 239; for b = 1 it is 1.
        EXPECT_GE(top, bound - bound / 16 - 1) << b;
    }
    // With 200000 records even 4096 keys get about 49 records apiece, so all k are expected to
    // appear and the count can be compared exactly.
    for (double k : {1.0, 2.0, 16.0, 256.0, 4096.0}) {
        EXPECT_EQ(distinct_keys(family_records(InputFamily::kDistinctKeys, k, 200000).keys), k)
            << k;
    }
    // 65536 distinct keys are drawn even for fewer records; the records' keys are among them.
    EXPECT_GT(distinct_keys(family_records(InputFamily::kDistinctKeys, 65536, n).keys), n * 0.8);
}

// Zipf: the most frequent key holds about 1 / H of the records (H the sum of j^-s over the
// ranks), and the second about 2^-s as many as the first.
TEST(InputFamilies, ZipfKeysFollowTheirExponent) {
    const uint32_t n = 400000;
    for (double s : {0.5, 1.0, 1.5, 2.0}) {
        // The sum over all 65536 ranks, which turns a rank's weight into its share. For s = 1 it
        // is about 11.67, so the most frequent key should hold some 8.6 % of the records.
        double harmonic = 0;
        for (uint32_t j = 1; j <= 65536; ++j) {
            harmonic += std::pow(j, -s);
        }
        std::map<uint32_t, uint32_t> counts;
        // The loop refers to a member of the returned Records, which keeps the whole temporary
        // alive until the loop ends.
        for (uint32_t key : family_records(InputFamily::kZipfKeys, s, n).keys) {
            ++counts[key];
        }
        // Ranks are found by counting, not by key value, so the test doesn't assume that the most
        // frequent key is the smallest. Sorting through reverse iterators puts the largest count
        // first.
        std::vector<uint32_t> sorted;
        for (const auto& [key, count] : counts) {
            sorted.push_back(count);
        }
        std::sort(sorted.rbegin(), sorted.rend());
        const double first = sorted[0] / static_cast<double>(n);
        // The allowance is a tenth of the expected share plus 0.001, so it stays usable where the
        // share itself is small, as at s = 0.5.
        EXPECT_NEAR(first, 1 / harmonic, 0.1 / harmonic + 0.001) << s;
        // The second rank's weight is 2^-s times the first's: half as many records at s = 1, a
        // quarter at s = 2.
        EXPECT_NEAR(sorted[1] / static_cast<double>(sorted[0]), std::pow(2, -s), 0.08) << s;
        EXPECT_LE(counts.size(), 65536u);
    }
}

TEST(InputFamilies, RunsAndStairs) {
    struct Case {
        InputFamily family;
        double value;
        uint32_t n;
        const char* runs;
    };
    // Where the records don't divide evenly the extra one goes to the front: 10 records in 3 runs
    // are 4, 3 and 3. Mixed runs start ascending and then take turns.
    const Case cases[] = {
        {InputFamily::kAscendingRuns, 1, 10, "+10"},
        {InputFamily::kAscendingRuns, 3, 10, "+4 +3 +3"},
        {InputFamily::kDescendingRuns, 1, 10, "-10"},
        {InputFamily::kDescendingRuns, 2, 10, "-5 -5"},
        {InputFamily::kMixedRuns, 2, 10, "+5 -5"},
        {InputFamily::kMixedRuns, 4, 12, "+3 -3 +3 -3"},
        {InputFamily::kAlternating, 1, 6, "+2 +2 +2"},  // 0 6 1 7 2 8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(monotone_runs(family_records(c.family, c.value, c.n).keys), c.runs)
            << family_info(c.family).name << " " << c.value;
    }
    // 1000 and 1003 records, so that runs and stairs are tried with uneven remainders.
    for (uint32_t n : {1000u, 1003u}) {
        for (double r : {2.0, 8.0, 64.0, 256.0}) {
            const std::vector<uint32_t> up = family_records(InputFamily::kAscendingRuns, r, n).keys;
            const std::vector<uint32_t> down =
                family_records(InputFamily::kDescendingRuns, r, n).keys;
            // Counts the places where a run ends, that is a drop among ascending runs and a rise
            // among descending ones. Runs number one more than their breaks, hence r - 1 below.
            uint32_t up_breaks = 0;
            uint32_t down_breaks = 0;
            for (uint32_t i = 0; i + 1 < n; ++i) {
                up_breaks += up[i + 1] < up[i] ? 1u : 0u;
                down_breaks += down[i + 1] > down[i] ? 1u : 0u;
            }
            EXPECT_EQ(up_breaks, r - 1) << n << " " << r;
            EXPECT_EQ(down_breaks, r - 1) << n << " " << r;
            // Ascending runs start at key 0 and descending ones end there, so r runs hold exactly
            // r zeros.
            EXPECT_EQ(std::count(up.begin(), up.end(), 0u), r);
            EXPECT_EQ(std::count(down.begin(), down.end(), 0u), r);
        }
        // Here w is the width of a stair. 4096 is wider than the whole input, which leaves a
        // single stair of key 0.
        for (double w : {1.0, 3.0, 64.0, 4096.0}) {
            const std::vector<uint32_t> up = family_records(InputFamily::kStairsUp, w, n).keys;
            const std::vector<uint32_t> down = family_records(InputFamily::kStairsDown, w, n).keys;
            EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
            EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
            // The stair of key 0 has its full width in both directions, so a stair cut short by
            // the record count lies at another key. Where w exceeds n, all n records are zeros.
            EXPECT_EQ(std::count(up.begin(), up.end(), 0u), std::min<double>(w, n));
            EXPECT_EQ(std::count(down.begin(), down.end(), 0u), std::min<double>(w, n));
            // w is a double, so the division keeps its fraction and a partial stair counts as one:
            // 1000 records at width 3 make 334 steps.
            const double steps = std::ceil(n / w);
            EXPECT_EQ(distinct_keys(up), steps) << w;
            EXPECT_EQ(distinct_keys(down), steps) << w;
        }
    }
}

TEST(InputFamilies, OrganPipes) {
    for (uint32_t n : {10u, 11u, 1000u, 1001u}) {
        for (double peak : {0.0, 10.0, 25.0, 50.0, 90.0, 100.0}) {
            const std::vector<uint32_t> keys =
                family_records(InputFamily::kOrganPipePeak, peak, n).keys;
            // The rising part is rounded up, so an odd count gives its middle record to it: 11
            // records at 50 % rise over 6 and fall over 5.
            const uint32_t rising = static_cast<uint32_t>(std::ceil(n * peak / 100));
            // At 0 % or 100 % one of these halves is empty, and an empty list counts as sorted.
            const std::vector<uint32_t> up(keys.data(), keys.data() + rising);
            const std::vector<uint32_t> down(keys.data() + rising, keys.data() + n);
            EXPECT_TRUE(std::is_sorted(up.begin(), up.end())) << n << " " << peak;
            EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << n << " " << peak;
            // Both ends at key 0, but where the peak is an end itself (0 % or 100 %).
            EXPECT_EQ(keys.front(), rising == 0 ? n - 1 : 0u) << n << " " << peak;
            // At 100 % there is no falling part, so the last record holds the top key n - 1.
            EXPECT_EQ(keys.back(), rising == n ? n - 1 : 0u) << n << " " << peak;
        }
        // The offset moves one half's keys against the other's, nothing else.
        const std::vector<uint32_t> plain =
            family_records(InputFamily::kOrganPipeOffset, 0, n).keys;
        // Offset 0 and a peak at 50 % are the same input, which ties the two families together and
        // lets `plain` serve as the base for the offsets below.
        EXPECT_TRUE(family_records(InputFamily::kOrganPipePeak, 50, n).keys == plain);
        // The rounded-up half in whole numbers, the same split as a peak of 50 %.
        const uint32_t rising = (n + 1) / 2;
        for (int64_t offset : {-16, -1, 1, 2, 256}) {
            const std::vector<uint32_t> keys =
                family_records(InputFamily::kOrganPipeOffset, static_cast<double>(offset), n).keys;
            for (uint32_t i = 0; i < n; ++i) {
                // Keys are unsigned, so a negative offset can't lower the falling half below 0; it
                // raises the rising half by the same amount. Offset -16 adds 16 to the first half,
                // offset 2 adds 2 to the second, and the other half keeps its keys.
                const int64_t lift =
                    i < rising ? (offset < 0 ? -offset : 0) : std::max<int64_t>(offset, 0);
                ASSERT_EQ(keys[i], plain[i] + lift) << n << " " << offset << " " << i;
            }
        }
    }
    // At an even count, offset 1 makes the descending half start one key above the ascending
    // half's top: 0 1 2 3 4 5 4 3 2 1 against the named 0 1 2 3 4 4 3 2 1 0.
    EXPECT_EQ(family_records(InputFamily::kOrganPipeOffset, 1, 10).keys,
              (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 4, 3, 2, 1}));
}

TEST(InputFamilies, SortedWithRecordsOutOfPlace) {
    const uint32_t n = 5000;
    for (double m : {1.0, 16.0, 256.0}) {
        for (InputFamily family :
             {InputFamily::kPushedFront, InputFamily::kPushedMiddle, InputFamily::kPushedEnd}) {
            const std::vector<uint32_t> keys = family_records(family, m, n).keys;
            // Checked first, so that the order checks below speak about the records 0..n-1 with
            // none lost or doubled.
            ASSERT_TRUE(is_permutation_of_indices(keys));
            const uint32_t count = static_cast<uint32_t>(m);
            // Where the block of m records should stand. In the middle, 16 of 5000 records start
            // at (5000 - 16) / 2 = 2492.
            const uint32_t at = family == InputFamily::kPushedFront    ? 0
                                : family == InputFamily::kPushedMiddle ? (n - count) / 2
                                                                       : n - count;
            const uint32_t* k = keys.data();
            // The block is cut out and the two sides joined. Both parts must be ascending by
            // themselves although the whole is not, so the block is the sole thing out of place.
            std::vector<uint32_t> block(k + at, k + at + count);
            std::vector<uint32_t> rest(k, k + at);
            rest.insert(rest.end(), k + at + count, k + n);
            EXPECT_TRUE(std::is_sorted(block.begin(), block.end()));
            EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
            EXPECT_FALSE(std::is_sorted(keys.begin(), keys.end()))
                << family_info(family).name << " " << m;
        }
    }
    for (double p : {0.1, 2.0, 20.0, 50.0}) {
        const std::vector<uint32_t> keys = family_records(InputFamily::kDisplaced, p, n).keys;
        ASSERT_TRUE(is_permutation_of_indices(keys));
        // In sorted order key i stands at position i, so a record that differs from its index is
        // out of place.
        uint32_t out_of_place = 0;
        for (uint32_t i = 0; i < n; ++i) {
            out_of_place += keys[i] != i ? 1u : 0u;
        }
        const double share = 100.0 * out_of_place / n;
        EXPECT_LE(share, p) << p;
        // The share may fall below p, since a record picked for moving can end up where it
        // belongs, but not by more than three tenths. At 0.1 % of 5000 records, 4 or 5 must be out
        // of place.
        EXPECT_GE(share, p * 0.7) << p;
    }
    for (double q : {0.1, 1.0, 10.0, 50.0}) {
        const std::vector<uint32_t> keys = family_records(InputFamily::kRandomTail, q, n).keys;
        // Rounded down to whole records: 0.1 % of 5000 is a tail of 5. All the records before it
        // must be untouched.
        const uint32_t tail = static_cast<uint32_t>(n * q / 100);
        for (uint32_t i = 0; i < n - tail; ++i) {
            ASSERT_EQ(keys[i], i);
        }
        // The tail's keys stay within the range of the ordered part. They aren't required to be a
        // permutation, so they may repeat keys found before them.
        EXPECT_LT(*std::max_element(keys.begin(), keys.end()), n);
        const std::vector<uint32_t> tail_keys(keys.data() + n - tail, keys.data() + n);
        EXPECT_FALSE(std::is_sorted(tail_keys.begin(), tail_keys.end())) << q;
    }
    // Alternating blocks: the even blocks hold 0, 1, 2, ... and the odd ones n, n + 1, ...
    for (double w : {1.0, 4.0, 16.0}) {
        const std::vector<uint32_t> keys = family_records(InputFamily::kAlternating, w, 1000).keys;
        // Splits the keys by block: with w = 4, positions 0..3 are low, 4..7 high, 8..11 low
        // again. Each list must then count up without a gap, from 0 and from n = 1000, across the
        // block borders.
        std::vector<uint32_t> low;
        std::vector<uint32_t> high;
        for (uint32_t i = 0; i < 1000; ++i) {
            (i / static_cast<uint32_t>(w) % 2 == 0 ? low : high).push_back(keys[i]);
        }
        for (uint32_t i = 0; i < low.size(); ++i) {
            ASSERT_EQ(low[i], i) << w;
        }
        for (uint32_t i = 0; i < high.size(); ++i) {
            ASSERT_EQ(high[i], 1000 + i) << w;
        }
    }
}

TEST(PatternRecipes, PrintTheShortestValue) {
    EXPECT_EQ(format_parameter_value(2), "2");
    EXPECT_EQ(format_parameter_value(0.1), "0.1");
    EXPECT_EQ(format_parameter_value(1.25), "1.25");
    EXPECT_EQ(format_parameter_value(-16), "-16");
    EXPECT_EQ(format_parameter_value(65536), "65536");
    EXPECT_EQ(format_parameter_value(10), "10");
    // The largest 32-bit number has to appear in full digits, not rounded or with an exponent.
    EXPECT_EQ(format_parameter_value(4294967295.0), "4294967295");
    EXPECT_EQ(format_parameter_value(1e-7), "1e-07");
    // A third has no exact decimal form; these 16 digits are enough to read back to the same
    // double.
    EXPECT_EQ(format_parameter_value(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(recipe_string({InputFamily::kOrganPipeOffset, 1, 30000, 20261214}),
              "organ_pipe_offset:offset=1:records=30000:seed=20261214");
}

TEST(PatternRecipes, RejectWhatTheyDidNotWrite) {
    // Fields must all be there, in their fixed order, with the parameter name that belongs to the
    // family and nothing before or after. Values must suit the family: a whole number for the
    // offset, 1 to 65536 for k, at most 100 for p. Infinity, NaN and hexadecimal values are
    // refused, and 4294967296 records are one more than 32 bits hold.
    const char* rejected[] = {
        "",
        "organ_pipe_offset",
        "organ_pipe_offset:offset=1:records=30000",
        "organ_pipe_offset:offset=1:records=30000:seed=1:extra",
        "organ_pipe:offset=1:records=30000:seed=1",
        "organ_pipe_offset:peak=1:records=30000:seed=1",
        "organ_pipe_offset:offset=:records=30000:seed=1",
        "organ_pipe_offset:offset=0.5:records=30000:seed=1",
        "organ_pipe_offset:offset=1:records=-3:seed=1",
        "organ_pipe_offset:offset=1:records=4294967296:seed=1",
        "organ_pipe_offset:offset=1:records=30000:seed=x",
        "organ_pipe_offset:offset=1:seed=1:records=30000",
        "distinct_keys:k=0:records=10:seed=1",
        "distinct_keys:k=65537:records=10:seed=1",
        "distinct_keys:k=inf:records=10:seed=1",
        "distinct_keys:k=nan:records=10:seed=1",
        "zipf_keys:s=0x1p1:records=10:seed=1",
        "zipf_keys:s=-1:records=10:seed=1",
        "displaced:p=101:records=10:seed=1",
        " displaced:p=1:records=10:seed=1",
    };
    for (const char* text : rejected) {
        PatternRecipe recipe{InputFamily::kAlternating, 3, 1, 1};
        EXPECT_FALSE(parse_recipe(text, recipe)) << text;
        // A refused line must leave the caller's recipe as it was. The extra parentheses keep the
        // macro from taking the commas inside the braces as separators between its arguments.
        EXPECT_TRUE(recipe == (PatternRecipe{InputFamily::kAlternating, 3, 1, 1})) << text;
    }
    PatternRecipe recipe{};
    // The seed may be written in hexadecimal, 0x2A being 42, although a family's value may not.
    ASSERT_TRUE(parse_recipe("zipf_keys:s=1.5:records=10:seed=0x2A", recipe));
    EXPECT_TRUE(recipe == (PatternRecipe{InputFamily::kZipfKeys, 1.5, 10, 42}));
}

TEST(RecordTransforms, ScatteredTagsAreDistinctAndInNoOrder) {
    std::vector<uint32_t> tags(5000);
    scatter_tags(tags.data(), 5000);
    // Tags must stay distinct, or a sort that mixes up two records with equal keys could go
    // unnoticed.
    EXPECT_EQ(std::set<uint32_t>(tags.begin(), tags.end()).size(), tags.size());
    EXPECT_FALSE(std::is_sorted(tags.begin(), tags.end()));
    // Descending order is ruled out as well, since it would be just as regular.
    EXPECT_FALSE(std::is_sorted(tags.rbegin(), tags.rend()));
}

TEST(RecordTransforms, FlippedTopBitsKeepTheRestOfTheKey) {
    // A single ascending run gives the keys 0..4999, with their top bits clear. After the flip the
    // lower 31 bits of key i must therefore still be i.
    std::vector<uint32_t> keys = family_records(InputFamily::kAscendingRuns, 1, 5000).keys;
    flip_top_bits(keys.data(), 5000, 3);
    uint32_t set = 0;
    for (uint32_t i = 0; i < 5000; ++i) {
        ASSERT_EQ(keys[i] & 0x7FFFFFFFu, i);
        // The shift leaves the top bit alone, as 0 or 1, so the sum counts the flipped keys.
        set += keys[i] >> 31;
    }
    // About half of the 5000 keys should be flipped; the bounds allow 500 to either side of 2500.
    EXPECT_GT(set, 2000u);
    EXPECT_LT(set, 3000u);
}

}  // namespace
