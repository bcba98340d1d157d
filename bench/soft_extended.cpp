#include "soft_extended.h"

#include <cstring>

namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;
constexpr uint64_t kQuietBit = uint64_t{1} << 62;
constexpr uint64_t kSignBitOfDouble = uint64_t{1} << 63;
constexpr uint64_t kFractionMaskOfDouble = (uint64_t{1} << 52) - 1;
constexpr uint64_t kExponentFieldOfDouble = uint64_t{0x7ff} << 52;

SoftExtended zero(bool negative) {
    return {SoftExtendedKind::kZero, negative, 0, 0};
}

SoftExtended infinity(bool negative) {
    return {SoftExtendedKind::kInfinity, negative, 0, 0};
}

// The x87 unit's answer to an invalid operation (0 / 0, inf - inf, 0 * inf, inf / inf).
SoftExtended indefinite() {
    return {SoftExtendedKind::kNaN, true, 0, kTopBit | kQuietBit};
}

bool is_nan(const SoftExtended& x) {
    return x.kind == SoftExtendedKind::kNaN;
}

// The result of an operation with at least one NaN operand, as the x87 unit picks it.
SoftExtended nan_operand(const SoftExtended& a, const SoftExtended& b) {
    if (!is_nan(b)) {
        return a;
    }
    if (!is_nan(a) || b.significand > a.significand) {
        return b;
    }
    if (a.significand > b.significand) {
        return a;
    }
    SoftExtended equal = a;
    equal.negative = a.negative && b.negative;
    return equal;
}

// 64 for 0.
int leading_zeros(uint64_t x) {
    return x == 0 ? 64 : __builtin_clzll(x);
}

// An unsigned 128-bit integer.
struct Wide {
    uint64_t high;
    uint64_t low;
};

Wide shift_left(Wide w, int bits) {
    if (bits == 0) {
        return w;
    }
    if (bits >= 64) {
        return {w.low << (bits - 64), 0};
    }
    return {(w.high << bits) | (w.low >> (64 - bits)), w.low << bits};
}

// w >> bits; `lost` is set when a nonzero bit falls off.
Wide shift_right(Wide w, int bits, bool& lost) {
    if (bits == 0) {
        lost = false;
        return w;
    }
    if (bits >= 128) {
        lost = (w.high | w.low) != 0;
        return {0, 0};
    }
    if (bits >= 64) {
        const int within_high = bits - 64;
        lost = w.low != 0 || (within_high > 0 && (w.high << (64 - within_high)) != 0);
        return {0, w.high >> within_high};
    }
    lost = (w.low << (64 - bits)) != 0;
    return {w.high >> bits, (w.low >> bits) | (w.high << (64 - bits))};
}

