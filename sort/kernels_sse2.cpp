// SSE2 form of the kernels: 128-bit registers of four keys for the partitions, the exchange and
// the insertion sort; the moves take two registers as one of eight keys (Sse2Pairs) and queue
// their chain positions (ChainQueue, this form's own).
#include <emmintrin.h>

#include <cstdint>

#include "form_choices.h"
#include "insert_sort_vec.h"
#include "partition_visits.h"
#include "replace_sort_impl.h"
#include "vector_forms.h"

namespace {

// Made per build outside this block, by the file's compile options (sort/CMakeLists.txt): in 32
// bits its functions assume a stack aligned to 16 bytes, which only its entry points align
// (SORTBENCH_KERNEL_ENTRY), so that the moves, partitions and block swap keep %ebp as a seventh
// general register; and its jump targets start on 64-byte boundaries, the moves' group loop
// among them (docs/journal/2027-01-03-32-bit-kernel-frames.md).
// The form's choices (form_choices.h), each with its reason.
constexpr FormChoices kSse2Choices{
    RegisterLanes{4},  // 128 bits
    // Two registers as one: a group is 32 positions, one test per 32 where no chain record lies.
    MoveLanes{8},
    // An unaligned 16-byte load one position further in stays within a cache line mostly.
    OrderedSkim::kSecondLoad,
    SkimCompare::kInRegisters,  // the compares give vectors, and-ed or or-ed in registers
    // An unaligned load is the cheapest shift: SSE2 has no two-source lane shift of 32 bits.
    InsertionShift::kLoadOffByOne,
    // Each chain record's tag goes on its own: queued a byte of chain mask at a time, branch-free.
    TagPass::kQueued,
    ChainEnds::kBitScan,      // one instruction each
    kDefaultInsertionBlocks,  // the shared default (form_choices.h)
    kDefaultSkimSteps,        // the shared default
    kDefaultGroupBlocks,      // the shared default
    kDefaultHeldRecords,      // the shared default
    kNoSkimPrefetch,          // the shared default
    // Below eight positions the straight loop: fewer than a register's lanes (SSE2's pairs) go lane
    // by lane, and the scan's set-up costs more than the steps; a higher bound made a branch on the
    // length that random keys mispredict (docs/journal/2027-01-03-no-move-above-straight.md).
    StraightMovesBelow{8},
    // Inlined, each group's mask packed in the loop: with eight vector registers the test's eight
    // compares, shared with the mask, were spilled in every iteration; with sixteen it was faster
    // too, most where most groups hold a chain record (2 and 16 distinct keys).
    PerBuild<GroupLoop>{GroupLoop::kInlinedMaskPacked, GroupLoop::kInlinedMaskPacked},
    // From 16 records the register windows (below 16 the straight step costs less), up to 80 (from
    // there the aligned blocks' eight-block steps): the crossings measured by
    // suite/insert_shift_lengths (the journal, 2027-01-03, insertions in register windows).
    StraightShifts{16},
    WindowShiftsBelow{80},
    // In the keys' pass whatever the length: an unaligned 16-byte block straddles a cache line one
    // time in four, and the tags' own blocks, a second pass, were slower from 64 records on.
    UnlikeTagsByLength{UnlikeTags::kInKeysPass, LongInsertion{0}, UnlikeTags::kInKeysPass},
    // Before the scan: the next move's vector loads find them in the cache.
    MoveEndKeys::kBeforeScan,
    // Apart from the scan, whose frame holds the chain queue (2 KB, aligned), which a stretch below
    // 32 positions never uses: faster on organ pipes a few keys off (the journal, 2027-01-03,
    // short moves apart).
    ShortMoves::kOwnFunction,
};
// The queue's own numbers: the tags are passed on at 1024 queued positions (a batch that also
// keeps the move's frame within a page, which Windows would otherwise probe on every move), and
// queued offsets reach 32000 positions either way of the queue's base (16-bit offsets).
constexpr uint32_t kQueueBatch = 1024;
constexpr intptr_t kQueueReach = 32000;

struct Sse2Pairs;

struct Sse2 {
    using Vec = __m128i;
    // The moves take two registers as one (Sse2Pairs).
    using MoveRegisters = Sse2Pairs;
    static constexpr FormChoices kChoices = kSse2Choices;
    static constexpr unsigned kLanes = kChoices.lanes;

    static Vec splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) { return _mm_load_si128(reinterpret_cast<const Vec*>(p)); }
    static void store(uint32_t* p, Vec v) { _mm_store_si128(reinterpret_cast<Vec*>(p), v); }

