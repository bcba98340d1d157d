// Writes what the driver writes, in the way it writes it: console set-up, fixed texts through the
// platform layer, numbers through printf. A test runs it with standard output redirected and
// compares the bytes with those of the Linux build.
#include <cstdio>

#include "platform.h"

int main() {
    platform_console_setup();
    platform_print_text("replace sort\n");
    std::printf("%f ", 0.0078125);
    std::printf("%f ", 1e23);
    std::printf("\n");
    std::printf(" %7d  %14.8f %14.8f\n", 100000, 100.0 / 3, 123456.789);
    // The final verdict naming the replace sort, in code page 932; the second byte of its "ソ" is
    // 0x5C, the backslash, which a conversion would be likely to upset.
    platform_print_text(
        "\x82\xb1\x82\xcc"
        "PC"
        "\x82\xc5\x82\xcd\x81\x41"
        "replace"
        "\x83\x5c\x81\x5b\x83\x67\x82\xcc\x95\xfb\x82\xaa\x91\xac\x82\xa2\x82\xc5\x82\xb7\n");
    return 0;
}
