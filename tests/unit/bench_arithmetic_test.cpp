// The extended-precision arithmetic of the run: the time of a run, the totals and the early-stop
// difference, each with inputs where working in double gives another answer. The expected values
// are those of a 64-bit significand on every target, whichever form extended_arithmetic.h takes.
// Each table is checked against the double forms here too, so that it cannot stop telling them
// apart unnoticed.
// (The averages are tested with the results table.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "bench_fakes.h"
#include "driver.h"
#include "extended_arithmetic.h"
#include "results_table.h"
#include "texts.h"

namespace {

// A 64-bit count rounded to double for certain. The 32-bit x86 compiler converts it on the x87
// unit, which holds all 64 bits, and may go on with that value where the code says double; the
// store to a volatile double is where the rounding must happen.
double ticks_as_double(int64_t ticks) {
    volatile double rounded = static_cast<double>(ticks);
    return rounded;
}

Extended thousand() {
    return extended_from_int64(1000);
}

// Ways of getting a run's time wrong that a test must tell from the right one. Where they name
// extended precision, they use the run's own 64-bit-significand arithmetic.
using TimeForm = double (*)(int64_t ticks, int64_t frequency);
double time_all_in_double(int64_t ticks, int64_t frequency) {
    return ticks_as_double(ticks) / ticks_as_double(frequency) * 1000.0;
}
double time_divided_in_double(int64_t ticks, int64_t frequency) {
    const double seconds = ticks_as_double(ticks) / ticks_as_double(frequency);
    return extended_to_double(extended_multiply(extended_from_double(seconds), thousand()));
}
double time_multiplied_in_double(int64_t ticks, int64_t frequency) {
    return extended_to_double(
               extended_divide(extended_from_int64(ticks), extended_from_int64(frequency))) *
           1000.0;
}
double time_multiplied_first(int64_t ticks, int64_t frequency) {
    return extended_to_double(extended_divide(
        extended_multiply(extended_from_int64(ticks), thousand()), extended_from_int64(frequency)));
}
double time_of_ticks_through_double(int64_t ticks, int64_t frequency) {
    const Extended seconds = extended_divide(extended_from_double(ticks_as_double(ticks)),
                                             extended_from_int64(frequency));
    return extended_to_double(extended_multiply(seconds, thousand()));
}
const TimeForm kWrongTimeForms[] = {time_all_in_double, time_divided_in_double,
                                    time_multiplied_in_double, time_multiplied_first,
                                    time_of_ticks_through_double};

double sum_in_double(double total, double t) {
    return total + t;
}

// The run's arithmetic carries exactly 64 significant bits and rounds ties to even, whichever form
// it takes: a long double with more bits (IEEE quadruple precision) or an x87 unit set to 53 bits
// (as Windows starts 64-bit threads) fails here. The operands come from volatile doubles, so that
// the compiler cannot work the sums out itself.
TEST(RunArithmetic, KeepsExactlySixtyFourBitsRoundingTiesToEven) {
    volatile double operands[] = {1.0, 0x1p-63, 0x1p-64, 0x1.8p-64};
    const Extended one = extended_from_double(operands[0]);
    const Extended last_bit = extended_from_double(operands[1]);
    const Extended half_last_bit = extended_from_double(operands[2]);
    const Extended over_half_last_bit = extended_from_double(operands[3]);
    const auto above_one = [&](Extended value) {
        return extended_to_double(extended_subtract(value, one));
    };
    const Extended one_and_last_bit = extended_add(one, last_bit);
    EXPECT_EQ(above_one(one_and_last_bit), 0x1p-63);
    EXPECT_TRUE(extended_greater(one_and_last_bit, one));
    EXPECT_EQ(above_one(extended_add(one, half_last_bit)), 0.0) << "a tie, down to the even one";
    EXPECT_EQ(above_one(extended_add(one_and_last_bit, half_last_bit)), 0x1p-62)
        << "a tie, up to the even one";
    EXPECT_EQ(above_one(extended_add(one, over_half_last_bit)), 0x1p-63);
}

// The averages' factor: 0xAAAAAAAAAAAAAAAB * 2^-65, which lies 0x2AB * 2^-65 above the double
// nearest one third (0x15555555555555 * 2^-54).
TEST(RunArithmetic, OneThirdIsTheNearestWithSixtyFourBits) {
    volatile double third_in_double = 0x1.5555555555555p-2;
    EXPECT_EQ(extended_to_double(
                  extended_subtract(extended_one_third(), extended_from_double(third_in_double))),
              0x2ABp-65);
}

// Expected values worked out with exact fractions, rounding to 64 and then 53 significant bits.
TEST(RunTime, ConvertsTicksInExtendedPrecision) {
    struct Case {
        int64_t start, end, frequency;
        double expected;
        const char* printed;
    };
    const Case cases[] = {
        {0, 8691833820504529, 1000000000, 0x1.03096dee40946p+33, "8691833820.504528"},
        {-16355477447835042, 0, 1000000000, 0x1.e76e63e3eae2bp+33, "16355477447.835043"},
        {0, 123456789, 3579545, 0x1.0d730a4242401p+15, "34489.520037"},
        // More ticks than a double holds exactly (2^58 + 19).
        {0, 288230376151711763, 1000000000, 0x1.0c6f7a0b5ed8ep+38, "288230376151.711792"},
        // The difference wraps around like a 64-bit counter.
        {INT64_MAX - 999, INT64_MIN + 1000, 1000000, 0x1p+1, "2.000000"},
        {0, 1, 3, 0x1.4d55555555555p+8, "333.333333"},
    };
    for (const Case& c : cases) {
        const double t = run_time_ms(c.start, c.end, c.frequency);
        EXPECT_EQ(t, c.expected) << c.start << ".." << c.end << " at " << c.frequency;
        char printed[64];
        std::snprintf(printed, sizeof printed, "%f", t);
        EXPECT_STREQ(printed, c.printed) << c.start << ".." << c.end << " at " << c.frequency;
    }
    for (size_t f = 0; f < std::size(kWrongTimeForms); ++f) {
        bool told_apart = false;
        for (const Case& c : cases) {
            const auto ticks =
                static_cast<int64_t>(static_cast<uint64_t>(c.end) - static_cast<uint64_t>(c.start));
            told_apart |= kWrongTimeForms[f](ticks, c.frequency) != c.expected;
        }
        EXPECT_TRUE(told_apart) << "wrong time form " << f;
    }
}

// The exact sum lies just off a midpoint between two doubles: rounded first to 64 bits it lands
// on the midpoint and then goes to the even neighbour, the other way than the sum rounded once.
TEST(Totals, AddInExtendedPrecision) {
    struct Case {
        double total, t, expected;
    };
    const Case cases[] = {
        // Just below the midpoint; the even neighbour is above.
        {0x1.0000000000001p+12, 0x1.fffffffffffffp-42, 0x1.0000000000002p+12},
        // Just above the midpoint; the even neighbour is below.
        {0x1p+12, 0x1.0000000000001p-41, 0x1p+12},
        {1.5, 0.25, 1.75},
    };
    int told_apart = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(add_time(c.total, c.t), c.expected) << c.total << " + " << c.t;
        told_apart += sum_in_double(c.total, c.t) != c.expected;
    }
    EXPECT_EQ(told_apart, 2);
}

