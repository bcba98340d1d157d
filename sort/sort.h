// Sorting kernels of the benchmark: test data, the order check, and the two contenders.
//
// A record is the pair (keys[i], tags[i]) of two parallel arrays of 32-bit words. Every sort
// compares keys only, as unsigned integers, and moves whole records; tags are read only to be
// moved, except by check_order, which uses them to judge stability.
#pragma once

#include <cstdint>

// Fills records 0..n-1 with test data: keys[i] = (d mod 32767) + 1 for a uniform 15-bit draw d,
// tags[i] = i. Reseeds the process's generator from the calendar clock (whole seconds) first, so
// two calls within one second draw the same sequence.
void fill_test_data(uint32_t* keys, uint32_t* tags, uint32_t n);

// Returns 0 when records 0..n-1 are in key order and, within each run of equal keys, in strictly
// increasing tag order; 1 at the first pair that breaks either rule.
int check_order(const uint32_t* keys, const uint32_t* tags, uint32_t n);

// A displacement move: replace_left or replace_right below, or a form of one.
using MoveFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);

// Insertion sort of records 0..n-1, ascending by key and stable.
void insert_sort(uint32_t* keys, uint32_t* tags, uint32_t n);

// Exchanges the contents of two cells.
void swap_cell(uint32_t& a, uint32_t& b);

// Carries the record at `last` to `first` (first < last). Only the records of the stretch that
// hold the key found at `first` (the chain key) move, each one step right along the chain; all
// other records keep their places.
void replace_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);

// Mirror of replace_left: carries the record at `first` to `last` (first < last); the records that
// hold the key found at `last` each move one step left along their chain.
void replace_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);

// One step of the replace sort's scan: carries the misplaced record at `pos` to the boundary of its
// side (right_boundary when right_side, left_boundary otherwise), behind the misplaced records
// gathered before, then moves that boundary one step outward, never past hi or lo.
void collect_misplaced(uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                       uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo, uint32_t hi);

// Stable, buffer-free partitioning sort of the inclusive range lo..hi; does nothing when lo >= hi.
// Touches no position outside the range.
void replace_sort(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);

// ---------------------------------------------------------------------------------------------
// The functions above run the fastest form this CPU supports, picked once, as the program starts,
// among the vector forms built into the program (see sort_forms.h, which says exactly what each
// form shares with its straight form). Every form leaves exactly the result of the straight
// scalar form below; the straight forms are the reference the vector forms are tested against.

void insert_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t n);
void replace_left_straight(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_right_straight(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void collect_misplaced_straight(uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                                uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo,
                                uint32_t hi);
void replace_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
// The replace sort's exchange after a partition: [left block of L records, the pivot record at
// mid, right block of R records] (L > 0, R > 0) becomes [right block, pivot record, left block],
// each block in its order.
void exchange_blocks_straight(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);
