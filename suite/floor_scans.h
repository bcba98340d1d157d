// The per-instruction-set forms of scan_move_stretches (floor.h), each compiled for its own set;
// only code that has checked that the CPU runs the set may call one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "floor.h"

uint64_t scan_move_stretches_sse2(const uint32_t* keys, const MoveStretch* stretches, size_t count);
uint64_t scan_move_stretches_avx2(const uint32_t* keys, const MoveStretch* stretches, size_t count);
uint64_t scan_move_stretches_avx512(const uint32_t* keys, const MoveStretch* stretches,
                                    size_t count);
