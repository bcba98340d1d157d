// The seeded input patterns of the tests and benchmarks: each has the shape its name promises,
// tags 0..n-1, and one seed gives the same records in every process and on every platform.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input_patterns.h"
#include "records.h"

namespace {

// Checks the seeded generator, the pattern filler, the pattern names and the seed parser by
// running each on fixed inputs. The pattern tests get their data through one helper, which
// allocates both arrays, presets them to a marker value and has them filled in place; the counting
// helpers then reduce the keys to numbers that describe a shape. Nothing is shared between tests,
// and the seeds are constants, so a failure repeats on the next run.
Records pattern_records(InputPattern pattern, uint32_t n, uint64_t seed) {
    Records r;
    r.keys.assign(n, 0xDEADBEEFu);
    r.tags.assign(n, 0xDEADBEEFu);
    fill_pattern(pattern, seed, r.keys.data(), r.tags.data(), n);
    return r;
}

size_t distinct_keys(const Records& r) {
    return std::set<uint32_t>(r.keys.begin(), r.keys.end()).size();
}

// Positions i where keys[i] > keys[i + 1].
uint32_t descents(const Records& r) {
    uint32_t count = 0;
    // Written as i + 1 < size because size() - 1 would wrap around for an empty array.
    for (size_t i = 0; i + 1 < r.keys.size(); ++i) {
        count += r.keys[i] > r.keys[i + 1] ? 1u : 0u;
    }
    return count;
}

// The published first outputs of SplitMix64 from state 0: the generator is the algorithm itself,
// with nothing of the platform's in it.
TEST(SplitMix64, GivesTheAlgorithmsReferenceOutputs) {
    SplitMix64 rng{0};
    // Each call advances the state, so the three expectations hold in this order alone.
    EXPECT_EQ(rng.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(rng.next(), 0x6E789E6AA1B965F4ull);
    EXPECT_EQ(rng.next(), 0x06C45D188009454Full);
}

TEST(SplitMix64, BelowStaysBelowItsBoundAndReachesEveryValue) {
    SplitMix64 rng{7};
    for (uint32_t bound : {1u, 2u, 3u, 16u, 1000u}) {
        std::vector<int> seen(bound, 0);
        // For the largest bound, 1000, this is about 20 draws per value, so an even generator is
        // very unlikely to miss one.
        for (int i = 0; i < 20000; ++i) {
            const uint32_t v = rng.below(bound);
            // Must stop the test rather than just record a failure, as v indexes seen on the next
            // line.
            ASSERT_LT(v, bound);
            seen[v] = 1;
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<int>(bound)) << bound;
    }
}

class PatternShape : public testing::TestWithParam<InputPattern> {};

// Every pattern: tags are the indices, and the same seed gives the same records.
TEST_P(PatternShape, TagsAreIndicesAndTheSeedDecidesTheKeys) {
    const InputPattern pattern = GetParam();
    for (uint32_t n : {0u, 1u, 2u, 7u, 100u, 1001u}) {
        const Records r = pattern_records(pattern, n, 42);
        for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(r.tags[i], i) << n;
        }
        // The second fill starts from fresh arrays, so equality can't come from reused memory.
        EXPECT_TRUE(pattern_records(pattern, n, 42) == r) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(All, PatternShape, testing::ValuesIn(all_input_patterns()),
                         [](const testing::TestParamInfo<InputPattern>& case_info) {
                             // The names become part of the test names, which GoogleTest requires
                             // to be unique and made of letters, digits and underscores.
                             return std::string(pattern_name(case_info.param));
                         });

TEST(PatternShape, RandomPatternsChangeWithTheSeed) {
    for (InputPattern p :
         {InputPattern::kProgramData, InputPattern::kRandom32, InputPattern::kTwoKeys,
          InputPattern::kSixteenKeys, InputPattern::kNearlySorted}) {
        // Compares keys alone, since the tags are the indices whatever the seed.
        EXPECT_FALSE(pattern_records(p, 1000, 1).keys == pattern_records(p, 1000, 2).keys)
            << pattern_name(p);
    }
}

TEST(PatternShape, NamesAreDistinctAndFitBenchmarkNames) {
    std::set<std::string> names;
    for (InputPattern p : all_input_patterns()) {
        const std::string name = pattern_name(p);
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"),
                  std::string::npos)
            << name;
        names.insert(name);
    }
    // The set drops repeats, so two patterns sharing a name would make it smaller than the list.
    EXPECT_EQ(names.size(), all_input_patterns().size());
}

TEST(PatternShape, KeysAsEachPatternSays) {
    const uint32_t n = 10000;
    const Records program = pattern_records(InputPattern::kProgramData, n, 5);
    EXPECT_GE(*std::min_element(program.keys.begin(), program.keys.end()), 1u);
    EXPECT_LE(*std::max_element(program.keys.begin(), program.keys.end()), 32767u);
    // 10000 even draws from 32767 values give about 8600 distinct ones, so 8000 leaves a margin
    // for chance repeats.
    EXPECT_GT(distinct_keys(program), 8000u);

    const Records random = pattern_records(InputPattern::kRandom32, n, 5);
    EXPECT_GT(*std::max_element(random.keys.begin(), random.keys.end()), 0xF0000000u);
    EXPECT_EQ(distinct_keys(random), n);
    EXPECT_EQ(distinct_keys(pattern_records(InputPattern::kTwoKeys, n, 5)), 2u);
    EXPECT_EQ(distinct_keys(pattern_records(InputPattern::kSixteenKeys, n, 5)), 16u);
    EXPECT_EQ(distinct_keys(pattern_records(InputPattern::kAllEqual, n, 5)), 1u);

    const Records ascending = pattern_records(InputPattern::kAscending, n, 5);
    // No descent still permits equal neighbours; together with n distinct keys it means strictly
    // ascending.
    EXPECT_EQ(descents(ascending), 0u);
    EXPECT_EQ(distinct_keys(ascending), n);
    const Records descending = pattern_records(InputPattern::kDescending, n, 5);
    EXPECT_EQ(descents(descending), n - 1);
    EXPECT_EQ(distinct_keys(descending), n);

    // An even and an odd length, as the middle of the pipe falls differently in each.
    for (uint32_t size : {n, n + 1}) {
        const Records pipe = pattern_records(InputPattern::kOrganPipe, size, 5);
        const auto top = std::max_element(pipe.keys.begin(), pipe.keys.end());
        EXPECT_TRUE(std::is_sorted(pipe.keys.begin(), top + 1)) << size;
        // The reverse range runs from the last key back to the peak, including it, so both slopes
        // are checked up to the same element.
        EXPECT_TRUE(std::is_sorted(pipe.keys.rbegin(), std::make_reverse_iterator(top))) << size;
        EXPECT_EQ(pipe.keys.front(), 0u);
        EXPECT_EQ(pipe.keys.back(), 0u);
    }

    for (uint32_t size : {n, n + 3, 17u}) {
        const Records saw = pattern_records(InputPattern::kSawtooth, size, 5);
        // Keys fall just where one run ends and the next begins, which is one time fewer than
        // there are runs.
        EXPECT_EQ(descents(saw), kSawtoothRuns - 1) << size;
        EXPECT_EQ(std::count(saw.keys.begin(), saw.keys.end(), 0u), kSawtoothRuns) << size;
        // A run whose length is the quotient rounded up, counting from 0, peaks one below that
        // length, so the rounded-down quotient still bounds it.
        EXPECT_LE(*std::max_element(saw.keys.begin(), saw.keys.end()), size / kSawtoothRuns)
            << size;
    }

    // Ascending but for n / 100 swaps: at most two records out of place per swap, and some are.
    const Records nearly = pattern_records(InputPattern::kNearlySorted, n, 5);
    uint32_t out_of_place = 0;
    for (uint32_t i = 0; i < n; ++i) {
        out_of_place += nearly.keys[i] != i ? 1u : 0u;
    }
    // With n = 10000 there are 100 swaps, so between 101 and 200 keys may be displaced; swaps that
    // share a position displace fewer than two each.
    EXPECT_GT(out_of_place, n / 100);
    EXPECT_LE(out_of_place, 2 * (n / 100));
    std::vector<uint32_t> sorted = nearly.keys;
    std::sort(sorted.begin(), sorted.end());
    // Swaps only move keys, so sorting must give back the ascending pattern with none lost or
    // repeated.
    EXPECT_TRUE(sorted == ascending.keys);
}

TEST(PatternSeed, ParsesDecimalAndHexadecimalOnly) {
    struct Case {
        const char* text;
        bool accepted;
        uint64_t seed;
    };
    // The accepted maximum is 2^64 - 1 and the next number overflows. "0x1F" is 16 + 15 = 31,
    // while "017" is refused instead of being read as octal 15. The sign and leading space cases
    // matter because strtoull would take both.
    const Case cases[] = {
        {"0", true, 0},
        {"12345", true, 12345},
        {"0x1F", true, 31},
        {"18446744073709551615", true, 18446744073709551615ull},
        {"18446744073709551616", false, 0},
        {"", false, 0},
        {"-1", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"12a", false, 0},
        {"017", false, 0},
        {"seed", false, 0},
    };
    for (const Case& c : cases) {
        // A value that no accepted case yields, so a refused text can be seen to leave the output
        // untouched.
        uint64_t seed = 99;
        EXPECT_EQ(parse_pattern_seed(c.text, seed), c.accepted) << c.text;
        EXPECT_EQ(seed, c.accepted ? c.seed : 99u) << c.text;
    }
}

}  // namespace
