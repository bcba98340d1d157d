// The platform layer on POSIX systems: the monotonic clock as the counter, the message box as a
// block on standard error, and a console that shows the code page 932 texts in UTF-8 when the
// terminal's locale asks for it.
#include <iconv.h>
#include <langinfo.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Decided once by platform_console_setup; until then every text goes out as it stands.
struct Console {
    bool stdout_to_utf8 = false;
    bool stderr_to_utf8 = false;
    iconv_t cp932_to_utf8 = reinterpret_cast<iconv_t>(-1);
};

Console console;

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) names UTF-8 as its character set. The
// process's own locale is put back afterwards, so number formatting and everything else stay as
// in the "C" locale.
bool user_locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return utf8;
}

// Writes a code page 932 text to the stream, converted to UTF-8 when to_utf8 and the conversion
// is available. Should a byte sequence not convert, the rest of the text goes out unconverted
// rather than being lost.
void write_text(std::FILE* stream, const char* text, bool to_utf8) {
    const std::size_t length = std::strlen(text);
    if (!to_utf8 || console.cp932_to_utf8 == reinterpret_cast<iconv_t>(-1)) {
        std::fwrite(text, 1, length, stream);
        return;
    }
    // One code page 932 byte becomes at most three UTF-8 bytes (a half-width katakana).
    std::vector<char> in(text, text + length);
    std::vector<char> out(3 * length + 1);
    char* in_next = in.data();
    std::size_t in_left = length;
    char* out_next = out.data();
    std::size_t out_left = out.size();
    iconv(console.cp932_to_utf8, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    const std::size_t converted =
        iconv(console.cp932_to_utf8, &in_next, &in_left, &out_next, &out_left);
    std::fwrite(out.data(), 1, static_cast<std::size_t>(out_next - out.data()), stream);
    if (converted == static_cast<std::size_t>(-1)) {
        std::fwrite(in_next, 1, in_left, stream);
    }
}

bool utf8_terminal(int fd, bool locale_utf8) {
    return locale_utf8 && isatty(fd) == 1;
}

}  // namespace

bool platform_query_frequency(int64_t* counts_per_second) {
    timespec resolution{};
    if (clock_getres(CLOCK_MONOTONIC, &resolution) != 0) {
        return false;
    }
    *counts_per_second = kNanosecondsPerSecond;
    return true;
}

bool platform_query_counter(int64_t* count) {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return false;
    }
    *count = static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond +
             static_cast<int64_t>(now.tv_nsec);
    return true;
}

void platform_message_box(const char* text, const char* caption) {
    // Whatever the run printed before the box is shown first, also when both streams share a file.
    std::fflush(stdout);
    const bool wait_for_ok = isatty(STDIN_FILENO) == 1;
    std::fputs("\n---- ", stderr);
    write_text(stderr, caption, console.stderr_to_utf8);
    std::fputs(" ----\n", stderr);
    write_text(stderr, text, console.stderr_to_utf8);
    std::fputs(wait_for_ok ? "\n[OK] press Enter\n" : "\n[OK]\n", stderr);
    std::fflush(stderr);
    if (wait_for_ok) {
        // Only a terminal is waited on, so an unattended run never hangs. End of input counts as
        // OK.
        for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
        }
    }
}

void platform_console_setup() {
    if (isatty(STDOUT_FILENO) == 1) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    } else {
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    }
    const bool locale_utf8 = user_locale_is_utf8();
    console.stdout_to_utf8 = utf8_terminal(STDOUT_FILENO, locale_utf8);
    console.stderr_to_utf8 = utf8_terminal(STDERR_FILENO, locale_utf8);
    if ((console.stdout_to_utf8 || console.stderr_to_utf8) &&
        console.cp932_to_utf8 == reinterpret_cast<iconv_t>(-1)) {
        console.cp932_to_utf8 = iconv_open("UTF-8", "CP932");
    }
}

void platform_print_text(const char* text) {
    write_text(stdout, text, console.stdout_to_utf8);
}
