// The results table: per completed data count, the count and the three-run totals of each sort.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr uint32_t kTableRows = 10;

// Process-wide, written only by the driver. Rows below rows_done hold complete three-run totals;
// rows at or above it are never printed, whatever they hold.
extern uint32_t data_counts[kTableRows];
extern uint32_t rows_done;
extern double insert_total_ms[kTableRows];
extern double replace_total_ms[kTableRows];

// The average of one run: the three-run total times one third (extended_one_third(),
// 0xAAAAAAAAAAAAAAAB * 2^-65), formed in extended precision and rounded once to double. The
// multiplication is how the average is defined. For a double total it gives the same double as
// dividing by 3, in extended precision or in double (tests/unit/bench_driver_test.cpp argues why,
// before PrintsAveragesOfTotalsInExtendedPrecision), so it changes no printed digit; a third
// rounded to double as the factor would.
double average_of(double total_ms);

// Writes the header and rows 0 .. rows_done-1 to `out`, each row as data count, insert average,
// replace average. Every character is ASCII.
void print_results(std::FILE* out);
