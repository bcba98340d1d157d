// Library-internal: the NEON forms of the moves, of the replace sort's block exchange and of the
// insertion sort, for AArch64, where NEON (Advanced SIMD) is part of every CPU. Everything else
// goes through sort.h or sort_variants.h.
#pragma once

#include <cstdint>

void insert_sort_neon(uint32_t* keys, uint32_t* tags, uint32_t n);
void replace_left_neon(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_right_neon(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void exchange_blocks_neon(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);

// The replace sort driving the NEON moves: the straight sort's code (replace_sort_impl.h),
// compiled with the NEON kernels so that its moves are inlined.
void replace_sort_neon(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);

// The same sort calling the given moves in place of its own (see sort_variants.h).
using KernelMoveFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
void replace_sort_neon_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  KernelMoveFn left, KernelMoveFn right);
