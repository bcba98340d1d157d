// The software 64-bit-significand arithmetic (soft_extended.h). Tables with fixed expected values
// run on every target; where long double is the x87 extended format, the hardware is also the
// reference for many seeded random operands and for edge operands, compared bit for bit at every
// step.
#include "soft_extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;

uint64_t bits_of(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double double_of_bits(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

SoftExtended normal(bool negative, uint64_t significand, int32_t exponent) {
    return {SoftExtendedKind::kNormal, negative, exponent, significand};
}

TEST(SoftExtended, ConvertsIntegersExactly) {
    const struct {
        int64_t value;
        bool negative;
        uint64_t significand;
        int32_t exponent;
    } cases[] = {
        {1, false, kTopBit, -63},
        {-1, true, kTopBit, -63},
        {3, false, 0xC000000000000000, -62},
        {1000, false, 0xFA00000000000000, -54},
        {INT64_MAX, false, 0xFFFFFFFFFFFFFFFE, -1},
        {INT64_MIN, true, kTopBit, 0},
        {INT64_MIN + 1, true, 0xFFFFFFFFFFFFFFFE, -1},
        {(int64_t{1} << 53) + 1, false, 0x8000000000000400, -10},
    };
    for (const auto& c : cases) {
        const SoftExtended x = soft_from_int64(c.value);
        EXPECT_EQ(x.kind, SoftExtendedKind::kNormal) << c.value;
        EXPECT_EQ(x.negative, c.negative) << c.value;
        EXPECT_EQ(x.significand, c.significand) << c.value;
        EXPECT_EQ(x.exponent, c.exponent) << c.value;
    }
    const SoftExtended zero = soft_from_int64(0);
    EXPECT_EQ(zero.kind, SoftExtendedKind::kZero);
    EXPECT_FALSE(zero.negative);
}

TEST(SoftExtended, ConvertsDoublesExactly) {
    const struct {
        double value;
        bool negative;
        uint64_t significand;
        int32_t exponent;
    } cases[] = {
        {1.0, false, kTopBit, -63},
        {-0.75, true, 0xC000000000000000, -64},
        {DBL_MAX, false, 0xFFFFFFFFFFFFF800, 960},
        {DBL_MIN, false, kTopBit, -1085},
        {0x0.fffffffffffffp-1022, false, 0xFFFFFFFFFFFFF000, -1086},  // the largest subnormal
        {-0x1.8p-1073, true, 0xC000000000000000, -1136},
        {0x1p-1074, false, kTopBit, -1137},
    };
    for (const auto& c : cases) {
        const SoftExtended x = soft_from_double(c.value);
        EXPECT_EQ(x.kind, SoftExtendedKind::kNormal) << c.value;
        EXPECT_EQ(x.negative, c.negative) << c.value;
        EXPECT_EQ(x.significand, c.significand) << c.value;
        EXPECT_EQ(x.exponent, c.exponent) << c.value;
    }
}

TEST(SoftExtended, OneThirdRoundsUpInTheLastBit) {
    const SoftExtended third = soft_divide(soft_from_int64(1), soft_from_int64(3));
    EXPECT_EQ(third.significand, 0xAAAAAAAAAAAAAAAB);
    EXPECT_EQ(third.exponent, -65);
    EXPECT_FALSE(third.negative);
}

enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

SoftExtended apply(Operation operation, SoftExtended a, SoftExtended b) {
    switch (operation) {
        case Operation::kAdd:
            return soft_add(a, b);
        case Operation::kSubtract:
            return soft_subtract(a, b);
        case Operation::kMultiply:
            return soft_multiply(a, b);
        case Operation::kDivide:
            return soft_divide(a, b);
    }
    return a;
}

// Results whose rounding to 64 bits turns on the last of their bits: in the low word of a product,
// beyond the 64 bits of a sum, in the bits an aligned operand loses, in a long division whose
// remainder outgrows 64 bits when doubled.
TEST(SoftExtended, RoundsResultsToSixtyFourBits) {
    const struct {
        const char* what;
        Operation operation;
        SoftExtended a, b;
        SoftExtended expected;
    } cases[] = {
        {"product just above a tie, decided by its lowest bit", Operation::kMultiply,
         normal(false, 0xFFFFFFFFFFFFFFFD, -64), normal(false, 0xD555555555555555, -64),
         normal(false, 0xD555555555555553, -64)},
        {"sum on a tie, up into the next exponent (2^64 - 1/2)", Operation::kAdd,
         normal(false, ~uint64_t{0}, 0), normal(false, kTopBit, -64), normal(false, kTopBit, 1)},
        {"difference just below a tie (2^63 + 5 - 1.5 - 2^-63)", Operation::kAdd,
         normal(false, kTopBit + 5, 0), normal(true, 0xC000000000000001, -63),
         normal(false, kTopBit + 3, 0)},
        {"difference just below a tie, the lost bit in the upper word (2^63 - 1/4 - 2^-63)",
         Operation::kSubtract, normal(false, kTopBit, 0), normal(false, kTopBit + 4, -65),
         normal(false, ~uint64_t{0}, -1)},
        {"quotient by 2^64 - 1: 1/2 + 2^-65 + ...", Operation::kDivide, normal(false, kTopBit, 0),
         normal(false, ~uint64_t{0}, 0), normal(false, kTopBit + 1, -64)},
    };
    for (const auto& c : cases) {
        const SoftExtended result = apply(c.operation, c.a, c.b);
        EXPECT_EQ(result.kind, SoftExtendedKind::kNormal) << c.what;
        EXPECT_EQ(result.negative, c.expected.negative) << c.what;
        EXPECT_EQ(result.significand, c.expected.significand) << std::hex << c.what;
        EXPECT_EQ(result.exponent, c.expected.exponent) << c.what;
    }
}

// Around ties and carries at 53 bits, at the top of the double range, and through the subnormal
// range, where the rounding position moves with the exponent.
TEST(SoftExtended, RoundsToDoubleNearestTiesToEven) {
    const struct {
        SoftExtended value;
        double expected;
    } cases[] = {
        {normal(false, 0x8000000000000400, -63), 1.0},                  // tie, down to even
        {normal(false, 0x8000000000000C00, -63), 0x1.0000000000002p0},  // tie, up to even
        {normal(false, 0x8000000000000401, -63), 0x1.0000000000001p0},
        {normal(false, 0x80000000000003FF, -63), 1.0},
        {normal(true, 0x8000000000000C00, -63), -0x1.0000000000002p0},
        {normal(false, 0xFFFFFFFFFFFFFC00, -63), 2.0},  // carries into the next exponent
        {normal(false, 0xFFFFFFFFFFFFF800, 960), DBL_MAX},
        {normal(false, 0xFFFFFFFFFFFFFBFF, 960), DBL_MAX},
        {normal(false, 0xFFFFFFFFFFFFFC00, 960), std::numeric_limits<double>::infinity()},
        {normal(true, kTopBit, 961), -std::numeric_limits<double>::infinity()},
        {normal(false, kTopBit, -1085), DBL_MIN},
        {normal(false, 0xFFFFFFFFFFFFFFFF, -1086), DBL_MIN},    // a subnormal rounding up to it
        {normal(false, 0xFFFFFFFFFFFFF000, -1087), 0x1p-1023},  // subnormal tie, up to even
        {normal(false, 0x8000000000000400, -1086), 0x1p-1023},  // below the round bit here
        {normal(false, kTopBit, -1137), 0x1p-1074},
        {normal(false, 0xC000000000000000, -1137), 0x1p-1073},  // tie, up to even
        {normal(false, 0xA000000000000000, -1136), 0x1p-1073},  // tie, down to even
        {normal(false, kTopBit, -1138), 0.0},                   // half the smallest: even is 0
        {normal(false, kTopBit | 1, -1138), 0x1p-1074},
        {normal(false, 0xFFFFFFFFFFFFFFFF, -1139), 0.0},
        {normal(true, kTopBit, -1200), -0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits_of(soft_to_double(c.value)), bits_of(c.expected))
            << std::hex << c.value.significand << " * 2^" << std::dec << c.value.exponent;
    }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr uint64_t kIndefinite = 0xFFF8000000000000;  // the x87 answer to an invalid operation
constexpr uint64_t kQuietNaNPayload1 = 0x7FF8000000000001;
constexpr uint64_t kQuietNaNPayload2Negative = 0xFFF8000000000002;
constexpr uint64_t kQuietNaNPayload1Negative = 0xFFF8000000000001;
constexpr uint64_t kSignallingNaN = 0x7FF0000000000001;

// Zeros, infinities, NaNs, and a zero frequency, as the x87 unit with masked exceptions treats
// them.
TEST(SoftExtended, SpecialValuesAsTheX87UnitGivesThem) {
    const double nan1 = double_of_bits(kQuietNaNPayload1);
    const double nan1_negative = double_of_bits(kQuietNaNPayload1Negative);
    const double nan2_negative = double_of_bits(kQuietNaNPayload2Negative);
    const struct {
        Operation operation;
        double a, b;
        uint64_t expected;
    } cases[] = {
        {Operation::kDivide, 1.0, 0.0, bits_of(kInfinity)},
        {Operation::kDivide, -1.0, 0.0, bits_of(-kInfinity)},
        {Operation::kDivide, 1.0, -0.0, bits_of(-kInfinity)},
        {Operation::kDivide, 0.0, 0.0, kIndefinite},
        {Operation::kDivide, kInfinity, kInfinity, kIndefinite},
        {Operation::kDivide, kInfinity, 0.0, bits_of(kInfinity)},
        {Operation::kDivide, 1.0, -kInfinity, bits_of(-0.0)},
        {Operation::kDivide, -0.0, 5.0, bits_of(-0.0)},
        {Operation::kAdd, kInfinity, -kInfinity, kIndefinite},
        {Operation::kAdd, kInfinity, 1.0, bits_of(kInfinity)},
        {Operation::kSubtract, kInfinity, kInfinity, kIndefinite},
        {Operation::kSubtract, 1.0, kInfinity, bits_of(-kInfinity)},
        {Operation::kAdd, -0.0, -0.0, bits_of(-0.0)},
        {Operation::kAdd, -0.0, 0.0, bits_of(0.0)},
        {Operation::kSubtract, -0.0, 0.0, bits_of(-0.0)},
        {Operation::kSubtract, 5.0, 5.0, bits_of(0.0)},
        {Operation::kAdd, -5.0, 5.0, bits_of(0.0)},
        {Operation::kMultiply, 0.0, kInfinity, kIndefinite},
        {Operation::kMultiply, -0.0, 3.0, bits_of(-0.0)},
        {Operation::kMultiply, kInfinity, -2.0, bits_of(-kInfinity)},
        // Of two NaNs the larger significand wins, the positive one when they are equal; a NaN
        // operand passes unchanged, not negated by a subtraction.
        {Operation::kAdd, nan1, nan2_negative, kQuietNaNPayload2Negative},
        {Operation::kMultiply, nan2_negative, nan1, kQuietNaNPayload2Negative},
        {Operation::kAdd, nan1_negative, nan1, kQuietNaNPayload1},
        {Operation::kSubtract, nan1, nan1_negative, kQuietNaNPayload1},
        {Operation::kSubtract, 5.0, nan1_negative, kQuietNaNPayload1Negative},
        {Operation::kDivide, nan1, 0.0, kQuietNaNPayload1},
        {Operation::kAdd, double_of_bits(kSignallingNaN), 1.0, 0x7FF8000000000001},
    };
    for (const auto& c : cases) {
        const SoftExtended result =
            apply(c.operation, soft_from_double(c.a), soft_from_double(c.b));
        EXPECT_EQ(bits_of(soft_to_double(result)), c.expected)
            << "operation " << static_cast<int>(c.operation) << " on " << c.a << ", " << c.b;
    }
}

TEST(SoftExtended, ComparesNaNsAndZerosAsUnordered) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double a, b;
        bool greater;
    } cases[] = {
        {nan, 1.0, false},
        {1.0, nan, false},
        {nan, nan, false},
        {0.0, -0.0, false},
        {-0.0, 0.0, false},
        {kInfinity, DBL_MAX, true},
        {-DBL_MAX, -kInfinity, true},
        {-kInfinity, -DBL_MAX, false},
        {-1.0, -2.0, true},
        {-2.0, -1.0, false},
        {1.0, -1.0, true},
        {-1.0, 0.0, false},
        {0.0, -1.0, true},
        {0x1p-1074, 0.0, true},
        {0x1.0000000000001p0, 1.0, true},
        {1.0, 1.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(soft_greater(soft_from_double(c.a), soft_from_double(c.b)), c.greater)
            << c.a << " > " << c.b;
    }
    const SoftExtended one = soft_from_int64(1);
    const SoftExtended one_and_last_bit = soft_add(one, soft_from_double(0x1p-63));
    EXPECT_TRUE(soft_greater(one_and_last_bit, one));
    EXPECT_FALSE(soft_greater(one, one_and_last_bit));
}

#if LDBL_MANT_DIG == 64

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

#endif  // LDBL_MANT_DIG == 64

}  // namespace
