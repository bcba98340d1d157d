// The platform layer on Windows: the performance counter, the message box and a console
// standard output.
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// Code page of the texts handed to this layer.
constexpr UINT text_code_page = 932;

bool stdout_is_console() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The text converted from code page 932 to UTF-16. Returns false when it could not be.
bool to_wide(const char* text, std::wstring& wide) {
    const int length = static_cast<int>(std::strlen(text));
    wide.clear();
    if (length == 0) {
        return true;
    }
    const int wide_length = MultiByteToWideChar(text_code_page, 0, text, length, nullptr, 0);
    if (wide_length <= 0) {
        return false;
    }
    wide.assign(static_cast<size_t>(wide_length), L'\0');
    return MultiByteToWideChar(text_code_page, 0, text, length, &wide[0], wide_length) ==
           wide_length;
}

// Shows a code page 932 text on a console whose output code page is another one, as the same
// characters. Returns false when it could not, so that the caller writes the bytes instead.
bool write_console_converted(const char* text) {
    std::wstring wide;
    if (!to_wide(text, wide)) {
        return false;
    }
    if (wide.empty()) {
        return true;
    }
    std::fflush(stdout);  // keep the order with what printf has written
    DWORD written = 0;
    return WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), wide.data(),
                         static_cast<DWORD>(wide.size()), &written, nullptr) != 0;
}

}  // namespace

bool platform_query_frequency(int64_t* counts_per_second) {
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency)) {
        return false;
    }
    *counts_per_second = frequency.QuadPart;
    return true;
}

bool platform_query_counter(int64_t* count) {
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now)) {
        return false;
    }
    *count = now.QuadPart;
    return true;
}

void platform_message_box(const char* text, const char* caption) {
    // MessageBoxA reads its bytes in the system's ANSI code page. Where that is 932 the box gets
    // the bytes as they stand; anywhere else it would show other characters, so the box gets the
    // same text as UTF-16, as the console does.
    std::wstring wide_text;
    std::wstring wide_caption;
    if (GetACP() != text_code_page && to_wide(text, wide_text) && to_wide(caption, wide_caption)) {
        MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), MB_OK);
        return;
    }
    MessageBoxA(nullptr, text, caption, MB_OK);
}

void platform_console_setup() {
    // Binary mode: "\n" stays one byte, so redirected output has the same bytes on every system
    // (the C runtime's text mode would write "\r\n"). A console shows either the same way.
    _setmode(_fileno(stdout), _O_BINARY);
    if (stdout_is_console()) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    } else {
        std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
    }
}

void platform_print_text(const char* text) {
    // Nothing here changes the console's code page. A console already on code page 932 gets the
    // bytes; any other console gets the same characters through the wide-character call, which
    // does not depend on its code page.
    if (stdout_is_console() && GetConsoleOutputCP() != text_code_page &&
        write_console_converted(text)) {
        return;
    }
    std::fputs(text, stdout);
}
