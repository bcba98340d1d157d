// AVX-512 (F and BW) form of the kernels: 512-bit registers of sixteen keys, compares into mask
// registers, masked loads and stores (which never fault on masked-off lanes); the moves rotate the
// chain tags of a block in registers by compress and expand.
#include <immintrin.h>

#include <cstdint>

#include "form_choices.h"
#include "insert_sort_vec.h"
#include "partition_visits.h"
#include "replace_sort_impl.h"
#include "vector_forms.h"

namespace {

// The form's choices (form_choices.h), each with its reason.
constexpr FormChoices kAvx512Choices{
    RegisterLanes{16},  // 512 bits
    MoveLanes{16},      // the moves' registers are the partitions'
    // A 64-byte load at an offset of one position would span two cache lines every time; valignd
    // builds the shifted keys from two blocks in one instruction.
    OrderedSkim::kNeighbourBlocks,
    SkimCompare::kMasks,  // the compares give mask registers
    // valignd is one instruction on two sources: loads stay aligned.
    InsertionShift::kAlignedBlocks,
    // A block with a single chain lane stores nothing: it is passed over by its branch.
    TagPass::kRotatedChainBlocks,
    ChainEnds::kBitScan,      // one instruction each
    kDefaultInsertionBlocks,  // the shared default (form_choices.h)
    kDefaultSkimSteps,        // the shared default
    kDefaultGroupBlocks,      // the shared default
    kDefaultHeldRecords,      // the shared default
    // The ordered skim reads down on the left, which the hardware's prefetch follows less well
    // than a stream up.
    SkimPrefetch{256},
    // Below four positions the straight loop: there the scan's set-up costs more than its steps
    // whatever the stretch holds; a higher bound, which dense chains would want, slowed random keys
    // (docs/journal/2027-01-03-no-move-above-straight.md).
    StraightMovesBelow{4},
    // With eight general registers each group's mask packed in the loop (two 32-bit masks, two
    // moves to general registers): with the plain inlining, GCC reused the loop's compares for the
    // found group's mask and moved all four to general registers in every iteration (the journal,
    // 2027-01-03, 32-bit against 64-bit).
    PerBuild<GroupLoop>{GroupLoop::kInlinedMaskPacked, GroupLoop::kInlined},
    // From 16 records the register windows (below 16 the straight step costs less), up to 80 (from
    // there the aligned blocks' eight-block steps): the crossings measured by
    // suite/insert_shift_lengths. The windows are 256-bit (Avx512HalfWindows): unaligned 512-bit
    // windows, each across two cache lines, took longer at every length up to 63 (the journal,
    // 2027-01-03, insertions in register windows).
    StraightShifts{16},
    WindowShiftsBelow{80},
    // Never in the keys' pass at the key blocks' positions: every 64-byte tag block there straddles
    // two lines. Below 256 records in their own blocks after the keys' pass (the blocks at the ends
    // whole); from 256 on in the keys' pass in blocks skewed to the tag array's own lines, whose
    // ends cost more but which saves the second pass (the journal, 2027-01-03, tags in their own
    // blocks).
    UnlikeTagsByLength{UnlikeTags::kOwnBlocks, LongInsertion{256}, UnlikeTags::kSkewedBlocks},
    // Before the scan, as AVX2 (the short stretch's masked load first).
    MoveEndKeys::kBeforeScan,
    // In the scan: apart, the organ pipes 10 and 16 keys off were slower (the journal, 2027-01-03,
    // short moves apart).
    ShortMoves::kInTheScan,
};

// Prefetches the keys kSkimAhead positions further out than a skim's next `kPositions` on each
// side (left: below `left`, right: from `right` on), one cache line at a time, but none beyond
// left_end or right_end. An ordered partition reads its range from the middle outwards, down on
// the left, which the hardware's prefetch follows less well than one stream up
// (OrderedSkim::kNeighbourBlocks, this form's own, with its kChoices.skim_prefetch).
template <uint32_t kSkimAhead, uint32_t kPositions>
[[gnu::always_inline]] inline void prefetch_skim_ahead(const uint32_t* left,
                                                       const uint32_t* left_end,
                                                       const uint32_t* right,
                                                       const uint32_t* right_end) {
    constexpr uint32_t kLine = 64 / sizeof(uint32_t);
    for (uint32_t k = 0; k < kPositions; k += kLine) {
        const uint32_t ahead = kSkimAhead + k;
        __builtin_prefetch(static_cast<uintptr_t>(left - left_end) > ahead ? left - ahead
                                                                           : left_end);
        __builtin_prefetch(static_cast<uintptr_t>(right_end - right) > ahead ? right + ahead
                                                                             : right_end);
    }
}

// The steps of an ordered partition from the one at `distance` up to the first with a key out of
// order on either side (a left key above the one next above it, a right key below the one next
// below it), or up to the first that is not whole: returns that step's distance. As
// first_failing_step, but each step loads one block per side: the keys one position further in
// come from that block and the block of the step before (V::shift_out, V::shift_in), where a
// second load at an offset of one position would span two cache lines (always so for 64-byte
// blocks). Before the first step, the inner blocks are the W keys next inward of each side's
// block: they may reach across mid, but no further than the other side's block of that step,
// which is whole, so they stay inside the range. Its own loop, not first_failing_step's: there
// each step loads its inner blocks again, which measured slower on descending keys
// (docs/journal/2027-01-03-ordered-skim-apart.md).
template <class V>
[[gnu::always_inline]] inline uint32_t first_unordered_step(const uint32_t* keys, uint32_t mid,
                                                            uint32_t distance, uint32_t reach) {
    using Vec = typename V::Vec;
    constexpr uint32_t W = V::kLanes;
    if (distance + W - 1 > reach) {
        return distance;
    }
    const uint32_t steps = (reach - distance + 1) / W;
    const uint32_t* left = keys + mid - distance - (W - 1);
    const uint32_t* right = keys + mid + distance;
    Vec inner_left = V::loadu(left + W);
    Vec inner_right = V::loadu(right - W);
    auto fails = [](Vec l, Vec l_inner, Vec r, Vec r_inner) {
        return V::gt_mask(l, V::shift_out(l, l_inner)) | V::gt_mask(V::shift_in(r, r_inner), r);
    };
    // Positions mid - reach and mid + reach lie in the range (the right side is the shorter).
    const uint32_t* const left_end = keys + mid - reach;
    const uint32_t* const right_end = keys + mid + reach;
    uint32_t step = 0;
    for (; step + 4 <= steps; step += 4) {  // hot loop: ordered skim, four steps
        const uint32_t* l = left - step * W;
        const uint32_t* r = right + step * W;
        prefetch_skim_ahead<V::kChoices.skim_prefetch, 4 * W>(l, left_end, r, right_end);
        const Vec l0 = V::loadu(l), l1 = V::loadu(l - W), l2 = V::loadu(l - 2 * W),
                  l3 = V::loadu(l - 3 * W);
        const Vec r0 = V::loadu(r), r1 = V::loadu(r + W), r2 = V::loadu(r + 2 * W),
                  r3 = V::loadu(r + 3 * W);
        if ((fails(l0, inner_left, r0, inner_right) | fails(l1, l0, r1, r0) |
             fails(l2, l1, r2, r1) | fails(l3, l2, r3, r2)) != 0) {
            break;
        }
        inner_left = l3;
        inner_right = r3;
    }
    for (; step < steps; ++step) {
        const Vec l = V::loadu(left - step * W);
        const Vec r = V::loadu(right + step * W);
        if (fails(l, inner_left, r, inner_right) != 0) {
            break;
        }
        inner_left = l;
        inner_right = r;
    }
    return distance + step * W;
}

// The insertion's register windows in 256-bit registers (insert_record_windows), with the AVX2
// instructions the AVX-512 form's processors have: lane sets as vectors.
struct Avx512HalfWindows {
    using Vec = __m256i;
    using LaneSet = Vec;
    static constexpr unsigned kLanes = 8;
    static Vec splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Vec loadu(const uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    static void storeu(uint32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    // a > b unsigned, as a signed compare of both with their top bits flipped.
    static LaneSet above(Vec a, Vec b) {
        const Vec flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        return _mm256_cmpgt_epi32(_mm256_xor_si256(a, flip), _mm256_xor_si256(b, flip));
    }
    static bool every_lane(LaneSet s) { return _mm256_movemask_ps(_mm256_castsi256_ps(s)) == 0xFF; }
    static LaneSet with_top_lane(LaneSet s) {
        return _mm256_or_si256(s, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, -1));
    }
    static Vec pick(LaneSet s, Vec a, Vec b) { return _mm256_blendv_epi8(a, b, s); }
    static Vec down_one(Vec v) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
    }
};

struct Avx512 {
    using Vec = __m512i;
    using MoveRegisters = Avx512;
    static constexpr FormChoices kChoices = kAvx512Choices;
    static_assert(kChoices.skim_prefetch != 0, "the ordered skim prefetches");
    static constexpr unsigned kLanes = kChoices.lanes;
    using InsertionWindows = Avx512HalfWindows;  // the insertion's register windows

