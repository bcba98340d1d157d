#include "results_table.h"

#include <cfloat>

#include "texts.h"

#if LDBL_MANT_DIG != 64
#pragma GCC warning \
    "long double has no 64-bit significand here: times, totals and averages will not match the x86 figures"
#endif

uint32_t data_counts[kTableRows];
uint32_t rows_done;
double insert_total_ms[kTableRows];
double replace_total_ms[kTableRows];

double average_of(double total_ms) {
    return static_cast<double>(static_cast<long double>(total_ms) * kOneThird);
}

void print_results(std::FILE* out) {
    std::fputs(kTableHeader, out);
    for (uint32_t r = 0; r < rows_done; ++r) {
        // Data counts are at most 100000, so the conversion for "%7d" is exact.
        std::fprintf(out, kTableRowFormat, static_cast<int>(data_counts[r]),
                     average_of(insert_total_ms[r]), average_of(replace_total_ms[r]));
    }
}
