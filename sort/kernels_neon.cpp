// NEON form of the kernels, for AArch64: 128-bit registers of four keys; the moves store every
// position of a group's lanes to the hole of its turn, without a branch.
#include <arm_neon.h>

#include <cstdint>

#include "form_choices.h"
#include "insert_sort_vec.h"
#include "partition_visits.h"
#include "replace_sort_impl.h"
#include "vector_forms.h"

namespace {

// The form's choices (form_choices.h), each with its reason.
constexpr FormChoices kNeonChoices{
    RegisterLanes{4},                // 128 bits
    MoveLanes{4},                    // the moves' registers are the partitions'
    OrderedSkim::kSecondLoad,        // NEON loads take any address of a 32-bit word
    SkimCompare::kInRegisters,       // the compares give vectors, and-ed or or-ed in registers
    InsertionShift::kAlignedBlocks,  // vext is one instruction on two sources: loads stay aligned
    // NEON has no lane permutation worth its set-up for a block's chain tags.
    TagPass::kLaneByLane,
    ChainEnds::kBitScan,      // one instruction each
    kDefaultInsertionBlocks,  // the shared default (form_choices.h)
    kDefaultSkimSteps,        // the shared default
    kDefaultGroupBlocks,      // the shared default
    kDefaultHeldRecords,      // the shared default
    kNoSkimPrefetch,          // the shared default
    // The shared default: NEON's moves are not timed here (the build runs only under an emulator).
    kDefaultStraightMovesBelow,
    kDefaultGroupLoop,       // the shared default
    kDefaultStraightShifts,  // the shared default
    // The register windows up to 64 records, as on x86 (whose crossings lie at 80-128): not
    // measured, the emulator's times say nothing of a processor's.
    WindowShiftsBelow{64},
    // In the keys' pass whatever the length: NEON loads and stores take any address of a 32-bit
    // word.
    UnlikeTagsByLength{UnlikeTags::kInKeysPass, LongInsertion{0}, UnlikeTags::kInKeysPass},
    MoveEndKeys::kAfterScan,  // as before: not timed on NEON hardware
    ShortMoves::kInTheScan,   // as before: not timed on NEON hardware
};

struct Neon {
    using Vec = uint32x4_t;
    using MoveRegisters = Neon;
    static constexpr FormChoices kChoices = kNeonChoices;
    static constexpr unsigned kLanes = kChoices.lanes;

    static Vec splat(uint32_t v) { return vdupq_n_u32(v); }
    static Vec load(const uint32_t* p) { return vld1q_u32(p); }
    static void store(uint32_t* p, Vec v) { vst1q_u32(p, v); }

    // NEON has no masked load or store: the selected lanes go one by one, so that the memory of
    // the others (which may lie outside the arrays) is never touched.
    static Vec load_lanes(const uint32_t* p, unsigned lanes) {
        return load_selected_lanes<Neon>(p, lanes);
    }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) {
        store_selected_lanes<Neon>(p, v, lanes);
    }
    // NEON loads and stores take any address of a 32-bit word, and so do the lane-by-lane forms.
    static Vec loadu(const uint32_t* p) { return vld1q_u32(p); }
    static void storeu(uint32_t* p, Vec v) { vst1q_u32(p, v); }
    static Vec loadu_lanes(const uint32_t* p, unsigned lanes) { return load_lanes(p, lanes); }
    static void storeu_lanes(uint32_t* p, Vec v, unsigned lanes) { store_lanes(p, v, lanes); }

    // Bit l of the result for each lane l that a compare set (all ones), by adding the lanes' bits.
    static unsigned mask_of(Vec lanes_set) {
        const uint32_t bits[4] = {1, 2, 4, 8};
        return vaddvq_u32(vandq_u32(lanes_set, vld1q_u32(bits)));
    }
    static unsigned eq_mask(Vec a, Vec b) { return mask_of(vceqq_u32(a, b)); }
    static bool any_eq4(const uint32_t* p, Vec key) {
        const Vec hits =
            vorrq_u32(vorrq_u32(vceqq_u32(load(p), key), vceqq_u32(load(p + 4), key)),
                      vorrq_u32(vceqq_u32(load(p + 8), key), vceqq_u32(load(p + 12), key)));
        return vmaxvq_u32(hits) != 0;
    }
    static Vec reverse(Vec v) {
        const Vec pairs_swapped = vrev64q_u32(v);
        return vcombine_u32(vget_high_u32(pairs_swapped), vget_low_u32(pairs_swapped));
    }
    static Vec gt(Vec a, Vec b) { return vcgtq_u32(a, b); }
    static unsigned gt_mask(Vec a, Vec b) { return mask_of(gt(a, b)); }
    static Vec both(Vec a, Vec b) { return vandq_u32(a, b); }
    static Vec either(Vec a, Vec b) { return vorrq_u32(a, b); }
    // vext takes the top lane of `lower` followed by the three low lanes of `cur`.
    static Vec shift_in(Vec cur, Vec lower) { return vextq_u32(lower, cur, 3); }
    static Vec prepare_shift(Vec v) { return v; }
    static Vec shift_prepared(Vec cur, Vec lower) { return shift_in(cur, lower); }
    static Vec blend(unsigned lanes, Vec a, Vec b) {
        const uint32_t bits[4] = {1, 2, 4, 8};
        const Vec select = vtstq_u32(vdupq_n_u32(lanes), vld1q_u32(bits));
        return vbslq_u32(select, b, a);
    }
    using InsertionWindows = Neon;
    // The insertion's register windows (insert_record_windows): lane sets as vectors.
    using LaneSet = Vec;
    static LaneSet above(Vec a, Vec b) { return vcgtq_u32(a, b); }
    static bool every_lane(LaneSet s) { return vminvq_u32(s) != 0; }
    static Vec down_one(Vec v) { return vextq_u32(v, v, 1); }
    static LaneSet with_top_lane(LaneSet s) {
        const uint32_t top[4] = {0, 0, 0, ~0u};
        return vorrq_u32(s, vld1q_u32(top));
    }
    static Vec pick(LaneSet s, Vec a, Vec b) { return vbslq_u32(s, b, a); }
};

}  // namespace

void insert_sort_neon(uint32_t* keys, uint32_t* tags, uint32_t n) {
    insert_sort_vec<Neon>(keys, tags, n);
}

void replace_left_neon(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    replace_vec<Neon, false>(keys, tags, first, last);
}

void replace_right_neon(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    replace_vec<Neon, true>(keys, tags, first, last);
}

void exchange_blocks_neon(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R) {
    exchange_blocks_vec<Neon>(keys, tags, mid, L, R);
}

void replace_sort_neon(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    sort_range(VectorPolicy<Neon>{}, keys, tags, lo, hi);
}

void replace_sort_neon_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  MoveFn left, MoveFn right) {
    sort_range(VectorPolicyWithMoves<Neon>{{{}, left, right}, {}}, keys, tags, lo, hi);
}