    static __mmask16 k(unsigned lanes) { return static_cast<__mmask16>(lanes); }

    static Vec splat(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) { return _mm512_load_si512(p); }
    static void store(uint32_t* p, Vec v) { _mm512_store_si512(p, v); }
    // Masked-off lanes never fault, wherever they lie: the masked forms serve the partial blocks
    // as they are.
    static Vec load_lanes(const uint32_t* p, unsigned lanes) {
        return _mm512_maskz_load_epi32(k(lanes), p);
    }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) {
        _mm512_mask_store_epi32(p, k(lanes), v);
    }
    static Vec loadu(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void storeu(uint32_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    static Vec loadu_lanes(const uint32_t* p, unsigned lanes) {
        return _mm512_maskz_loadu_epi32(k(lanes), p);
    }
    static void storeu_lanes(uint32_t* p, Vec v, unsigned lanes) {
        _mm512_mask_storeu_epi32(p, k(lanes), v);
    }
    static unsigned eq_mask(Vec a, Vec b) { return _mm512_cmpeq_epi32_mask(a, b); }
    // The chain positions of the four aligned blocks at p (64 positions), for
    // GroupLoop::kInlinedMaskPacked: two 32-bit masks of two compares each, joined in mask
    // registers.
    static uint64_t chain_bits4_packed(const uint32_t* p, Vec key) {
        const __mmask32 low = _mm512_kunpackw(_mm512_cmpeq_epi32_mask(load(p + 16), key),
                                              _mm512_cmpeq_epi32_mask(load(p), key));
        const __mmask32 high = _mm512_kunpackw(_mm512_cmpeq_epi32_mask(load(p + 48), key),
                                               _mm512_cmpeq_epi32_mask(load(p + 32), key));
        return uint64_t{low} | uint64_t{high} << 32;
    }
    // Kept in mask registers: one kortest instead of four moves to general registers.
    static bool any_eq4(const uint32_t* p, Vec key) {
        const __mmask16 low = _mm512_kor(_mm512_cmpeq_epi32_mask(load(p), key),
                                         _mm512_cmpeq_epi32_mask(load(p + 16), key));
        const __mmask16 high = _mm512_kor(_mm512_cmpeq_epi32_mask(load(p + 32), key),
                                          _mm512_cmpeq_epi32_mask(load(p + 48), key));
        return _mm512_kortestz(low, high) == 0;
    }
    // The masked form with every lane selected, as for shift_in.
    static Vec reverse(Vec v) {
        return _mm512_mask_permutexvar_epi32(
            v, k(0xFFFFu), _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0),
            v);
    }
    static unsigned gt_mask(Vec a, Vec b) { return _mm512_cmpgt_epu32_mask(a, b); }
    // The masked form with every lane selected: GCC 12 warns that the plain form's placeholder
    // source is uninitialised.
    static Vec shift_in(Vec cur, Vec lower) {
        return _mm512_mask_alignr_epi32(cur, k(0xFFFFu), cur, lower, 15);
    }
    static Vec shift_out(Vec cur, Vec upper) {
        return _mm512_mask_alignr_epi32(cur, k(0xFFFFu), upper, cur, 1);
    }
    // OrderedSkim::kNeighbourBlocks.
    [[gnu::always_inline]] static uint32_t first_unordered_step(const uint32_t* keys, uint32_t mid,
                                                                uint32_t distance, uint32_t reach) {
        return ::first_unordered_step<Avx512>(keys, mid, distance, reach);
    }
    static Vec prepare_shift(Vec v) { return v; }
    static Vec shift_prepared(Vec cur, Vec lower) { return shift_in(cur, lower); }
    static Vec blend(unsigned lanes, Vec a, Vec b) {
        return _mm512_mask_blend_epi32(k(lanes), a, b);
    }
    // The chain lanes' tags packed from lane 0 up, moved one lane along, and spread back over the
    // chain lanes; the chain lane that receives no neighbour's tag is not stored.
    // Packed up, the chain tags move one lane up (each chain lane takes the one below: all but
    // the lowest stored) or down (each takes the one above: all but the highest).
    template <bool kWhole, bool kTagsUp>
    static void store_chain_tags(uint32_t* p, Vec tags, unsigned chain) {
        const Vec packed = _mm512_maskz_compress_epi32(k(chain), tags);
        const Vec moved = _mm512_maskz_expand_epi32(
            k(chain),
            _mm512_mask_alignr_epi32(packed, k(0xFFFFu), packed, packed, kTagsUp ? 15 : 1));
        storeu_lanes(p, moved, kTagsUp ? chain & (chain - 1u) : chain ^ 1u << highest_lane(chain));
    }
};

}  // namespace