    // SSE2 has no masked load or store: the selected lanes go one by one.
    static Vec load_lanes(const uint32_t* p, unsigned lanes) {
        return load_selected_lanes<Sse2>(p, lanes);
    }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) {
        store_selected_lanes<Sse2>(p, v, lanes);
    }
    static Vec loadu(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
    static void storeu(uint32_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), v); }
    // The lane-by-lane forms take any address.
    static Vec loadu_lanes(const uint32_t* p, unsigned lanes) { return load_lanes(p, lanes); }
    static void storeu_lanes(uint32_t* p, Vec v, unsigned lanes) { store_lanes(p, v, lanes); }

    static unsigned mask_of(Vec lanes_set) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes_set)));
    }
    static unsigned eq_mask(Vec a, Vec b) { return mask_of(_mm_cmpeq_epi32(a, b)); }
    // The lanes of four aligned blocks at p that equal key, or-ed into one register.
    static Vec eq4_lanes(const uint32_t* p, Vec key) {
        return _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi32(load(p), key), _mm_cmpeq_epi32(load(p + 4), key)),
            _mm_or_si128(_mm_cmpeq_epi32(load(p + 8), key), _mm_cmpeq_epi32(load(p + 12), key)));
    }
    static Vec reverse(Vec v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }
    // Unsigned order from the signed compare, with the top bits flipped.
    static Vec gt(Vec a, Vec b) {
        const Vec flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        return _mm_cmpgt_epi32(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
    }
    static unsigned gt_mask(Vec a, Vec b) { return mask_of(gt(a, b)); }
    static Vec both(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec either(Vec a, Vec b) { return _mm_or_si128(a, b); }
    static Vec shift_in(Vec cur, Vec lower) {
        return _mm_or_si128(_mm_slli_si128(cur, 4), _mm_srli_si128(lower, 12));
    }
    static Vec blend(unsigned lanes, Vec a, Vec b) {
        const Vec bits = _mm_setr_epi32(1, 2, 4, 8);
        const Vec select =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(lanes)), bits), bits);
        return _mm_or_si128(_mm_and_si128(select, b), _mm_andnot_si128(select, a));
    }
    using InsertionWindows = Sse2;
    // The insertion's register windows (insert_record_windows): lane sets as vectors.
    using LaneSet = Vec;
    static LaneSet above(Vec a, Vec b) { return gt(a, b); }
    static bool every_lane(LaneSet s) { return mask_of(s) == 0xFu; }
    static Vec down_one(Vec v) { return _mm_srli_si128(v, 4); }
    static LaneSet with_top_lane(LaneSet s) { return _mm_or_si128(s, _mm_setr_epi32(0, 0, 0, -1)); }
    static Vec pick(LaneSet s, Vec a, Vec b) {
        return _mm_or_si128(_mm_and_si128(s, b), _mm_andnot_si128(s, a));
    }
};

// The queue of chain positions (TagPass::kQueued): the moves pass their tags on a batch at a time,
// rather than a group at a time, as SSE2 stores each chain record's tag on its own, where the pass
// over a group's positions stores once per position whatever its chain records
// (shift_chain_lanes), and a loop over them would miss its end once per group. The lanes V's
// groups are 32 positions, and V provides, for a vector `Offsets` of eight 16-bit offsets:
// splat_offsets(int16_t), add_offsets(Offsets, Offsets), and store_offsets(int16_t* to,
// const int16_t* lanes, Offsets at), which stores lanes[i] + at[i] to to[i] for i < 8 (`lanes`
// aligned to 16 bytes, `to` not).

// For each byte of a chain mask, its set bits in the scan's order (the lowest first if kScanUp)
// and their number; the entries past the number are not used.
template <bool kScanUp>
struct ByteLanes {
    alignas(16) int16_t lanes[256][8];
    uint8_t count[256];
};

template <bool kScanUp>
constexpr ByteLanes<kScanUp> byte_lanes() {
    ByteLanes<kScanUp> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned n = 0;
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned bit = kScanUp ? k : 7 - k;
            if ((byte >> bit & 1u) != 0) {
                table.lanes[byte][n++] = static_cast<int16_t>(bit);
            }
        }
        table.count[byte] = static_cast<uint8_t>(n);
    }
    return table;
}

template <bool kScanUp>
inline constexpr ByteLanes<kScanUp> kByteLanes = byte_lanes<kScanUp>();

