// Inputs chosen to hurt the kernels: all keys equal, two values, a run of 2s before a run of 1s,
// keys with the top bit set, sorted and descending input, at the largest sizes each sort's cost
// allows. Every case runs on a thread with a small stack, so a recursion deeper than the bound
// of log2(n) + 1 levels crashes the test instead of passing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records.h"
#include "small_stack.h"
#include "sort.h"

namespace {

constexpr size_t kStackBytes = 64 * 1024;
constexpr uint32_t kTop = 0x80000000u;

enum class Sort { kInsert, kReplace };

void run_sort(Sort sort, Records& r) {
    const uint32_t n = count_of(r);
    if (sort == Sort::kInsert) {
        insert_sort(r.keys.data(), r.tags.data(), n);
    } else if (n > 0) {
        replace_sort(r.keys.data(), r.tags.data(), 0, n - 1);
    }
}

// Records whose key i is key_of(i, n); tags are distinct and out of order, so that a record lost,
// doubled or ordered by tag shows.
Records keyed(uint32_t n, const std::function<uint32_t(uint32_t i, uint32_t n)>& key_of) {
    Records r;
    r.keys.resize(n);
    r.tags.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        r.keys[i] = key_of(i, n);
        r.tags[i] = i * 2654435761u;
    }
    return r;
}

// The expected results that need no reference sort: an ordered input stays as it is, distinct
// keys in descending order come out reversed, and two runs come out as the second run followed
// by the first.
Records unchanged(const Records& in) {
    return in;
}

Records reversed(const Records& in) {
    return Records{{in.keys.rbegin(), in.keys.rend()}, {in.tags.rbegin(), in.tags.rend()}};
}

Records runs_exchanged(const Records& in) {
    const auto half = static_cast<std::ptrdiff_t>(in.keys.size() / 2);
    Records out;
    out.keys.assign(in.keys.begin() + half, in.keys.end());
    out.keys.insert(out.keys.end(), in.keys.begin(), in.keys.begin() + half);
    out.tags.assign(in.tags.begin() + half, in.tags.end());
    out.tags.insert(out.tags.end(), in.tags.begin(), in.tags.begin() + half);
    return out;
}

struct HostileCase {
    const char* name;
    Sort sort;
    uint32_t n;
    std::function<uint32_t(uint32_t i, uint32_t n)> key_of;
    std::function<Records(const Records&)> expected;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, SortsCorrectlyOnSmallStack) {
    const HostileCase& c = GetParam();
    const Records input = keyed(c.n, c.key_of);
    Records r = input;
    ASSERT_TRUE(run_on_small_stack(kStackBytes, [&] { run_sort(c.sort, r); }))
        << "could not start a thread with a small stack";
    // EXPECT_EQ on a million records would print them all on failure.
    const Records want = c.expected(input);
    ASSERT_EQ(r.keys.size(), want.keys.size());
    for (uint32_t i = 0; i < c.n; ++i) {
        if (r.keys[i] != want.keys[i] || r.tags[i] != want.tags[i]) {
            FAIL() << "first difference at " << i << ": got (" << r.keys[i] << ", " << r.tags[i]
                   << "), want (" << want.keys[i] << ", " << want.tags[i] << ")";
        }
    }
}

uint32_t all_equal(uint32_t, uint32_t) {
    return 7;
}
uint32_t sorted_with_repeats(uint32_t i, uint32_t) {
    return i / 3;
}
// Ascending as unsigned numbers; a signed comparison would put the second half first.
uint32_t sorted_top_bit_second_half(uint32_t i, uint32_t n) {
    return i < n / 2 ? i : kTop | i;
}
uint32_t descending(uint32_t i, uint32_t n) {
    return n - i;
}
// Descending as unsigned numbers; a signed comparison would see the first half as the smallest.
uint32_t descending_top_bit_first_half(uint32_t i, uint32_t n) {
    return i < n / 2 ? kTop | (n - i) : n - i;
}
uint32_t descending_with_repeats(uint32_t i, uint32_t n) {
    return (n - i) / 4;
}
uint32_t two_runs(uint32_t i, uint32_t n) {
    return i < n / 2 ? 2 : 1;
}
uint32_t two_runs_top_bit(uint32_t i, uint32_t n) {
    return i < n / 2 ? kTop : 0x7FFFFFFFu;
}
uint32_t two_values(uint32_t i, uint32_t) {
    return (i * 2654435761u) >> 31;  // a scrambled mix of 0s and 1s
}
uint32_t two_values_top_bit(uint32_t i, uint32_t) {
    return (i * 2654435761u) & kTop;
}
uint32_t alternating(uint32_t i, uint32_t) {
    return 2 - (i & 1);  // 2, 1, 2, 1, ...
}

