// Binary floating point with a 64-bit significand, worked out exactly in integers: the results
// are bit for bit those of the x87 extended format with rounding to nearest, ties to even (its
// default mode), for the few operations the run needs. It stands in for long double where that
// type has another format (IEEE quadruple precision on AArch64 Linux, double elsewhere), so that
// every target prints the same digits for the same counter readings.
//
// Special values follow the x87 unit with its exceptions masked: x / 0 is an infinity, 0 / 0 and
// inf - inf are the "indefinite" NaN (negative, significand C000000000000000 hexadecimal), an
// operation on NaNs gives the one with the larger significand (the positive one when they are
// equal), x - x is +0. Every NaN held is quiet.
//
// The exponent is a 32-bit integer, far wider than the x87's 15 bits: a result never overflows or
// underflows at this precision, which is what the x87 does for every value a run can produce
// (counts and frequencies of at most 2^63, doubles, and a few products and quotients of them).
// Only the rounding to double has a limited range, with subnormal results and overflow to
// infinity as the x87 store to double gives them.
#pragma once

#include <cstdint>

enum class SoftExtendedKind : uint8_t { kZero, kNormal, kInfinity, kNaN };

struct SoftExtended {
    SoftExtendedKind kind;
    bool negative;
    // kNormal: the value is significand * 2^exponent, with the significand's top bit set.
    int32_t exponent;
    // kNormal: as above; kNaN: the x87 significand bits (integer bit, quiet bit, then the
    // payload); kZero and kInfinity: 0.
    uint64_t significand;
};

// Exact: every 64-bit integer fits in the significand.
SoftExtended soft_from_int64(int64_t value);

// Exact. A signalling NaN becomes quiet, as when the x87 unit loads it.
SoftExtended soft_from_double(double value);

// Each of these is the exact result rounded to 64 significant bits, nearest, ties to even.
SoftExtended soft_add(SoftExtended a, SoftExtended b);
SoftExtended soft_subtract(SoftExtended a, SoftExtended b);
SoftExtended soft_multiply(SoftExtended a, SoftExtended b);
SoftExtended soft_divide(SoftExtended dividend, SoftExtended divisor);

// a > b; false when either is a NaN, and +0 and -0 are equal.
bool soft_greater(SoftExtended a, SoftExtended b);

// Rounded to double, nearest, ties to even: subnormal where the value lies below the smallest
// normal double, infinite beyond the largest.
double soft_to_double(SoftExtended value);
