// Library-internal: the vector forms of the moves, of the replace sort's block exchange and of the
// insertion sort, one set per instruction set, each defined in its own file compiled for that
// instruction set. Only code that has checked that the CPU runs the set may call them; everything
// else goes through sort.h or sort_variants.h.
#pragma once

#include <cstdint>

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

// The replace sort driving the moves of one set: the straight sort's code (replace_sort_impl.h),
// compiled with the set's kernels so that its moves are inlined.
void replace_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
void replace_sort_avx2(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
void replace_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);

// The same sorts calling the given moves in place of their own (see sort_variants.h).
using KernelMoveFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_sort_sse2_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  KernelMoveFn left, KernelMoveFn right);
void replace_sort_avx2_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  KernelMoveFn left, KernelMoveFn right);
void replace_sort_avx512_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                    KernelMoveFn left, KernelMoveFn right);