// The totals differ by 15000 + 2^-44: more than 15000 in extended precision, exactly 15000 once
// rounded to double.
TEST(EarlyStop, ComparesTheDifferenceInExtendedPrecision) {
    struct Case {
        double replace_total, insert_total;
        Standing expected;
    };
    const double just_under_half = 0x1.ffffffffffcp-2;  // 0.5 - 2^-44
    const Case cases[] = {
        {15000.5, just_under_half, Standing::kInsertFaster},
        {just_under_half, 15000.5, Standing::kReplaceFaster},
        {15000.5, 0.5, Standing::kGoOn},
        {0.5, 15000.5, Standing::kGoOn},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(early_stop_test(c.replace_total, c.insert_total), c.expected)
            << c.replace_total << " against " << c.insert_total;
    }
    const double in_double = 15000.5 - just_under_half;
    EXPECT_EQ(in_double, 15000.0);
    EXPECT_EQ(just_under_half - 15000.5, -15000.0);
}

// Whole runs where every step of the arithmetic counts: at a 1 GHz counter, the three runs of each
// trial give times that differ in double, totals that round twice differently in double, and
// totals 15000 + 49 * 2^-49 ms apart, which the early-stop test must see as more than 15000
// although their difference in double is exactly 15000. The slower sort is either one.
struct ArithmeticRun {
    const char* name;
    bool insert_slower;
};

