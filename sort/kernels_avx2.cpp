// AVX2 form of the kernels: 256-bit registers of eight keys; the moves rotate every block's chain
// tags in registers, the lanes and stores from one table entry per block (ChainNeighbours).
#include <immintrin.h>

#include <cstdint>

#include "form_choices.h"
#include "insert_sort_vec.h"
#include "partition_visits.h"
#include "replace_sort_impl.h"
#include "vector_forms.h"

namespace {

// Made per build outside this block, by the file's compile options (sort/CMakeLists.txt): in 32
// bits its functions assume a stack aligned to 32 bytes, which only its entry points align
// (SORTBENCH_KERNEL_ENTRY), so that the moves, partitions and block swap keep %ebp as a seventh
// general register (docs/journal/2027-01-03-32-bit-kernel-frames.md).
// The form's choices (form_choices.h), each with its reason.
constexpr FormChoices kAvx2Choices{
    RegisterLanes{8},  // 256 bits
    MoveLanes{8},      // the moves' registers are the partitions'
    // An unaligned 32-byte load one position further in stays within a cache line mostly.
    OrderedSkim::kSecondLoad,
    SkimCompare::kInRegisters,  // the compares give vectors, and-ed or or-ed in registers
    // Unaligned loads of a shifted block would split cache lines every other block; one
    // lane-crossing shuffle per block and a blend keep the loads aligned.
    InsertionShift::kAlignedBlocks,
    // A branch on a block's chain lanes often misses where chain records are neither rare nor
    // dense: every block goes the same way.
    TagPass::kRotatedEveryBlock,
    // BSR is several micro-ops on some AMD cores, and LZCNT is not part of AVX2.
    ChainEnds::kTable,
    kDefaultInsertionBlocks,  // the shared default (form_choices.h)
    kDefaultSkimSteps,        // the shared default
    kDefaultGroupBlocks,      // the shared default
    kDefaultHeldRecords,      // the shared default
    kNoSkimPrefetch,          // the shared default
    // Below four positions the straight loop: there the scan's set-up costs more than its steps
    // whatever the stretch holds; a higher bound, which dense chains would want, slowed random keys
    // (docs/journal/2027-01-03-no-move-above-straight.md).
    StraightMovesBelow{4},
    // With eight registers each group's mask packed in the loop (faster on every pattern there);
    // with sixteen the plain inlining (the packed mask was slower but for 2 distinct keys).
    PerBuild<GroupLoop>{GroupLoop::kInlinedMaskPacked, GroupLoop::kInlined},
    // From 16 records the register windows (below 16 the straight step costs less), up to 128
    // (from there the aligned blocks' eight-block steps): the crossings measured by
    // suite/insert_shift_lengths (the journal, 2027-01-03, insertions in register windows).
    StraightShifts{16},
    WindowShiftsBelow{128},
    // In their own blocks whatever the length, the blocks at the ends whole: as fast or faster than
    // in the keys' pass at every length timed (the journal, 2027-01-03, tags in their own blocks).
    UnlikeTagsByLength{UnlikeTags::kOwnBlocks, LongInsertion{0}, UnlikeTags::kOwnBlocks},
    // Before the scan: the next move's vector loads find them in the cache (short moves of
    // neighbouring stretches, as organ pipes one step off make, were slower than straight).
    MoveEndKeys::kBeforeScan,
    // In the scan: apart, the organ pipes and random keys took as long as before (the journal,
    // 2027-01-03, short moves apart).
    ShortMoves::kInTheScan,
};

// For each mask of eight chain lanes, per lane: for a chain lane with a chain lane next below it
// (`below`) or above it, that lane's number with the top bit set; 0 for every other lane. Widened
// to 32 bits, one entry is both the lane permutation (which reads the low three bits) and the
// masked store's choice of lanes (the top bits).
struct ChainNeighbours {
    alignas(8) int8_t below[256][8];
    alignas(8) int8_t above[256][8];
    uint8_t lowest[256];   // the lowest chain lane (0 for no chain lane)
    uint8_t highest[256];  // the highest chain lane (0 for no chain lane)
};

constexpr int8_t kStoredLane = -128;

constexpr ChainNeighbours chain_neighbours() {
    ChainNeighbours table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int nearest = -1;
        for (unsigned l = 0; l < 8; ++l) {
            const bool on_chain = (mask >> l & 1u) != 0;
            table.below[mask][l] =
                on_chain && nearest >= 0 ? static_cast<int8_t>(kStoredLane | nearest) : 0;
            if (on_chain) {
                nearest = static_cast<int>(l);
            }
        }
        table.lowest[mask] = mask != 0 ? static_cast<uint8_t>(__builtin_ctz(mask)) : 0;
        table.highest[mask] = mask != 0 ? static_cast<uint8_t>(31 - __builtin_clz(mask)) : 0;
        nearest = -1;
        for (unsigned l = 8; l-- > 0;) {
            const bool on_chain = (mask >> l & 1u) != 0;
            table.above[mask][l] =
                on_chain && nearest >= 0 ? static_cast<int8_t>(kStoredLane | nearest) : 0;
            if (on_chain) {
                nearest = static_cast<int>(l);
            }
        }
    }
    return table;
}