SORTBENCH_KERNEL_ENTRY void insert_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t n) {
    insert_sort_vec<Avx512>(keys, tags, n);
}

SORTBENCH_KERNEL_ENTRY void replace_left_avx512(uint32_t* keys, uint32_t* tags, uint32_t first,
                                                uint32_t last) {
    replace_vec<Avx512, false>(keys, tags, first, last);
}

SORTBENCH_KERNEL_ENTRY void replace_right_avx512(uint32_t* keys, uint32_t* tags, uint32_t first,
                                                 uint32_t last) {
    replace_vec<Avx512, true>(keys, tags, first, last);
}

SORTBENCH_KERNEL_ENTRY void exchange_blocks_avx512(uint32_t* keys, uint32_t* tags, uint32_t mid,
                                                   uint32_t L, uint32_t R) {
    exchange_blocks_vec<Avx512>(keys, tags, mid, L, R);
}

SORTBENCH_KERNEL_ENTRY void replace_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t lo,
                                                uint32_t hi) {
    sort_range(VectorPolicy<Avx512>{}, keys, tags, lo, hi);
}

SORTBENCH_KERNEL_ENTRY void replace_sort_avx512_with_moves(uint32_t* keys, uint32_t* tags,
                                                           uint32_t lo, uint32_t hi, MoveFn left,
                                                           MoveFn right) {
    sort_range(VectorPolicyWithMoves<Avx512>{{{}, left, right}, {}}, keys, tags, lo, hi);
}
