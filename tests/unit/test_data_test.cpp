/*
 * Tests the generator fill_test_data and the checker check_order on their own, without running a
 * sort. The generator tests look at key range, index tags, key frequencies and the effect of
 * reseeding from the clock. The checker tests feed small hand-written key and tag arrays and
 * expect 0 for an accepted order and 1 for a rejected one.
 */
#include <cstdint>
#include <ctime>
#include <vector>

#include <gtest/gtest.h>

#include "records.h"
#include "sort.h"

namespace {

TEST(FillTestData, KeysInRangeAndTagsAreIndices) {
    const uint32_t n = 100000;
    // Both start values are ones the checks below reject, so a slot the generator skipped would
    // fail: 0 is below the key range, and 0xFFFFFFFF is no index under 100000.
    std::vector<uint32_t> keys(n, 0), tags(n, 0xFFFFFFFFu);
    fill_test_data(keys.data(), tags.data(), n);
    for (uint32_t i = 0; i < n; ++i) {
        ASSERT_GE(keys[i], 1u) << i;
        ASSERT_LE(keys[i], 32767u) << i;
        ASSERT_EQ(tags[i], i);
    }
}

TEST(FillTestData, ZeroRecordsWritesNothing) {
    // With null pointers, a write to either array would typically crash the test.
    fill_test_data(nullptr, nullptr, 0);
}

// Draws 0 and 32767 both map to key 1, so key 1 comes up about twice as often as any other key;
// and every key of 1..32767 is reachable.
TEST(FillTestData, KeyOneHasDoubleShareAndEveryKeyOccurs) {
    // 2097152 draws give each of the 32768 draw values about 64 hits, so a reachable key is
    // practically certain to occur.
    const uint32_t n = 32768u * 64u;
    std::vector<uint32_t> keys(n), tags(n);
    fill_test_data(keys.data(), tags.data(), n);
    std::vector<uint32_t> histogram(32768, 0);
    for (uint32_t key : keys) {
        ++histogram[key];
    }
    EXPECT_EQ(histogram[0], 0u);
    uint64_t others = 0;
    for (uint32_t key = 2; key <= 32767; ++key) {
        EXPECT_GT(histogram[key], 0u) << key;
        others += histogram[key];
    }
    // The divisor is the number of keys from 2 to 32767; key 1 is left out so that its double
    // share doesn't raise the mean.
    const double other_mean = static_cast<double>(others) / 32766.0;  // about 64
    const double ratio = histogram[1] / other_mean;                   // about 2, sd about 0.18
    // The limits lie 0.6 either side of 2, a little over three standard deviations, which leaves
    // room for random variation but excludes an even share of 1.
    EXPECT_GT(ratio, 1.4);
    EXPECT_LT(ratio, 2.6);
}

// The generator is reseeded from the clock in whole seconds at every call, so a larger set filled
// in the same second starts with the records of the smaller one.
TEST(FillTestData, SameSecondGivesSamePrefix) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::vector<uint32_t> keys1(10000), tags1(10000), keys2(20000), tags2(20000);
        // Read before the first fill and compared after the second, so an unchanged value means
        // both fills ran within the same second.
        const std::time_t before = std::time(nullptr);
        fill_test_data(keys1.data(), tags1.data(), 10000);
        fill_test_data(keys2.data(), tags2.data(), 20000);
        if (std::time(nullptr) != before) {
            continue;  // the clock ticked between the fills; try again
        }
        // Cuts the larger set to its first 10000 records, because vector equality also compares
        // lengths.
        keys2.resize(10000);
        tags2.resize(10000);
        EXPECT_EQ(keys1, keys2);
        EXPECT_EQ(tags1, tags2);
        return;
    }
    FAIL() << "could not fill two sets within one second";
}

struct OrderCase {
    const char* name;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;
    int expected;
};

class CheckOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(CheckOrder, JudgesOrderAndStability) {
    const OrderCase& c = GetParam();
    // check_order receives a single count for both arrays, so a case with unequal lengths must
    // stop here.
    ASSERT_EQ(c.keys.size(), c.tags.size());
    EXPECT_EQ(check_order(c.keys.data(), c.tags.data(), static_cast<uint32_t>(c.keys.size())),
              c.expected);
}

// Negative if read as a signed 32-bit value, so the two cases using it fail if keys are compared
// as signed.
const uint32_t kTop = 0x80000000u;

// Equal keys need strictly increasing tags: 1, 1 is rejected just like 2, 1. The result is a flag,
// not a tally: SeveralFailingPairs has three bad pairs and still expects 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckOrder,
    testing::Values(OrderCase{"Empty", {}, {}, 0}, OrderCase{"OneRecord", {5}, {9}, 0},
                    OrderCase{"AllEqualIncreasingTags", {4, 4, 4, 4}, {0, 1, 2, 3}, 0},
                    OrderCase{"AllEqualNeighbourTagsExchanged", {4, 4, 4, 4}, {0, 2, 1, 3}, 1},
                    OrderCase{"RecordWrittenTwice", {1, 4, 4, 6}, {0, 1, 1, 3}, 1},
                    OrderCase{"IncreasingKeysTagsNotRead", {1, 2, 3, 4}, {9, 3, 7, 0}, 0},
                    OrderCase{"DescentInLastPairOnly", {1, 2, 3, 5, 4}, {0, 1, 2, 3, 4}, 1},
                    OrderCase{"TopBitKeyIsLarger", {5, kTop}, {0, 1}, 0},
                    OrderCase{"TopBitKeyFirstIsDescent", {kTop, 5}, {0, 1}, 1},
                    OrderCase{"SeveralFailingPairs", {3, 2, 1, 1}, {0, 1, 3, 2}, 1},
                    OrderCase{"EqualKeysThenLarger", {2, 2, 3, 3}, {5, 6, 0, 1}, 0}),
    [](const testing::TestParamInfo<OrderCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST(CheckOrderNothingRead, ZeroAndOneRecordReadNothing) {
    // A set of fewer than two records has no neighbouring pair to compare, so null arrays must be
    // accepted.
    EXPECT_EQ(check_order(nullptr, nullptr, 0), 0);
    EXPECT_EQ(check_order(nullptr, nullptr, 1), 0);
}

}  // namespace
