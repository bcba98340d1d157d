// The small platform layer the benchmark driver runs on: a high-resolution counter, a modal message
// box and the console. There is one implementation per operating system (platform_posix.cpp,
// platform_windows.cpp); the driver and the sorts are the same everywhere.
//
// Texts handed to this layer are code page 932 (Shift-JIS) byte strings, the system's own encoding.
#pragma once

#include <cstdint>

// Stores the counter's frequency in counts per second (positive). Returns false when there is no
// counter; the driver does not look at the result.
bool platform_query_frequency(int64_t* counts_per_second);

// Stores the current count of a monotonic counter that runs at that frequency. Returns false when
// there is no counter; the driver does not look at the result.
bool platform_query_counter(int64_t* count);

// Shows a modal box with the text, the caption and one OK button, and returns once it is dismissed.
void platform_message_box(const char* text, const char* caption);

// Prepares standard output once, before anything is printed: unbuffered when it is a console, so
// each line shows the moment it is printed, and fully buffered when it is redirected.
void platform_console_setup();

// Writes a fixed text to standard output. Redirected output receives the code page 932 bytes as
// they stand; a console shows the same characters in its own character set. Writes through the C
// stream `stdout`, as the driver's printf of the numbers does: the two keep their order, and a
// failed write shows in ferror(stdout), which the driver checks at the end.
void platform_print_text(const char* text);
