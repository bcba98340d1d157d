#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records.h"
#include "replace_sort_impl.h"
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

std::vector<MoveCall>* recorded_calls = nullptr;

void recorded_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    recorded_calls->push_back({true, first, last});
    replace_left_straight(keys, tags, first, last);
}

void recorded_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    recorded_calls->push_back({false, first, last});
    replace_right_straight(keys, tags, first, last);
}

// The partition as first written, one visit at a time: left and right positions alternate
// outward from mid, each side's order is checked against the key visited before it on that side
// at every visit, and each misplaced record is collected at once. The sort's own partitions take
// shorter paths (pairs of visits, the order compared only until it breaks): they must find the
// same pivot position and order and make the same move calls.
Partition model_partition(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    const uint32_t span = hi - lo;
    const uint32_t mid = lo + span / 2 + (span & 1u);
    const uint32_t pivot_key = keys[mid];
    bool left_ordered = true;
    bool right_ordered = true;
    uint32_t last_left_key = pivot_key;
    uint32_t last_right_key = pivot_key;
    uint32_t left_boundary = mid - 1;
    uint32_t right_boundary = mid + 1;
    uint32_t L = 0;
    uint32_t R = 0;
    uint32_t distance = 1;
    bool on_left = true;
    for (uint32_t visits = span; visits > 0; --visits) {
        if (on_left) {
            const uint32_t pos = mid - distance;
            left_ordered = left_ordered && keys[pos] <= last_left_key;
            last_left_key = keys[pos];
            if (keys[pos] > pivot_key) {
                ++L;
                if (pos < left_boundary) {
                    recorded_right(keys, tags, pos, left_boundary);
                }
                left_boundary = left_boundary > lo ? left_boundary - 1 : lo;
            }
        } else {
            const uint32_t pos = mid + distance;
            right_ordered = right_ordered && keys[pos] >= last_right_key;
            last_right_key = keys[pos];
            if (keys[pos] < pivot_key) {
                ++R;
                if (pos > right_boundary) {
                    recorded_left(keys, tags, right_boundary, pos);
                }
                right_boundary = right_boundary < hi ? right_boundary + 1 : hi;
            }
            ++distance;
        }
        on_left = !on_left;
    }
    if (L > 0 && R > 0) {
        exchange_blocks_straight(keys, tags, mid, L, R);
    } else if (L > 0) {
        recorded_left(keys, tags, mid - L, mid);
    } else if (R > 0) {
        recorded_right(keys, tags, mid, mid + R);
    }
    return {mid - L + R, left_ordered && right_ordered};
}

// The straight partition of keys[lo..hi] against the model: its pivot position, its order, its
// move calls and the records it leaves.
void expect_partition_as_model(const Records& original, uint32_t lo, uint32_t hi,
                               const std::string& where) {
    const PointerMoves moves{{}, recorded_left, recorded_right};
    Records model = original;
    Records partitioned = original;
    std::vector<MoveCall> model_calls;
    std::vector<MoveCall> calls;
    recorded_calls = &model_calls;
    const Partition expected = model_partition(model.keys.data(), model.tags.data(), lo, hi);
    recorded_calls = &calls;
    const Partition got =
        partition_range(moves, partitioned.keys.data(), partitioned.tags.data(), lo, hi);
    recorded_calls = nullptr;
    EXPECT_EQ(got.pivot_pos, expected.pivot_pos) << where;
    EXPECT_EQ(got.already_ordered, expected.already_ordered) << where;
    EXPECT_TRUE(calls == model_calls)
        << where << ": " << calls.size() << " move calls, model " << model_calls.size();
    EXPECT_EQ(partitioned, model) << where;
}

// Ranges of a few sizes at the start, middle and end of each distribution's records.
TEST(ReplaceSort, PartitionsAsOneVisitAtATime) {
    for (Distribution d : all_distributions()) {
        const Records original = make_records(d, 200, 23);
        for (uint32_t length : {2u, 3u, 4u, 5u, 6u, 7u, 16u, 33u, 64u, 199u}) {
            for (uint32_t lo : {0u, 1u, 57u, 200u - length}) {
                if (lo + length > 200) {
                    continue;
                }
                const uint32_t hi = lo + length - 1;
                expect_partition_as_model(
                    original, lo, hi,
                    name_of(d) + std::string(" ") + std::to_string(lo) + ".." + std::to_string(hi));
            }
        }
    }
}

// Keys in order up to one position, where the order breaks: on the left or on the right side of
// a pair of visits, at the left side's last position of an odd span, with a misplaced record
// there or without one.
TEST(ReplaceSort, PartitionsWhereTheOrderBreaks) {
    const std::vector<std::vector<uint32_t>> cases = {
        {1, 2, 3, 4, 5, 9, 6},     // the right side, a pair's second visit, not misplaced
        {1, 2, 3, 4, 0, 6, 7},     // the right side's first position, misplaced
        {0, 2, 1, 3, 4, 5, 6},     // the left side, not misplaced
        {1, 2, 5, 4, 5, 6, 7},     // the left side's first position, misplaced
        {9, 1, 2, 3, 4, 5},        // the left side's last position of an odd span, misplaced
        {2, 1, 2, 3, 4, 5},        // the same, not misplaced
        {1, 2, 3, 4, 5, 6},        // in order throughout
        {3, 3, 3, 3, 3, 3, 3, 3},  // equal keys throughout
    };
    for (const std::vector<uint32_t>& keys : cases) {
        const Records original = with_index_tags(keys);
        std::string where;
        for (uint32_t key : keys) {
            where += std::to_string(key) + " ";
        }
        expect_partition_as_model(original, 0, count_of(original) - 1, where);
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
