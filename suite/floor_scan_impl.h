// The read-only compare scan of move stretches, written once over a lane-operations type V and
// compiled once per instruction set (floor_scan_*.cpp), like the sort kernels. Internal linkage
// for the same reason as theirs: the linker must not pick a copy built for a wider set.
//
// V provides, for vectors of V::kLanes 32-bit lanes: Vec splat(uint32_t);
// unsigned eq4(const uint32_t* p, Vec key) -- lanes of the four aligned vectors at p that equal
// key, or-ed together; unsigned eq(const uint32_t* p, Vec key) -- the same for one aligned vector;
// unsigned eq_lanes(const uint32_t* p, unsigned lanes, Vec key) -- the same for the selected lanes
// only, reading no other lane's memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "floor.h"

namespace {

template <class V>
unsigned scan_one_stretch(const uint32_t* keys, const MoveStretch& stretch) {
    constexpr uintptr_t W = V::kLanes;
    constexpr unsigned kAll = (1u << W) - 1u;
    const typename V::Vec key = V::splat(stretch.chain_key);
    const uint32_t* low = keys + stretch.low;
    const uint32_t* high = keys + stretch.high;
    const unsigned low_lane =
        static_cast<unsigned>((reinterpret_cast<uintptr_t>(low) / sizeof(uint32_t)) % W);
    const unsigned high_lane =
        static_cast<unsigned>((reinterpret_cast<uintptr_t>(high) / sizeof(uint32_t)) % W);
    const uint32_t* low_block = low - low_lane;
    const uint32_t* high_block = high - high_lane;
    const unsigned low_lanes = (kAll << low_lane) & kAll;
    const unsigned high_lanes = kAll >> (W - 1u - high_lane);
    if (low_block == high_block) {
        return V::eq_lanes(low_block, low_lanes & high_lanes, key);
    }
    // Whole blocks strictly between the two partial ones, in the move's direction.
    unsigned hits;
    if (stretch.downward != 0) {
        hits = V::eq_lanes(high_block, high_lanes, key);
        const uint32_t* p = high_block;
        while (p - low_block > static_cast<ptrdiff_t>(4 * W)) {
            p -= 4 * W;
            hits |= V::eq4(p, key);
        }
        while (p - low_block > static_cast<ptrdiff_t>(W)) {
            p -= W;
            hits |= V::eq(p, key);
        }
        hits |= V::eq_lanes(low_block, low_lanes, key);
    } else {
        hits = V::eq_lanes(low_block, low_lanes, key);
        const uint32_t* p = low_block + W;
        while (high_block - p >= static_cast<ptrdiff_t>(4 * W)) {
            hits |= V::eq4(p, key);
            p += 4 * W;
        }
        while (high_block - p >= static_cast<ptrdiff_t>(W)) {
            hits |= V::eq(p, key);
            p += W;
        }
        hits |= V::eq_lanes(high_block, high_lanes, key);
    }
    return hits;
}

template <class V>
uint64_t scan_stretches(const uint32_t* keys, const MoveStretch* stretches, size_t count) {
    uint64_t stretches_hit = 0;
    for (size_t s = 0; s < count; ++s) {
        stretches_hit += scan_one_stretch<V>(keys, stretches[s]) != 0 ? 1u : 0u;
    }
    return stretches_hit;
}

}  // namespace
