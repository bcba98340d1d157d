// The counter of the platform layer, as the driver uses it around every run.
#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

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

// Counts divided by the frequency are seconds: compared with the calendar clock over the same
// interval, with wide bounds since that clock may tick coarsely.
TEST(PlatformCounter, FrequencyGivesSeconds) {
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t end = 0;
    ASSERT_TRUE(platform_query_frequency(&frequency));
    const auto wall_start = std::chrono::system_clock::now();
    ASSERT_TRUE(platform_query_counter(&start));
    auto wall_ms = 0.0;
    do {
        wall_ms =
            std::chrono::duration<double, std::milli>(std::chrono::system_clock::now() - wall_start)
                .count();
    } while (wall_ms < 200.0);
    ASSERT_TRUE(platform_query_counter(&end));
    const long double counter_ms =
        static_cast<long double>(end - start) / static_cast<long double>(frequency) * 1000;
    EXPECT_GT(counter_ms, wall_ms / 2);
    EXPECT_LT(counter_ms, wall_ms * 2);
}

}  // namespace
