/*
 * Holds the totals that run_benchmark accumulates and prints them as averages, starting again from
 * the first row on each call.
 */
#include "results_table.h"

#include "extended_arithmetic.h"
#include "texts.h"

uint32_t data_counts[kTableRows];
uint32_t rows_done;
double insert_total_ms[kTableRows];
double replace_total_ms[kTableRows];

double average_of(double total_ms) {
    // For a total of 3.0 the exact product is 1 + 2^-65, which rounds to 1.0.
    return extended_to_double(
        extended_multiply(extended_from_double(total_ms), extended_one_third()));
}

void print_results(std::FILE* out) {
    std::fputs(kTableHeader, out);
    for (uint32_t r = 0; r < rows_done; ++r) {
        // Data counts are at most 100000, so the conversion for "%7d" is exact.
        std::fprintf(out, kTableRowFormat, static_cast<int>(data_counts[r]),
                     average_of(insert_total_ms[r]), average_of(replace_total_ms[r]));
    }
}