class WholeRunArithmetic : public ::testing::TestWithParam<ArithmeticRun> {};

constexpr int64_t kOneGigahertz = 1000000000;
constexpr int64_t kFasterTicks[3] = {1234661, 444, 1};
constexpr int64_t kSlowerTicks[3] = {15001231967, 3062, 77};
constexpr double kFasterTotal = 0x1.3c2fe82517e77p+0;
constexpr double kSlowerTotal = 0x1.d4c9e17f4128cp+13;

bool insert_slower = false;

int64_t arithmetic_ticks(uint32_t, bool replace, uint32_t run) {
    return replace != insert_slower ? kSlowerTicks[run] : kFasterTicks[run];
}

TEST_P(WholeRunArithmetic, TotalsAndStopAsInExtendedPrecision) {
    insert_slower = GetParam().insert_slower;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    const int status =
        run_benchmark(fakes::fresh_environment(out, err, arithmetic_ticks, kOneGigahertz));
    const std::string printed = fakes::contents_of(out);
    std::fclose(out);
    std::fclose(err);

    EXPECT_EQ(status, kAllChecksPassed);
    EXPECT_EQ(rows_done, 1u) << "the early stop comes at the first data count";
    EXPECT_EQ(insert_total_ms[0], insert_slower ? kSlowerTotal : kFasterTotal);
    EXPECT_EQ(replace_total_ms[0], insert_slower ? kFasterTotal : kSlowerTotal);
    const std::string stop_lines =
        std::string(kBigDifference) + (insert_slower ? kReplaceFaster : kInsertFaster);
    ASSERT_GE(printed.size(), stop_lines.size());
    EXPECT_EQ(printed.substr(printed.size() - stop_lines.size()), stop_lines);

    // Summed in double, or with the times of any wrong form, one of the totals comes out
    // otherwise; and the totals' difference in double is no more than 15000.
    const auto total = [](const int64_t* ticks, TimeForm time, double (*add)(double, double)) {
        double sum = 0.0;
        for (int run = 0; run < 3; ++run) {
            sum = add(sum, time(ticks[run], kOneGigahertz));
        }
        return sum;
    };
    const auto right_time = [](int64_t ticks, int64_t frequency) {
        return run_time_ms(0, ticks, frequency);
    };
    EXPECT_EQ(total(kFasterTicks, right_time, add_time), kFasterTotal);
    EXPECT_EQ(total(kSlowerTicks, right_time, add_time), kSlowerTotal);
    EXPECT_TRUE(total(kFasterTicks, right_time, sum_in_double) != kFasterTotal ||
                total(kSlowerTicks, right_time, sum_in_double) != kSlowerTotal);
    for (const TimeForm wrong :
         {time_all_in_double, time_divided_in_double, time_multiplied_in_double}) {
        EXPECT_TRUE(total(kFasterTicks, wrong, add_time) != kFasterTotal ||
                    total(kSlowerTicks, wrong, add_time) != kSlowerTotal);
    }
    EXPECT_EQ(kSlowerTotal - kFasterTotal, 15000.0);
}

INSTANTIATE_TEST_SUITE_P(EitherSortSlower, WholeRunArithmetic,
                         ::testing::Values(ArithmeticRun{"InsertSlower", true},
                                           ArithmeticRun{"ReplaceSlower", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
