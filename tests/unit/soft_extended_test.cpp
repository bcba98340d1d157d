// The software 64-bit-significand arithmetic (soft_extended.h), with fixed expected values: they
// carry its tests on every target. Where long double is the x87 extended format, the hardware is
// the reference for many more operands too (soft_extended_x87_test.cpp).
#include "soft_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

#include "extended_values.h"

namespace {

using namespace extended_values;

// Whether x is the normal number (-1)^negative * significand * 2^exponent, field by field.
::testing::AssertionResult is_normal(const SoftExtended& x, bool negative, uint64_t significand,
                                     int32_t exponent) {
    if (x.kind != SoftExtendedKind::kNormal || x.negative != negative ||
        x.significand != significand || x.exponent != exponent) {
        return ::testing::AssertionFailure()
               << std::hex << "got kind " << static_cast<int>(x.kind) << ", negative " << x.negative
               << ", significand " << x.significand << std::dec << ", exponent " << x.exponent
               << "; expected negative " << negative << ", significand " << std::hex << significand
               << std::dec << ", exponent " << exponent;
    }
    return ::testing::AssertionSuccess();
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
        EXPECT_TRUE(is_normal(soft_from_int64(c.value), c.negative, c.significand, c.exponent))
            << c.value;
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
        EXPECT_TRUE(is_normal(soft_from_double(c.value), c.negative, c.significand, c.exponent))
            << c.value;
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

}  // namespace