// The chain tags of a move, for a V that queues its chain positions: a group's positions are
// queued in the scan's order as 16-bit offsets from `base`, a byte of its chain mask at a time from
// a table (no branch, one vector store each), and their tags are passed on when the queue holds
// kBatch of them, when a group lies out of the offsets' reach, when a word must be taken at once
// (one of all chain records, or one not whole in the stretch), and when the move ends: one load
// and one store per chain record, in a loop whose end is missed once per batch. The writes of a
// move come in an order of their own, but each chain record receives the same tag, that of the
// chain record after it in the scan.
template <class V, bool kScanUp>
struct ChainQueue {
    static constexpr uint32_t kBatch = kQueueBatch;
    static constexpr intptr_t kReach =
        kQueueReach;  // offsets up to kReach + 31 from `base`, either way
    static constexpr unsigned kGroup = 4 * V::kLanes;
    static_assert(kGroup == 32, "a group's chain mask of four bytes");
    // The queue, an object of its own, so that the queue's other fields stay in registers while
    // its offsets go to pass_on_queue: room for a whole group queued at kBatch, and the padding of
    // the last four.
    struct Storage {
        int16_t offsets[kBatch + kGroup + 8];
    };
    uint32_t* hole;
    uint32_t* base;
    uint32_t count = 0;
    int16_t* const offsets;

    ChainQueue(uint32_t* first_hole, Storage& storage)
        : hole(first_hole), base(first_hole), offsets(storage.offsets) {}

    template <bool kWhole, class Word>
    [[gnu::always_inline]] void pass_word(uint32_t* p, Word word) {
        static_assert(sizeof(Word) * 8 == kGroup, "a group's chain mask in one word");
        if ((word & (word - 1u)) == 0) {
            if (word != 0) {
                pass_one(p + lowest_bit(word));
            }
            return;
        }
        if constexpr (kWhole) {
            if (!one_run(word)) {
                queue_group(p, static_cast<uint32_t>(word));
                return;
            }
        }
        pass_on();
        hole = pass_chain_word<V, kScanUp, kWhole>(p, word, hole);
    }
    uint32_t* finish() {
        pass_on();
        return hole;
    }

private:
    static bool out_of_reach(intptr_t offset) {
        return static_cast<uintptr_t>(offset + kReach) > static_cast<uintptr_t>(2 * kReach);
    }
    void pass_on() {
        if (count != 0) {
            hole = pass_on_queue(hole, base, offsets, count);
            count = 0;
        }
    }
    // Passes on the tags of the n > 0 chain positions queued at `queued`, from `hole`; returns the
    // new hole. Four at a time: the last position fills the last four, and passes its tag on to
    // itself, a chain record that receives its tag later.
    [[gnu::noinline]] static uint32_t* pass_on_queue(uint32_t* hole, uint32_t* const from,
                                                     int16_t* queued, const uint32_t n) {
        const int16_t last = queued[n - 1];
        queued[n] = last;
        queued[n + 1] = last;
        queued[n + 2] = last;
        for (uint32_t i = 0; i < n; i += 4) {
            uint32_t* const next0 = from + queued[i];
            uint32_t* const next1 = from + queued[i + 1];
            uint32_t* const next2 = from + queued[i + 2];
            uint32_t* const next3 = from + queued[i + 3];
            *hole = *next0;
            *next0 = *next1;
            *next1 = *next2;
            *next2 = *next3;
            hole = next3;
        }
        return hole;
    }
    // A group of 32 positions at p, whole in the stretch, with more than one chain record.
    [[gnu::always_inline]] void queue_group(uint32_t* p, uint32_t chain) {
        intptr_t at = p - base;
        if (count > kBatch || out_of_reach(at)) {
            pass_on();
            base = p;
            at = 0;
        }
        uint32_t n = count;
        const auto group_at = V::splat_offsets(static_cast<int16_t>(at));
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned byte = kScanUp ? k : 3 - k;
            const unsigned lanes = chain >> (8 * byte) & 0xFFu;
            V::store_offsets(
                offsets + n, kByteLanes<kScanUp>.lanes[lanes],
                V::add_offsets(group_at, V::splat_offsets(static_cast<int16_t>(8 * byte))));
            n += kByteLanes<kScanUp>.count[lanes];
        }
        count = n;
    }
    // A single chain record: queued behind others, else passed on at once.
    [[gnu::always_inline]] void pass_one(uint32_t* p) {
        const intptr_t at = p - base;
        if (count == 0 || count > kBatch || out_of_reach(at)) {
            pass_on();
            *hole = *p;
            hole = p;
            return;
        }
        offsets[count++] = static_cast<int16_t>(at);
    }
};