constexpr ChainNeighbours kChainNeighbours = chain_neighbours();

struct Avx2 {
    using Vec = __m256i;
    using MoveRegisters = Avx2;
    static constexpr FormChoices kChoices = kAvx2Choices;
    static constexpr unsigned kLanes = kChoices.lanes;

    static Vec splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) {
        return _mm256_load_si256(reinterpret_cast<const Vec*>(p));
    }
    static void store(uint32_t* p, Vec v) { _mm256_store_si256(reinterpret_cast<Vec*>(p), v); }

    // All ones in the selected lanes, the form the masked moves and the blend take.
    static Vec lane_select(unsigned lanes) {
        const Vec bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        return _mm256_cmpeq_epi32(
            _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(lanes)), bits), bits);
    }
    static Vec load_lanes(const uint32_t* p, unsigned lanes) {
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), lane_select(lanes));
    }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lane_select(lanes), v);
    }
    static Vec loadu(const uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    static void storeu(uint32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    // The masked moves may fault on the unselected lanes' memory, which for an unaligned block
    // that spans two pages may lie on a page the program does not own: such a block goes lane by
    // lane. Within one page (4096 bytes, the smallest x86 page), the block shares the page of its
    // selected lanes.
    static bool spans_two_pages(const uint32_t* p) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(p);
        return ((first ^ (first + sizeof(Vec) - 1)) & ~uintptr_t{4095}) != 0;
    }
    static Vec loadu_lanes(const uint32_t* p, unsigned lanes) {
        return spans_two_pages(p) ? load_selected_lanes<Avx2>(p, lanes) : load_lanes(p, lanes);
    }
    static void storeu_lanes(uint32_t* p, Vec v, unsigned lanes) {
        if (spans_two_pages(p)) {
            store_selected_lanes<Avx2>(p, v, lanes);
        } else {
            store_lanes(p, v, lanes);
        }
    }

    static unsigned mask_of(Vec lanes_set) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes_set)));
    }
    static unsigned eq_mask(Vec a, Vec b) { return mask_of(_mm256_cmpeq_epi32(a, b)); }
    static bool any_eq4(const uint32_t* p, Vec key) {
        const Vec hits = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi32(load(p), key), _mm256_cmpeq_epi32(load(p + 8), key)),
            _mm256_or_si256(_mm256_cmpeq_epi32(load(p + 16), key),
                            _mm256_cmpeq_epi32(load(p + 24), key)));
        return mask_of(hits) != 0;
    }
    // The chain positions of the four aligned blocks at p (32 positions), for
    // GroupLoop::kInlinedMaskPacked: the compares packed to bytes within each 128-bit half, the
    // 32-bit groups of four positions then put back in order, one byte mask.
    static uint32_t chain_bits4_packed(const uint32_t* p, Vec key) {
        const Vec first = _mm256_packs_epi32(_mm256_cmpeq_epi32(load(p), key),
                                             _mm256_cmpeq_epi32(load(p + 8), key));
        const Vec second = _mm256_packs_epi32(_mm256_cmpeq_epi32(load(p + 16), key),
                                              _mm256_cmpeq_epi32(load(p + 24), key));
        const Vec bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(first, second),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
        return static_cast<uint32_t>(_mm256_movemask_epi8(bytes));
    }
    static Vec reverse(Vec v) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
    }
    // Unsigned order from the signed compare, with the top bits flipped.
    static Vec gt(Vec a, Vec b) {
        const Vec flip = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        return _mm256_cmpgt_epi32(_mm256_xor_si256(a, flip), _mm256_xor_si256(b, flip));
    }
    static unsigned gt_mask(Vec a, Vec b) { return mask_of(gt(a, b)); }
    static Vec both(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec either(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    // The byte shift works within 128-bit halves: the permute supplies each half's incoming lane
    // (lower's lane 7 for the low half, cur's lane 3 for the high half).
    static Vec shift_in(Vec cur, Vec lower) {
        return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(lower, cur, 0x21), 12);
    }
    // Each block is rotated up by one lane once (one lane-crossing shuffle), and a shift then
    // takes lane 0 from the rotated lower block (a blend).
    static Vec prepare_shift(Vec v) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
    }
    static Vec shift_prepared(Vec cur, Vec lower) { return _mm256_blend_epi32(cur, lower, 0x01); }
    static Vec blend(unsigned lanes, Vec a, Vec b) {
        return _mm256_blendv_epi8(a, b, lane_select(lanes));
    }
    using InsertionWindows = Avx2;
    // The insertion's register windows (insert_record_windows): lane sets as vectors.
    using LaneSet = Vec;
    static LaneSet above(Vec a, Vec b) { return gt(a, b); }
    static bool every_lane(LaneSet s) { return mask_of(s) == 0xFFu; }
    static LaneSet with_top_lane(LaneSet s) {
        return _mm256_or_si256(s, _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, -1));
    }
    static Vec pick(LaneSet s, Vec a, Vec b) { return _mm256_blendv_epi8(a, b, s); }
    static Vec down_one(Vec v) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
    }
    // `if_set` when `test` is nonzero, else `otherwise`, by a conditional move (TagPass::
    // kRotatedEveryBlock): the compiler may branch on it, and the test is a block's chain lanes.
    [[gnu::always_inline]] static uintptr_t select_if_set(unsigned test, uintptr_t if_set,
                                                          uintptr_t otherwise) {
        asm("test %[test], %[test]\n\tcmovnz %[if_set], %[otherwise]"
            : [otherwise] "+r"(otherwise)
            : [test] "r"(test), [if_set] "r"(if_set)
            : "cc");
        return otherwise;
    }
    // The lowest and highest of a block's chain lanes, from tables (ChainEnds::kTable).
    static unsigned lowest_chain_lane(unsigned chain) { return kChainNeighbours.lowest[chain]; }
    static unsigned highest_chain_lane(unsigned chain) { return kChainNeighbours.highest[chain]; }
    // One table entry gives the permutation and the lanes to store. kWhole: the block lies in
    // the stretch, so its unselected lanes' memory is the arrays' own.
    template <bool kWhole, bool kTagsUp>
    static void store_chain_tags(uint32_t* p, Vec tags, unsigned chain) {
        store_neighbours<kWhole>(
            p, tags, kTagsUp ? kChainNeighbours.below[chain] : kChainNeighbours.above[chain]);
    }
    template <bool kWhole>
    static void store_neighbours(uint32_t* p, Vec tags, const int8_t* entry) {
        const Vec lanes =
            _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(entry)));
        const Vec moved = _mm256_permutevar8x32_epi32(tags, lanes);
        if (!kWhole && spans_two_pages(p)) {
            store_selected_lanes<Avx2>(p, moved, mask_of(lanes));
        } else {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanes, moved);
        }
    }
};

}  // namespace