Wide add(Wide a, Wide b) {
    const uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

Wide subtract(Wide a, Wide b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

Wide multiply(uint64_t a, uint64_t b) {
    const uint64_t a_low = a & 0xffffffffu;
    const uint64_t a_high = a >> 32;
    const uint64_t b_low = b & 0xffffffffu;
    const uint64_t b_high = b >> 32;
    const uint64_t low_low = a_low * b_low;
    const uint64_t high_low = a_high * b_low;
    const uint64_t low_high = a_low * b_high;
    const uint64_t high_high = a_high * b_high;
    // The middle sum holds at most three 32-bit halves and fits in 64 bits.
    const uint64_t middle = (low_low >> 32) + (high_low & 0xffffffffu) + (low_high & 0xffffffffu);
    return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
            (middle << 32) | (low_low & 0xffffffffu)};
}

// The exact value (w + f) * 2^exponent, with 0 <= f < 1 and f > 0 exactly when `inexact`,
// rounded to 64 significant bits, nearest, ties to even. The fraction f is lost in
// the normalising shift, which is harmless: callers pass `inexact` only when w is at least 2^64,
// so the shift is under 64 bits and f, shifted with w, stays below the rounding position.
SoftExtended round_to_extended(bool negative, Wide w, int32_t exponent, bool inexact) {
    if (w.high == 0 && w.low == 0) {
        return zero(negative);  // only through a fault in a caller: a wrong result, not a hang
    }
    const int shift = w.high != 0 ? leading_zeros(w.high) : 64 + leading_zeros(w.low);
    w = shift_left(w, shift);
    uint64_t significand = w.high;
    int32_t result_exponent = exponent - shift + 64;
    const bool round_bit = (w.low & kTopBit) != 0;
    const bool below_round_bit = (w.low << 1) != 0 || inexact;
    if (round_bit && (below_round_bit || (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) {
            significand = kTopBit;
            ++result_exponent;
        }
    }
    return {SoftExtendedKind::kNormal, negative, result_exponent, significand};
}

// -1, 0 or 1 as |a| is below, equal to or above |b|; neither is a NaN.
int compare_magnitudes(const SoftExtended& a, const SoftExtended& b) {
    if (a.kind != b.kind) {
        return static_cast<int>(a.kind) < static_cast<int>(b.kind) ? -1 : 1;
    }
    if (a.kind != SoftExtendedKind::kNormal) {
        return 0;
    }
    if (a.exponent != b.exponent) {
        return a.exponent < b.exponent ? -1 : 1;
    }
    if (a.significand != b.significand) {
        return a.significand < b.significand ? -1 : 1;
    }
    return 0;
}

// a + b for two normal numbers.
SoftExtended add_normals(const SoftExtended& a, const SoftExtended& b) {
    const int order = compare_magnitudes(a, b);
    if (a.negative != b.negative && order == 0) {
        return zero(false);
    }
    const SoftExtended& larger = order >= 0 ? a : b;
    const SoftExtended& smaller = order >= 0 ? b : a;
    // Both significands start at bit 125 of the 128, so that the sum cannot carry out.
    const Wide larger_wide = {larger.significand >> 2, larger.significand << 62};
    const int64_t distance = static_cast<int64_t>(larger.exponent) - smaller.exponent;
    bool inexact = false;
    const Wide smaller_wide =
        shift_right({smaller.significand >> 2, smaller.significand << 62},
                    distance > 128 ? 128 : static_cast<int>(distance), inexact);
    const int32_t exponent = larger.exponent - 62;
    if (a.negative == b.negative) {
        return round_to_extended(larger.negative, add(larger_wide, smaller_wide), exponent,
                                 inexact);
    }
    // With bits lost, the true difference lies between this one and the next lower integer:
    // one less, with the fraction still inexact.
    Wide difference = subtract(larger_wide, smaller_wide);
    if (inexact) {
        difference = subtract(difference, {0, 1});
    }
    return round_to_extended(larger.negative, difference, exponent, inexact);
}

}  // namespace

SoftExtended soft_from_int64(int64_t value) {
    if (value == 0) {
        return zero(false);
    }
    // Unsigned negation gives the magnitude of INT64_MIN too.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const int shift = leading_zeros(magnitude);
    return {SoftExtendedKind::kNormal, value < 0, -shift, magnitude << shift};
}

SoftExtended soft_from_double(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits & kSignBitOfDouble) != 0;
    const uint64_t fraction = bits & kFractionMaskOfDouble;
    const auto biased_exponent = static_cast<int32_t>((bits & kExponentFieldOfDouble) >> 52);
    if (biased_exponent == 0x7ff) {
        if (fraction == 0) {
            return infinity(negative);
        }
        return {SoftExtendedKind::kNaN, negative, 0, kTopBit | kQuietBit | (fraction << 11)};
    }
    if (biased_exponent == 0) {
        if (fraction == 0) {
            return zero(negative);
        }
        // Subnormal: fraction * 2^-1074.
        const int shift = leading_zeros(fraction);
        return {SoftExtendedKind::kNormal, negative, -1074 - shift, fraction << shift};
    }
    // (2^52 + fraction) * 2^(biased_exponent - 1075), its significand moved up by 11 bits.
    return {SoftExtendedKind::kNormal, negative, biased_exponent - 1086,
            ((uint64_t{1} << 52) | fraction) << 11};
}

SoftExtended soft_add(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) {
        return nan_operand(a, b);
    }
    if (a.kind == SoftExtendedKind::kInfinity) {
        const bool opposite_infinities =
            b.kind == SoftExtendedKind::kInfinity && a.negative != b.negative;
        return opposite_infinities ? indefinite() : a;
    }
    if (b.kind == SoftExtendedKind::kInfinity) {
        return b;
    }
    if (a.kind == SoftExtendedKind::kZero) {
        // +0 + -0 is +0 when rounding to nearest.
        return b.kind == SoftExtendedKind::kZero ? zero(a.negative && b.negative) : b;
    }
    if (b.kind == SoftExtendedKind::kZero) {
        return a;
    }
    return add_normals(a, b);
}

SoftExtended soft_subtract(SoftExtended a, SoftExtended b) {
    // A NaN operand is passed on as it is, sign included, so it is not negated below.
    if (is_nan(a) || is_nan(b)) {
        return nan_operand(a, b);
    }
    b.negative = !b.negative;
    return soft_add(a, b);
}

SoftExtended soft_multiply(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) {
        return nan_operand(a, b);
    }
    const bool negative = a.negative != b.negative;
    if (a.kind == SoftExtendedKind::kInfinity || b.kind == SoftExtendedKind::kInfinity) {
        const bool times_zero =
            a.kind == SoftExtendedKind::kZero || b.kind == SoftExtendedKind::kZero;
        return times_zero ? indefinite() : infinity(negative);
    }
    if (a.kind == SoftExtendedKind::kZero || b.kind == SoftExtendedKind::kZero) {
        return zero(negative);
    }
    return round_to_extended(negative, multiply(a.significand, b.significand),
                             a.exponent + b.exponent, false);
}

