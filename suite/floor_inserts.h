// The per-instruction-set forms of the insertion floor's replay (floor.h, InsertReplayFn), each
// compiled for its own set; only code that has checked that the CPU runs the set may call one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "floor.h"

void replay_insert_shifts_sse2(uint32_t* keys, uint32_t* tags, uint32_t n,
                               const InsertShift* shifts, size_t count);
void replay_insert_shifts_avx2(uint32_t* keys, uint32_t* tags, uint32_t n,
                               const InsertShift* shifts, size_t count);
void replay_insert_shifts_avx512(uint32_t* keys, uint32_t* tags, uint32_t n,
                                 const InsertShift* shifts, size_t count);
