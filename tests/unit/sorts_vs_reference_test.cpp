// Both sorts against std::stable_sort by key, over sizes and key distributions.
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "input_patterns.h"
#include "records.h"
#include "sort.h"

namespace {

using SortFn = void (*)(Records&);

// Adapts insert_sort, which takes a record count, to the SortFn signature, so the tests can call
// either sort through one pointer type.
void run_insert_sort(Records& r) {
    insert_sort(r.keys.data(), r.tags.data(), count_of(r));
}

// Adapts replace_sort, which takes the first and last index, both inclusive. Ten records give the
// range 0 to 9. An empty set has no last index, so the call is skipped and the records stay as
// they are.
void run_replace_sort(Records& r) {
    if (count_of(r) > 0) {
        replace_sort(r.keys.data(), r.tags.data(), 0, count_of(r) - 1);
    }
}

struct NamedSort {
    const char* name;
    SortFn run;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the sort's name in
// parameter listings instead of the raw bytes of the struct.
void PrintTo(const NamedSort& sort, std::ostream* os) {
    *os << sort.name;
}

class SortsVsReference
    : public testing::TestWithParam<std::tuple<NamedSort, Distribution, uint32_t>> {};

TEST_P(SortsVsReference, EqualsStableSortByKey) {
    const auto& [sort, distribution, n] = GetParam();
    // The last argument varies with the size, from 1234 for n = 0 to 5234 for n = 4000.
    const Records input = make_records(distribution, n, 1234 + n);
    // The sort works on a copy because stable_reference needs the unsorted input afterwards.
    Records r = input;
    sort.run(r);
    EXPECT_EQ(r, stable_reference(input));
}

// Builds the test name suffix. GoogleTest requires these to be unique within the suite, so sort,
// distribution and size all go in, as in Insert_..._33.
std::string case_name(
    const testing::TestParamInfo<std::tuple<NamedSort, Distribution, uint32_t>>& case_info) {
    const auto& [sort, distribution, n] = case_info.param;
    return std::string(sort.name) + "_" + name_of(distribution) + "_" + std::to_string(n);
}

// Combine forms the full cross product: 2 sorts times 12 sizes gives 24 tests for each
// distribution.
INSTANTIATE_TEST_SUITE_P(All, SortsVsReference,
                         testing::Combine(testing::Values(NamedSort{"Insert", run_insert_sort},
                                                          NamedSort{"Replace", run_replace_sort}),
                                          testing::ValuesIn(all_distributions()),
                                          testing::Values(0u, 1u, 2u, 3u, 4u, 7u, 10u, 33u, 64u,
                                                          257u, 1000u, 4000u)),
                         case_name);

// The benchmark's own test data: generated sets of the sizes the driver sorts come out sorted,
// stable and equal to the reference.
TEST(SortsOnTestData, PassCheckOrder) {
    for (uint32_t n : {1u, 2u, 999u, 10000u}) {
        Records input;
        input.keys.resize(n);
        input.tags.resize(n);
        fill_test_data(input.keys.data(), input.tags.data(), n);
        const Records expected = stable_reference(input);
        for (SortFn run : {run_insert_sort, run_replace_sort}) {
            Records r = input;
            run(r);
            // check_order gets only the output, so it can't tell whether records were lost or
            // altered; the comparison with expected covers that.
            EXPECT_EQ(check_order(r.keys.data(), r.tags.data(), n), 0) << n;
            EXPECT_EQ(r, expected) << n;
        }
    }
}

// The straight forms, which the vector forms are compared with, on every input pattern of the
// benchmarks: equal to the reference and passing the program's own check.
class StraightOnPattern : public testing::TestWithParam<InputPattern> {};

TEST_P(StraightOnPattern, EqualsStableSortByKey) {
    const InputPattern pattern = GetParam();
    // Sizes start at 1 because the range sort below gets n - 1 without a guard, and for an
    // unsigned 0 that would wrap to 4294967295.
    for (uint32_t n : {1u, 2u, 3u, 8u, 17u, 100u, 1000u}) {
        Records input = with_index_tags(std::vector<uint32_t>(n));
        fill_pattern(pattern, kDefaultPatternSeed, input.keys.data(), input.tags.data(), n);
        const Records expected = stable_reference(input);
        Records by_insert = input;
        insert_sort_straight(by_insert.keys.data(), by_insert.tags.data(), n);
        EXPECT_EQ(by_insert, expected) << "insert n=" << n;
        // A fresh copy is needed here, since by_insert is already sorted and would no longer
        // exercise the pattern.
        Records by_replace = input;
        replace_sort_straight(by_replace.keys.data(), by_replace.tags.data(), 0, n - 1);
        EXPECT_EQ(by_replace, expected) << "replace n=" << n;
        EXPECT_EQ(check_order(by_replace.keys.data(), by_replace.tags.data(), n), 0) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(All, StraightOnPattern, testing::ValuesIn(all_input_patterns()),
                         [](const testing::TestParamInfo<InputPattern>& case_info) {
                             return std::string(pattern_name(case_info.param));
                         });

}  // namespace
