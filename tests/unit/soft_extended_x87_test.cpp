// The software 64-bit-significand arithmetic (soft_extended.h) against the x87 unit, where long
// double is the x87 extended format: many seeded random operands and edge operands, compared bit
// for bit at every step. Elsewhere this file has no tests; soft_extended_test.cpp's fixed values
// carry the arithmetic there.
#include <cfloat>

#if LDBL_MANT_DIG == 64

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "extended_values.h"
#include "soft_extended.h"

namespace {

using namespace extended_values;

// The x87 extended format: the 64-bit significand with its explicit integer bit, then the sign and
// the exponent biased by 16383 in 15 bits.
struct X87Bits {
    uint64_t significand;
    uint16_t sign_and_exponent;
};

bool operator==(const X87Bits& a, const X87Bits& b) {
    return a.significand == b.significand && a.sign_and_exponent == b.sign_and_exponent;
}

std::ostream& operator<<(std::ostream& out, const X87Bits& bits) {
    return out << std::hex << bits.sign_and_exponent << ":" << bits.significand << std::dec;
}

X87Bits x87_bits(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    X87Bits bits{};
    std::memcpy(&bits.significand, bytes, sizeof bits.significand);
    std::memcpy(&bits.sign_and_exponent, bytes + sizeof bits.significand,
                sizeof bits.sign_and_exponent);
    return bits;
}

// The x87 encoding of a software value, whose exponent must lie in the x87 range (every operand
// and result here does).
X87Bits x87_bits(const SoftExtended& value) {
    const uint16_t sign = value.negative ? 0x8000 : 0;
    switch (value.kind) {
        case SoftExtendedKind::kZero:
            return {0, sign};
        case SoftExtendedKind::kInfinity:
            return {kTopBit, static_cast<uint16_t>(sign | 0x7fff)};
        case SoftExtendedKind::kNaN:
            return {value.significand, static_cast<uint16_t>(sign | 0x7fff)};
        case SoftExtendedKind::kNormal:
            break;
    }
    const int32_t biased = value.exponent + 63 + 16383;
    EXPECT_TRUE(biased > 0 && biased < 0x7fff) << "exponent out of the x87 range";
    return {value.significand, static_cast<uint16_t>(sign | (biased & 0x7fff))};
}

long double as_long_double(const SoftExtended& value) {
    const X87Bits bits = x87_bits(value);
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &bits.significand, sizeof bits.significand);
    std::memcpy(bytes + sizeof bits.significand, &bits.sign_and_exponent,
                sizeof bits.sign_and_exponent);
    long double result = 0;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

// Conversions on the hardware from values it cannot know at compile time.
long double x87_from(double value) {
    volatile double opaque = value;
    return opaque;
}
long double x87_from(int64_t value) {
    volatile int64_t opaque = value;
    return static_cast<long double>(opaque);
}

::testing::AssertionResult same_bits(long double hardware, const SoftExtended& software) {
    const X87Bits expected = x87_bits(hardware);
    const X87Bits got = x87_bits(software);
    if (expected == got) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "x87 " << expected << ", software " << got;
}

::testing::AssertionResult same_bits(double hardware, double software) {
    if (bits_of(hardware) == bits_of(software)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << std::hexfloat << "x87 " << hardware << ", software " << software << std::defaultfloat;
}

// Every operation on one pair of operands, each result and its rounding to double compared.
::testing::AssertionResult same_operations(const SoftExtended& a, const SoftExtended& b) {
    const long double x = as_long_double(a);
    const long double y = as_long_double(b);
    const struct {
        const char* name;
        long double hardware;
        SoftExtended software;
    } results[] = {
        {"sum", x + y, soft_add(a, b)},
        {"difference", x - y, soft_subtract(a, b)},
        {"product", x * y, soft_multiply(a, b)},
        {"quotient", x / y, soft_divide(a, b)},
    };
    for (const auto& r : results) {
        ::testing::AssertionResult same = same_bits(r.hardware, r.software);
        if (same) {
            same = same_bits(static_cast<double>(r.hardware), soft_to_double(r.software));
            if (!same) {
                same << " rounded to double";
            }
        }
        if (!same) {
            return same << " in the " << r.name << " of " << x87_bits(a) << " and " << x87_bits(b);
        }
    }
    if ((x > y) != soft_greater(a, b) || (y > x) != soft_greater(b, a)) {
        return ::testing::AssertionFailure()
               << "comparison of " << x87_bits(a) << " and " << x87_bits(b);
    }
    return ::testing::AssertionSuccess();
}

// The steps of a run on two doubles: the conversion, the total, the difference and its
// comparison, and the average.
::testing::AssertionResult same_run_steps(double first, double second) {
    const long double x = x87_from(first);
    const long double y = x87_from(second);
    const SoftExtended a = soft_from_double(first);
    const SoftExtended b = soft_from_double(second);
    const SoftExtended third = soft_divide(soft_from_int64(1), soft_from_int64(3));
    const long double average = x * (1.0L / 3);
    ::testing::AssertionResult same = same_bits(x, a);
    if (same) {
        same = same_bits(y, b);
    }
    if (same) {
        same = same_operations(a, b);
    }
    if (same) {
        same = same_bits(average, soft_multiply(a, third));
    }
    if (same) {
        same = same_bits(static_cast<double>(average), soft_to_double(soft_multiply(a, third)));
    }
    if (!same) {
        same << std::hexfloat << ", for the doubles " << first << " and " << second
             << std::defaultfloat;
    }
    return same;
}

// The time of a run from its counts and the frequency, step by step.
::testing::AssertionResult same_run_time(int64_t ticks, int64_t frequency) {
    const long double hardware_ticks = x87_from(ticks);
    const long double hardware_frequency = x87_from(frequency);
    const long double hardware_seconds = hardware_ticks / hardware_frequency;
    const long double hardware_ms = hardware_seconds * 1000;
    const SoftExtended software_ticks = soft_from_int64(ticks);
    const SoftExtended software_frequency = soft_from_int64(frequency);
    const SoftExtended software_seconds = soft_divide(software_ticks, software_frequency);
    const SoftExtended software_ms = soft_multiply(software_seconds, soft_from_int64(1000));
    ::testing::AssertionResult same = same_bits(hardware_ticks, software_ticks);
    if (same) {
        same = same_bits(hardware_frequency, software_frequency);
    }
    if (same) {
        same = same_bits(hardware_seconds, software_seconds);
    }
    if (same) {
        same = same_bits(hardware_ms, software_ms);
    }
    if (same) {
        same = same_bits(static_cast<double>(hardware_ms), soft_to_double(software_ms));
    }
    if (!same) {
        same << ", for " << ticks << " ticks at " << frequency;
    }
    return same;
}

// Random inputs: the same on every run (fixed seeds), kRandomCases of them per test.
constexpr int kRandomCases = 100000;

// Counts of every length from 0 to 64 bits, either sign.
int64_t random_count(std::mt19937_64& random) {
    const auto length = static_cast<unsigned>(random() % 65);
    const uint64_t magnitude = length == 0 ? 0 : random() >> (64 - length);
    return static_cast<int64_t>((random() & 1) != 0 ? 0 - magnitude : magnitude);
}

// Significands that make ties and carries likely: below a random position all zeros, all ones,
// or exactly one half of that position's unit.
uint64_t random_significand(std::mt19937_64& random) {
    const uint64_t bits = random() | kTopBit;
    const auto position = static_cast<unsigned>(random() % 64);
    const uint64_t below = position == 0 ? 0 : ~uint64_t{0} >> (64 - position);
    switch (random() % 4) {
        case 0:
            return bits & ~below;
        case 1:
            return bits | below;
        case 2:
            return position == 0 ? bits : (bits & ~below) | (uint64_t{1} << (position - 1));
        default:
            return bits;
    }
}

// A normal value whose rounding to double lands anywhere from far below the subnormal range to
// beyond the largest double.
SoftExtended random_normal(std::mt19937_64& random) {
    const auto top = static_cast<int32_t>(random() % 2200) - 1150;  // the value's binary exponent
    return normal((random() & 1) != 0, random_significand(random), top - 63);
}

// Mostly a normal value near `near` (the same exponent, or up to 140 binary places away, on
// either side), so that sums align, cancel and lose bits; sometimes a zero, infinity or NaN.
SoftExtended random_operand(std::mt19937_64& random, const SoftExtended& near) {
    const bool negative = (random() & 1) != 0;
    switch (random() % 16) {
        case 0:
            return {SoftExtendedKind::kZero, negative, 0, 0};
        case 1:
            return {SoftExtendedKind::kInfinity, negative, 0, 0};
        case 2:
            return soft_from_double(double_of_bits(random()));  // NaN most of the time here
        case 3: {
            // Within a few units of `near`'s significand: massive cancellation.
            const uint64_t offset = random() % 8;
            const uint64_t significand = std::max(near.significand - offset, kTopBit);
            return normal(negative, significand, near.exponent);
        }
        default: {
            const auto distance = static_cast<int32_t>(random() % 281) - 140;
            const int32_t nearby = (random() & 1) != 0 ? distance : distance / 32;
            return normal(negative, random_significand(random), near.exponent + nearby);
        }
    }
}

// A double of any bit pattern, or one near `near`, of either sign.
double random_double(std::mt19937_64& random, double near) {
    if (random() % 4 == 0) {
        return double_of_bits(random());
    }
    const auto near_field = static_cast<int64_t>((bits_of(near) >> 52) & 0x7ff);
    const int64_t field =
        std::clamp<int64_t>(near_field + static_cast<int64_t>(random() % 121) - 60, 0, 0x7fe);
    const uint64_t sign = random() & kTopBit;
    return double_of_bits(sign | static_cast<uint64_t>(field) << 52 |
                          (random_significand(random) & ((uint64_t{1} << 52) - 1)));
}

TEST(SoftExtendedAgainstX87, RunTimesOfRandomCounts) {
    std::mt19937_64 random(0x5eed0001);
    for (int i = 0; i < kRandomCases; ++i) {
        const int64_t ticks = random_count(random);
        const int64_t frequency = random_count(random);
        ASSERT_TRUE(same_run_time(ticks, frequency));
    }
}

TEST(SoftExtendedAgainstX87, OperationsOnRandomOperands) {
    std::mt19937_64 random(0x5eed0002);
    for (int i = 0; i < kRandomCases; ++i) {
        const SoftExtended a = random_normal(random);
        const SoftExtended b = random_operand(random, a);
        ASSERT_TRUE(same_operations(a, b));
        ASSERT_TRUE(same_operations(b, a));
    }
}

// Significands with few bits set or few clear, which put results exactly on or next to a tie, at
// the alignment distances where a sum's lost bits start and end, and at two scales: around 1, and
// where results round into double's subnormal range. Every pair in both orders, either sign.
TEST(SoftExtendedAgainstX87, OperationsOnStructuredOperands) {
    std::vector<uint64_t> significands = {kTopBit, 0xAAAAAAAAAAAAAAAB, 0xFFFFFFFFFFFFF800,
                                          0xFFFFFFFFFFFFFC00, 0x8000000000000C00};
    for (const unsigned k : {0u, 1u, 2u, 3u, 10u, 11u, 12u, 61u, 62u}) {
        significands.push_back(kTopBit | uint64_t{1} << k);
        significands.push_back(kTopBit | kTopBit >> 1 | uint64_t{1} << k);
        significands.push_back(~uint64_t{0} << k);
        significands.push_back(~uint64_t{0} ^ uint64_t{1} << k);
    }
    const int32_t distances[] = {0,  1,  2,  3,  31,  32,  33,  61,  62,  63,
                                 64, 65, 66, 67, 125, 126, 127, 128, 129, 130};
    for (const int32_t scale : {-63, -1100}) {
        for (const uint64_t first : significands) {
            for (const uint64_t second : significands) {
                for (const int32_t distance : distances) {
                    for (const bool opposite : {false, true}) {
                        const SoftExtended a = normal(false, first, scale);
                        const SoftExtended b = normal(opposite, second, scale - distance);
                        ASSERT_TRUE(same_operations(a, b));
                        ASSERT_TRUE(same_operations(b, a));
                    }
                }
            }
        }
    }
}

TEST(SoftExtendedAgainstX87, RoundingOfRandomValuesToDouble) {
    std::mt19937_64 random(0x5eed0003);
    for (int i = 0; i < kRandomCases; ++i) {
        const SoftExtended value = random_normal(random);
        ASSERT_TRUE(same_bits(static_cast<double>(as_long_double(value)), soft_to_double(value)))
            << x87_bits(value);
    }
}

TEST(SoftExtendedAgainstX87, RunStepsOnRandomDoubles) {
    std::mt19937_64 random(0x5eed0004);
    for (int i = 0; i < kRandomCases; ++i) {
        const double first = double_of_bits(random());
        const double second = random_double(random, first);
        ASSERT_TRUE(same_run_steps(first, second));
    }
}

// Counts and frequencies of the run's tests and their extremes, every count with every frequency
// (zero and negative ones included).
TEST(SoftExtendedAgainstX87, RunTimesOfEdgeCounts) {
    const int64_t counts[] = {0,
                              1,
                              -1,
                              2,
                              3,
                              77,
                              444,
                              1000,
                              3062,
                              1234661,
                              1000000,
                              3579545,
                              10000000,
                              123456789,
                              1000000000,
                              15001231967,
                              int64_t{1} << 32,
                              -(int64_t{1} << 32),
                              (int64_t{1} << 53) - 1,
                              (int64_t{1} << 53) + 1,
                              8691833820504529,
                              -16355477447835042,
                              288230376151711763,
                              INT64_MAX - 999,
                              INT64_MAX,
                              INT64_MIN + 1,
                              INT64_MIN};
    for (const int64_t ticks : counts) {
        for (const int64_t frequency : counts) {
            ASSERT_TRUE(same_run_time(ticks, frequency));
        }
    }
}

// Totals and times of the run's tests (the double-rounding cases of the time, the totals, the
// early stop and the averages), numbers of the print tests, and the extremes of double, every
// one with every other.
TEST(SoftExtendedAgainstX87, RunStepsOnEdgeDoubles) {
    const double doubles[] = {0.0,
                              -0.0,
                              1.0,
                              -1.0,
                              3.0,
                              1.5,
                              0.25,
                              15000.0,
                              15000.5,
                              0.5,
                              0x1.ffffffffffcp-2,
                              0x1.0000000000001p+12,
                              0x1.fffffffffffffp-42,
                              0x1p+12,
                              0x1.0000000000001p-41,
                              0x1.03096dee40946p+33,
                              0x1.4d55555555555p+8,
                              0x1.3c2fe82517e77p+0,
                              0x1.d4c9e17f4128cp+13,
                              155973252.75300825,
                              464664084.61830735,
                              0.0078125,
                              1.0078125,
                              9.9999995,
                              1.0 / 3,
                              100.0 / 3,
                              1234.5678901234567,
                              999999.9999995,
                              1e23,
                              0x1p70,
                              0x1.fffffffffffffp-1,
                              DBL_MIN,
                              0x1p-1023,
                              -0x1.fffffffffffffp-1023,
                              0x1p-1074,
                              DBL_MAX,
                              -DBL_MAX,
                              kInfinity,
                              -kInfinity,
                              double_of_bits(kIndefinite),
                              double_of_bits(kQuietNaNPayload1),
                              double_of_bits(kQuietNaNPayload1Negative),
                              double_of_bits(kQuietNaNPayload2Negative),
                              double_of_bits(kSignallingNaN)};
    for (const double first : doubles) {
        for (const double second : doubles) {
            ASSERT_TRUE(same_run_steps(first, second));
        }
    }
    EXPECT_TRUE(same_bits(1.0L / 3, soft_divide(soft_from_int64(1), soft_from_int64(3))));
}

}  // namespace

#endif  // LDBL_MANT_DIG == 64
