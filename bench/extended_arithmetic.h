// The arithmetic of run times, totals, their difference and the averages: binary floating point
// with a 64-bit significand, rounding to nearest, ties to even, rounded to double only where a
// result is stored or printed. One interface for every target: where long double has that
// format (the x87 extended format of x86) it is long double, worked out by the hardware; elsewhere
// (IEEE quadruple precision on AArch64 Linux, or a long double that is double, as on 32-bit Arm)
// it is the exact software form of soft_extended.h, which gives the same bits. Defining
// SORTBENCH_SOFT_EXTENDED (CMake option of that name) selects the software form on x86 too, so that
// the tests of the run can be run with it there.
#pragma once

#include <cfloat>
#include <cstdint>

#include "soft_extended.h"

#if LDBL_MANT_DIG == 64 && !defined(SORTBENCH_SOFT_EXTENDED)

using Extended = long double;

inline Extended extended_from_int64(int64_t value) {
    return static_cast<long double>(value);
}
inline Extended extended_from_double(double value) {
    return value;
}
inline Extended extended_add(Extended a, Extended b) {
    return a + b;
}
inline Extended extended_subtract(Extended a, Extended b) {
    return a - b;
}
inline Extended extended_multiply(Extended a, Extended b) {
    return a * b;
}
inline Extended extended_divide(Extended dividend, Extended divisor) {
    return dividend / divisor;
}
inline bool extended_greater(Extended a, Extended b) {
    return a > b;
}
inline double extended_to_double(Extended value) {
    return static_cast<double>(value);
}

#else

using Extended = SoftExtended;

inline Extended extended_from_int64(int64_t value) {
    return soft_from_int64(value);
}
inline Extended extended_from_double(double value) {
    return soft_from_double(value);
}
inline Extended extended_add(Extended a, Extended b) {
    return soft_add(a, b);
}
inline Extended extended_subtract(Extended a, Extended b) {
    return soft_subtract(a, b);
}
inline Extended extended_multiply(Extended a, Extended b) {
    return soft_multiply(a, b);
}
inline Extended extended_divide(Extended dividend, Extended divisor) {
    return soft_divide(dividend, divisor);
}
inline bool extended_greater(Extended a, Extended b) {
    return soft_greater(a, b);
}
inline double extended_to_double(Extended value) {
    return soft_to_double(value);
}

#endif

// One third rounded to the 64-bit significand: 0xAAAAAAAAAAAAAAAB * 2^-65, slightly above one
// third (by about 9.0e-21).
inline Extended extended_one_third() {
    return extended_divide(extended_from_int64(1), extended_from_int64(3));
}
