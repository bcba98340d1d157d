#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records.h"
#include "small_stack.h"
#include "sort.h"

namespace {

struct SortCase {
    const char* name;
    std::vector<uint32_t> keys;  // tags are 0, 1, 2, ...
    std::vector<uint32_t> expected_keys;
    std::vector<uint32_t> expected_tags;
};

class ReplaceSortExample : public testing::TestWithParam<SortCase> {};

TEST_P(ReplaceSortExample, SortsStably) {
    const SortCase& c = GetParam();
    Records r = with_index_tags(c.keys);
    replace_sort(r.keys.data(), r.tags.data(), 0, count_of(r) - 1);
    EXPECT_EQ(r.keys, c.expected_keys);
    EXPECT_EQ(r.tags, c.expected_tags);
}

const uint32_t kTop = 0x80000000u;

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceSortExample,
    testing::Values(
        SortCase{"TwoRecordsExchanged", {2, 1}, {1, 2}, {1, 0}},
        SortCase{"TwoRecordsKept", {1, 2}, {1, 2}, {0, 1}},
        SortCase{"TwoEqualRecordsKept", {4, 4}, {4, 4}, {0, 1}},
        SortCase{"ThreeRecords", {3, 1, 2}, {1, 2, 3}, {1, 2, 0}},
        // Records with the pivot's key keep their order across the partition.
        SortCase{"PivotKeyOnBothSides", {2, 1, 2, 1, 2}, {1, 1, 2, 2, 2}, {1, 3, 0, 2, 4}},
        SortCase{"DescendingOdd", {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}, {4, 3, 2, 1, 0}},
        SortCase{"DescendingEven", {6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}, {5, 4, 3, 2, 1, 0}},
        SortCase{"TopBitSortsLast", {kTop, 7, kTop | 1u, 0}, {0, 7, kTop, kTop | 1u}, {3, 1, 0, 2}},
        SortCase{"TwoRuns",
                 {2, 2, 2, 2, 1, 1, 1, 1},
                 {1, 1, 1, 1, 2, 2, 2, 2},
                 {4, 5, 6, 7, 0, 1, 2, 3}},
        // Unequal blocks across the pivot (L = 1, R = 3 at the first level), so the exchange
        // follows its permutation's cycles.
        SortCase{
            "UnequalBlocks", {1, 2, 9, 5, 3, 4, 1}, {1, 1, 2, 3, 4, 5, 9}, {0, 6, 1, 4, 5, 3, 2}}),
    [](const testing::TestParamInfo<SortCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST(ReplaceSort, OrderedRangeKeepsItsTags) {
    Records r{{1, 2, 2, 3, 3, 3}, {9, 4, 7, 1, 8, 0}};
    const Records before = r;
    replace_sort(r.keys.data(), r.tags.data(), 0, 5);
    EXPECT_EQ(r, before);
}

TEST(ReplaceSort, EmptyOrReversedRangeTouchesNothing) {
    // lo >= hi reads and writes nothing, so even null arrays are safe.
    replace_sort(nullptr, nullptr, 0, 0);
    replace_sort(nullptr, nullptr, 7, 7);
    replace_sort(nullptr, nullptr, 9, 3);
    replace_sort(nullptr, nullptr, 0xFFFFFFFFu, 0);
}

TEST(ReplaceSort, SubRangeLeavesOutsideUntouched) {
    for (Distribution d : all_distributions()) {
        const Records original = make_records(d, 300, 11);
        for (auto [lo, hi] :
             {std::pair<uint32_t, uint32_t>{0, 150}, {37, 211}, {120, 299}, {200, 201}}) {
            Records r = original;
            replace_sort(r.keys.data(), r.tags.data(), lo, hi);

            // Iterator offsets are signed, and only 32 bits wide on 32-bit targets.
            const auto first = static_cast<std::ptrdiff_t>(lo);
            const auto past = static_cast<std::ptrdiff_t>(hi) + 1;
            Records inside;
            inside.keys.assign(original.keys.begin() + first, original.keys.begin() + past);
            inside.tags.assign(original.tags.begin() + first, original.tags.begin() + past);
            Records expected = original;
            const Records sorted_inside = stable_reference(inside);
            std::copy(sorted_inside.keys.begin(), sorted_inside.keys.end(),
                      expected.keys.begin() + first);
            std::copy(sorted_inside.tags.begin(), sorted_inside.tags.end(),
                      expected.tags.begin() + first);
            EXPECT_EQ(r, expected) << name_of(d) << " " << lo << ".." << hi;
        }
    }
}

// A run of 2s followed by a run of 1s partitions into one record and all the rest at every level;
// unbounded recursion would go n - 1 levels deep and overflow a small stack.
TEST(ReplaceSort, DepthStaysLogarithmicOnSmallStack) {
    for (Distribution d : {Distribution::kTwoRuns, Distribution::kTwoValues,
                           Distribution::kFiveValues, Distribution::kRandom15Bit}) {
        const Records input = make_records(d, 20000, 5);
        Records r = input;
        ASSERT_TRUE(run_on_small_stack(64 * 1024, [&r] {
            replace_sort(r.keys.data(), r.tags.data(), 0, count_of(r) - 1);
        })) << "could not start a thread with a 64 KiB stack";
        EXPECT_EQ(r, stable_reference(input)) << name_of(d);
    }
}

}  // namespace