SORTBENCH_KERNEL_ENTRY void insert_sort_avx2(uint32_t* keys, uint32_t* tags, uint32_t n) {
    insert_sort_vec<Avx2>(keys, tags, n);
}

SORTBENCH_KERNEL_ENTRY void replace_left_avx2(uint32_t* keys, uint32_t* tags, uint32_t first,
                                              uint32_t last) {
    replace_vec<Avx2, false>(keys, tags, first, last);
}

SORTBENCH_KERNEL_ENTRY void replace_right_avx2(uint32_t* keys, uint32_t* tags, uint32_t first,
                                               uint32_t last) {
    replace_vec<Avx2, true>(keys, tags, first, last);
}

SORTBENCH_KERNEL_ENTRY void exchange_blocks_avx2(uint32_t* keys, uint32_t* tags, uint32_t mid,
                                                 uint32_t L, uint32_t R) {
    exchange_blocks_vec<Avx2>(keys, tags, mid, L, R);
}

SORTBENCH_KERNEL_ENTRY void replace_sort_avx2(uint32_t* keys, uint32_t* tags, uint32_t lo,
                                              uint32_t hi) {
    sort_range(VectorPolicy<Avx2>{}, keys, tags, lo, hi);
}

SORTBENCH_KERNEL_ENTRY void replace_sort_avx2_with_moves(uint32_t* keys, uint32_t* tags,
                                                         uint32_t lo, uint32_t hi, MoveFn left,
                                                         MoveFn right) {
    sort_range(VectorPolicyWithMoves<Avx2>{{{}, left, right}, {}}, keys, tags, lo, hi);
}
