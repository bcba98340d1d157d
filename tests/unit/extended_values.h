// Bit patterns and values shared by the tests of the software extended arithmetic.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "soft_extended.h"

namespace extended_values {

inline constexpr uint64_t kTopBit = uint64_t{1} << 63;

inline uint64_t bits_of(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double double_of_bits(uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// significand * 2^exponent; the significand's top bit must be set.
inline SoftExtended normal(bool negative, uint64_t significand, int32_t exponent) {
    return {SoftExtendedKind::kNormal, negative, exponent, significand};
}

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr uint64_t kIndefinite =
    0xFFF8000000000000;  // the x87 answer to an invalid operation
inline constexpr uint64_t kQuietNaNPayload1 = 0x7FF8000000000001;
inline constexpr uint64_t kQuietNaNPayload2Negative = 0xFFF8000000000002;
inline constexpr uint64_t kQuietNaNPayload1Negative = 0xFFF8000000000001;
inline constexpr uint64_t kSignallingNaN = 0x7FF0000000000001;

}  // namespace extended_values
