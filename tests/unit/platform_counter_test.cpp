// The counter of the platform layer, as the driver uses it around every run.
#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "driver.h"
#include "platform.h"

namespace {

TEST(PlatformCounter, FrequencyIsPositiveAndSteady) {
    int64_t first = 0;
    int64_t second = 0;
    ASSERT_TRUE(platform_query_frequency(&first));
    ASSERT_TRUE(platform_query_frequency(&second));
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, second);
}

TEST(PlatformCounter, NeverGoesBack) {
    int64_t previous = 0;
    ASSERT_TRUE(platform_query_counter(&previous));
    for (int i = 0; i < 100000; ++i) {
        int64_t now = 0;
        ASSERT_TRUE(platform_query_counter(&now));
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// Counts converted to milliseconds as the run converts them (run_time_ms) agree with the calendar
// clock, which is read on both sides of each counter read, so that a pause of the process at
// either end widens the bounds instead of failing the test. The bounds are wide as that clock may
// tick coarsely.
TEST(PlatformCounter, FrequencyGivesSeconds) {
    using Wall = std::chrono::system_clock;
    const auto ms_between = [](Wall::time_point from, Wall::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t end = 0;
    ASSERT_TRUE(platform_query_frequency(&frequency));
    const auto before_start = Wall::now();
    ASSERT_TRUE(platform_query_counter(&start));
    const auto after_start = Wall::now();
    auto before_end = after_start;
    while (ms_between(after_start, before_end) < 200.0) {
        before_end = Wall::now();
    }
    ASSERT_TRUE(platform_query_counter(&end));
    const auto after_end = Wall::now();
    const double counter_ms = run_time_ms(start, end, frequency);
    EXPECT_GT(counter_ms, ms_between(after_start, before_end) / 2);
    EXPECT_LT(counter_ms, ms_between(before_start, after_end) * 2);
}

}  // namespace