SoftExtended soft_divide(SoftExtended dividend, SoftExtended divisor) {
    if (is_nan(dividend) || is_nan(divisor)) {
        return nan_operand(dividend, divisor);
    }
    const bool negative = dividend.negative != divisor.negative;
    if (dividend.kind == divisor.kind && dividend.kind != SoftExtendedKind::kNormal) {
        return indefinite();  // 0 / 0 or inf / inf
    }
    if (dividend.kind == SoftExtendedKind::kInfinity || divisor.kind == SoftExtendedKind::kZero) {
        return infinity(negative);
    }
    if (dividend.kind == SoftExtendedKind::kZero || divisor.kind == SoftExtendedKind::kInfinity) {
        return zero(negative);
    }
    // Long division, one bit at a time: quotient = floor(n * 2^65 / d) for the two significands,
    // which lies in (2^64, 2^66): the 64 bits of the result, the round bit and perhaps one more,
    // and whether a remainder is left.
    const uint64_t d = divisor.significand;
    uint64_t remainder = dividend.significand;
    Wide quotient = {0, 0};
    for (int bit = 0; bit < 66; ++bit) {
        bool next_bit = false;
        if (bit == 0) {
            next_bit = remainder >= d;
        } else {
            // Doubling may carry out of 64 bits; then the remainder exceeds d for certain, and
            // the subtraction below wraps back to the right value.
            const bool carry = (remainder & kTopBit) != 0;
            remainder <<= 1;
            next_bit = carry || remainder >= d;
        }
        if (next_bit) {
            remainder -= d;
        }
        quotient = shift_left(quotient, 1);
        quotient.low |= next_bit ? uint64_t{1} : uint64_t{0};
    }
    return round_to_extended(negative, quotient, dividend.exponent - divisor.exponent - 65,
                             remainder != 0);
}

bool soft_greater(SoftExtended a, SoftExtended b) {
    if (is_nan(a) || is_nan(b)) {
        return false;
    }
    const auto sign_of = [](const SoftExtended& x) {
        if (x.kind == SoftExtendedKind::kZero) {
            return 0;
        }
        return x.negative ? -1 : 1;
    };
    const int sign_a = sign_of(a);
    const int sign_b = sign_of(b);
    if (sign_a != sign_b) {
        return sign_a > sign_b;
    }
    const int order = compare_magnitudes(a, b);
    return sign_a > 0 ? order > 0 : order < 0;
}

double soft_to_double(SoftExtended value) {
    uint64_t bits = value.negative ? kSignBitOfDouble : 0;
    switch (value.kind) {
        case SoftExtendedKind::kZero:
            break;
        case SoftExtendedKind::kInfinity:
            bits |= kExponentFieldOfDouble;
            break;
        case SoftExtendedKind::kNaN:
            // The payload's top 51 bits, as the x87 store keeps them.
            bits |= kExponentFieldOfDouble | ((value.significand >> 11) & kFractionMaskOfDouble);
            break;
        case SoftExtendedKind::kNormal: {
            // The value lies in [2^top, 2^(top+1)).
            const int64_t top = static_cast<int64_t>(value.exponent) + 63;
            if (top > 1023) {
                bits |= kExponentFieldOfDouble;
                break;
            }
            // Keep the significand's bits from 2^max(top-52, -1074) up; `kept` is then the
            // double's significand, or its subnormal fraction.
            const int64_t dropped =
                top >= -1022 ? 11 : -(static_cast<int64_t>(value.exponent) + 1074);
            uint64_t kept = 0;
            bool round_bit = false;
            bool below_round_bit = false;
            if (dropped > 64) {
                below_round_bit = true;
            } else if (dropped == 64) {
                round_bit = true;
                below_round_bit = (value.significand << 1) != 0;
            } else {
                // 11 <= shift < 64.
                const auto shift = static_cast<int>(dropped);
                kept = value.significand >> shift;
                round_bit = ((value.significand >> (shift - 1)) & 1) != 0;
                below_round_bit = (value.significand << (65 - shift)) != 0;
            }
            if (round_bit && (below_round_bit || (kept & 1) != 0)) {
                ++kept;
            }
            // A normal double's significand of 2^52 or more adds its leading bit to the exponent
            // field; a carry out of it (2^53) moves to the next exponent, up to infinity, and a
            // subnormal that rounds up to 2^52 becomes the smallest normal one.
            const uint64_t exponent_field =
                top >= -1022 ? static_cast<uint64_t>(top + 1022) << 52 : 0;
            bits |= exponent_field + kept;
            break;
        }
    }
    double result = 0;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}