// The moves' lanes: two SSE2 registers taken as one of eight lanes, so that a move's groups are
// 32 positions and its scan tests once per 32 positions where no chain record lies.
struct Sse2Pairs {
    struct Vec {
        __m128i low;
        __m128i high;
    };
    static constexpr FormChoices kChoices = kSse2Choices;
    static constexpr unsigned kLanes = kChoices.move_lanes;
    template <bool kScanUp>
    using TagQueue = ChainQueue<Sse2Pairs, kScanUp>;

    static Vec splat(uint32_t v) { return {Sse2::splat(v), Sse2::splat(v)}; }
    static Vec load(const uint32_t* p) { return {Sse2::load(p), Sse2::load(p + 4)}; }
    static Vec loadu(const uint32_t* p) { return {Sse2::loadu(p), Sse2::loadu(p + 4)}; }
    static void storeu(uint32_t* p, Vec v) {
        Sse2::storeu(p, v.low);
        Sse2::storeu(p + 4, v.high);
    }
    static Vec loadu_lanes(const uint32_t* p, unsigned lanes) {
        return load_selected_lanes<Sse2Pairs>(p, lanes);
    }
    static unsigned eq_mask(Vec a, Vec b) {
        return Sse2::eq_mask(a.low, b.low) | Sse2::eq_mask(a.high, b.high) << 4;
    }
    // Both halves of `key` hold the key.
    static bool any_eq4(const uint32_t* p, Vec key) {
        return _mm_movemask_epi8(_mm_or_si128(Sse2::eq4_lanes(p, key.low),
                                              Sse2::eq4_lanes(p + 16, key.low))) != 0;
    }
    // The chain positions of the four aligned blocks at p (32 positions), as chain_bits4 has
    // them (bit b for position p + b), for GroupLoop::kInlinedMaskPacked: each pair of compares
    // packed to 16-bit lanes as it comes, each two pairs to bytes (a lane of all ones stays all
    // ones), one byte mask per 16 positions.
    static uint32_t chain_bits4_packed(const uint32_t* p, Vec key) {
        auto sixteen = [&](const uint32_t* q) -> uint32_t {
            const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(Sse2::load(q), key.low),
                                                _mm_cmpeq_epi32(Sse2::load(q + 4), key.low));
            const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(Sse2::load(q + 8), key.low),
                                                 _mm_cmpeq_epi32(Sse2::load(q + 12), key.low));
            return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        };
        return sixteen(p) | sixteen(p + 16) << 16;
    }
    static __m128i splat_offsets(int16_t at) { return _mm_set1_epi16(at); }
    static __m128i add_offsets(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static void store_offsets(int16_t* to, const int16_t* lanes, __m128i at) {
        const __m128i sum =
            _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)), at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), sum);
    }
};

}  // namespace

SORTBENCH_KERNEL_ENTRY void insert_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t n) {
    insert_sort_vec<Sse2>(keys, tags, n);
}

SORTBENCH_KERNEL_ENTRY void replace_left_sse2(uint32_t* keys, uint32_t* tags, uint32_t first,
                                              uint32_t last) {
    replace_vec<Sse2Pairs, false>(keys, tags, first, last);
}

SORTBENCH_KERNEL_ENTRY void replace_right_sse2(uint32_t* keys, uint32_t* tags, uint32_t first,
                                               uint32_t last) {
    replace_vec<Sse2Pairs, true>(keys, tags, first, last);
}

SORTBENCH_KERNEL_ENTRY void exchange_blocks_sse2(uint32_t* keys, uint32_t* tags, uint32_t mid,
                                                 uint32_t L, uint32_t R) {
    exchange_blocks_vec<Sse2>(keys, tags, mid, L, R);
}

SORTBENCH_KERNEL_ENTRY void replace_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t lo,
                                              uint32_t hi) {
    sort_range(VectorPolicy<Sse2>{}, keys, tags, lo, hi);
}

SORTBENCH_KERNEL_ENTRY void replace_sort_sse2_with_moves(uint32_t* keys, uint32_t* tags,
                                                         uint32_t lo, uint32_t hi, MoveFn left,
                                                         MoveFn right) {
    sort_range(VectorPolicyWithMoves<Sse2>{{{}, left, right}, {}}, keys, tags, lo, hi);
}