constexpr uint32_t kMillion = 1000000;

// Sizes follow each case's cost: a million records where the sort is linear or n log n, and
// 10000 where it is quadratic (about 5 * 10^7 steps at most). Variants of a case that add a twist
// (top bit, repeats) use 100000 records, enough to overflow the small stack were the depth
// unbounded, at a tenth of the time under the sanitizers.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInput,
    testing::Values(
        // Insertion sort: linear on ordered input, n - 1 comparisons and no shift.
        HostileCase{"InsertAllEqual", Sort::kInsert, kMillion, all_equal, unchanged},
        HostileCase{"InsertSorted", Sort::kInsert, kMillion, sorted_with_repeats, unchanged},
        HostileCase{"InsertSortedTopBit", Sort::kInsert, kMillion, sorted_top_bit_second_half,
                    unchanged},
        // Quadratic: n(n - 1)/2 shifts descending, n^2/4 for two runs, about n^2/8 for two
        // values.
        HostileCase{"InsertDescending", Sort::kInsert, 10000, descending, reversed},
        HostileCase{"InsertDescendingTopBit", Sort::kInsert, 10000, descending_top_bit_first_half,
                    reversed},
        HostileCase{"InsertTwoRuns", Sort::kInsert, 10000, two_runs, runs_exchanged},
        HostileCase{"InsertTwoValues", Sort::kInsert, 10000, two_values, stable_reference},
        // Replace sort: an ordered range costs one scan and no move.
        HostileCase{"ReplaceAllEqual", Sort::kReplace, kMillion, all_equal, unchanged},
        HostileCase{"ReplaceSorted", Sort::kReplace, kMillion, sorted_with_repeats, unchanged},
        HostileCase{"ReplaceSortedTopBit", Sort::kReplace, kMillion, sorted_top_bit_second_half,
                    unchanged},
        // Descending input: every record is misplaced and already at its side's boundary, so
        // each level is one scan plus the block exchange, about n log2 n steps in all.
        HostileCase{"ReplaceDescending", Sort::kReplace, kMillion, descending, reversed},
        HostileCase{"ReplaceDescendingTopBit", Sort::kReplace, 100000,
                    descending_top_bit_first_half, reversed},
        HostileCase{"ReplaceDescendingWithRepeats", Sort::kReplace, 100000, descending_with_repeats,
                    stable_reference},
        // Two runs: every partition splits off one record, n - 1 partitions of up to n records,
        // about n^2/2 steps; unbounded recursion would go n - 1 levels deep.
        HostileCase{"ReplaceTwoRuns", Sort::kReplace, 10000, two_runs, runs_exchanged},
        HostileCase{"ReplaceTwoRunsTopBit", Sort::kReplace, 10000, two_runs_top_bit,
                    runs_exchanged},
        // Few distinct keys: records equal to the pivot key stay on their side, so partitions
        // are lopsided and the moves cross long stretches; quadratic.
        HostileCase{"ReplaceTwoValues", Sort::kReplace, 10000, two_values, stable_reference},
        HostileCase{"ReplaceTwoValuesTopBit", Sort::kReplace, 10000, two_values_top_bit,
                    stable_reference},
        HostileCase{"ReplaceAlternating", Sort::kReplace, 10000, alternating, stable_reference}),
    [](const testing::TestParamInfo<HostileCase>& case_info) {
        return std::string(case_info.param.name);
    });

}  // namespace
