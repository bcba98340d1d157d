// Library-internal: the vector forms of the kernels, one set per instruction set, each defined in
// its own file (kernels_<set>.cpp) compiled for that set: SSE2, AVX2 and AVX-512 on x86 (32 and
// 64 bit), NEON on AArch64, where it is part of every CPU. Only code that has checked that the CPU
// runs the set may call them; everything else goes through sort.h or sort_forms.h, whose form
// table says which are built.
#pragma once

#include <cstdint>

#include "sort.h"

void insert_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t n);
void replace_left_sse2(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_right_sse2(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void exchange_blocks_sse2(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);

void insert_sort_avx2(uint32_t* keys, uint32_t* tags, uint32_t n);
void replace_left_avx2(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_right_avx2(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void exchange_blocks_avx2(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);

void insert_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t n);
void replace_left_avx512(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_right_avx512(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void exchange_blocks_avx512(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);

void insert_sort_neon(uint32_t* keys, uint32_t* tags, uint32_t n);
void replace_left_neon(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_right_neon(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void exchange_blocks_neon(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);

// The replace sort driving the moves of one set: the straight sort's code (replace_sort_impl.h),
// compiled with the set's kernels so that its moves are inlined.
void replace_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
void replace_sort_avx2(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
void replace_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
void replace_sort_neon(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);

// The same sorts calling the given moves in place of their own (the form table's
// replace_sort_with_moves, for tests).
void replace_sort_sse2_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  MoveFn left, MoveFn right);
void replace_sort_avx2_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  MoveFn left, MoveFn right);
void replace_sort_avx512_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                    MoveFn left, MoveFn right);
void replace_sort_neon_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  MoveFn left, MoveFn right);
