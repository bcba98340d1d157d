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

// The chain lanes of the blocks from_block (its from_lanes) to to_block (its to_lanes) and the
// whole blocks between, in the move's direction: up from from_block with kUp, else down. Four
// blocks at a time while four are left, then one.
template <class V, bool kUp>
unsigned scan_blocks(const uint32_t* from_block, unsigned from_lanes, const uint32_t* to_block,
                     unsigned to_lanes, typename V::Vec key) {
    constexpr ptrdiff_t W = V::kLanes;
    // Whether `count` whole blocks are left before to_block, from p on (up) or below p (down).
    const auto blocks_left = [&](const uint32_t* p, ptrdiff_t count) {
        return kUp ? to_block - p >= count * W : p - to_block > count * W;
    };
    unsigned hits = V::eq_lanes(from_block, from_lanes, key);
    const uint32_t* p = kUp ? from_block + W : from_block;
    while (blocks_left(p, 4)) {
        if constexpr (!kUp) {
            p -= 4 * W;
        }
        hits |= V::eq4(p, key);
        if constexpr (kUp) {
            p += 4 * W;
        }
    }
    while (blocks_left(p, 1)) {
        if constexpr (!kUp) {
            p -= W;
        }
        hits |= V::eq(p, key);
        if constexpr (kUp) {
            p += W;
        }
    }
    return hits | V::eq_lanes(to_block, to_lanes, key);
}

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
    if (stretch.downward != 0) {
        return scan_blocks<V, false>(high_block, high_lanes, low_block, low_lanes, key);
    }
    return scan_blocks<V, true>(low_block, low_lanes, high_block, high_lanes, key);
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
