// The run times and the results table are printed with "%f", "%14.8f" and "%7d"; every build must
// print the same characters for the same double. The expected texts are those of glibc, which
// prints the exact binary value rounded half to even.
#include <cfloat>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#ifdef __MINGW32__
// The Windows build formats numbers with mingw's own printf, not with the msvcrt.dll of the
// machine it runs on (whose printf cuts long numbers short and rounds halfway cases up).
static_assert(__USE_MINGW_ANSI_STDIO == 1, "mingw printf expected");
#endif

namespace {

template <typename T>
std::string formatted(const char* format, T value) {
    char text[128];
    const int length = std::snprintf(text, sizeof text, format, value);
    return length < 0 ? "<error>" : std::string(text);
}

struct DoubleCase {
    double value;
    const char* with_f;
    const char* with_14_8f;
};

// Halfway cases in binary (2^-7 at six decimals, 2^-9 at eight), small and large magnitudes, and
// the widths of the results table.
const DoubleCase kDoubleCases[] = {
    {0.0, "0.000000", "    0.00000000"},
    {0.0078125, "0.007812", "    0.00781250"},
    {1.0078125, "1.007812", "    1.00781250"},
    {0.0234375, "0.023438", "    0.02343750"},
    {0.001953125, "0.001953", "    0.00195312"},
    {0.009765625, "0.009766", "    0.00976562"},
    {1e-7, "0.000000", "    0.00000010"},
    {5e-7, "0.000000", "    0.00000050"},
    {2.5e-6, "0.000003", "    0.00000250"},
    {0.1, "0.100000", "    0.10000000"},
    {9.9999995, "9.999999", "    9.99999950"},
    {1.0 / 3, "0.333333", "    0.33333333"},
    {100.0 / 3, "33.333333", "   33.33333333"},
    {1234.5678901234567, "1234.567890", " 1234.56789012"},
    {123456.789, "123456.789000", "123456.78900000"},
    {999999.9999995, "999999.999999", "999999.99999950"},
    {1e20, "100000000000000000000.000000", "100000000000000000000.00000000"},
    {1e23, "99999999999999991611392.000000", "99999999999999991611392.00000000"},
    {0x1p70, "1180591620717411303424.000000", "1180591620717411303424.00000000"},
    {0x1.fffffffffffffp-1, "1.000000", "    1.00000000"},
};

TEST(PrintFormat, DoublesPrintAsOnLinux) {
    for (const DoubleCase& c : kDoubleCases) {
        EXPECT_EQ(formatted("%f", c.value), c.with_f) << c.with_14_8f;
        EXPECT_EQ(formatted("%14.8f", c.value), c.with_14_8f);
    }
}

TEST(PrintFormat, CountsPrintAsOnLinux) {
    const struct {
        int value;
        const char* expected;
    } cases[] = {{0, "      0"},       {10000, "  10000"},     {100000, " 100000"},
                 {1234567, "1234567"}, {12345678, "12345678"}, {-1, "     -1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(formatted("%7d", c.value), c.expected);
    }
}

#if LDBL_MANT_DIG == 64
// Where long double has the 64-bit significand (x86), the run works out its times and averages in
// it (extended_arithmetic.h), and the tests of the software form take it as their reference: the
// x87 unit must really compute with 64 bits (Windows starts x64 threads with the precision cut to
// 53 bits; the mingw start-up code restores 64). Elsewhere the run uses the software form, which
// its own tests cover.
TEST(PrintFormat, LongDoubleKeepsSixtyFourBits) {
    volatile long double one = 1.0L;
    volatile long double tiny = 0x1p-63L;
    EXPECT_NE(one + tiny, one);
}
#endif

}  // namespace
