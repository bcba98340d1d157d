// SSE2 forms of the moves and of the insertion sort: four keys per register.
#include <emmintrin.h>

#include <cstdint>

#include "insert_sort_vec.h"
#include "partition_visits.h"
#include "replace_sort_impl.h"
#include "x86_kernels.h"

namespace {

struct Sse2Pairs;

struct Sse2 {
    using Vec = __m128i;
    // The moves take two registers as one (Sse2Pairs).
    using Moves = Sse2Pairs;
    static constexpr unsigned kLanes = 4;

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
    static bool any_eq4(const uint32_t* p, Vec key) {
        return _mm_movemask_epi8(eq4_lanes(p, key)) != 0;
    }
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
    static constexpr bool kSkimsByLoad = true;
    // Each block is rotated up by one lane once, and a shift then takes lane 0 from the rotated
    // lower block; loads stay aligned.
    static constexpr bool kShiftByLoad = true;
    static Vec prepare_shift(Vec v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 1, 0, 3)); }
    static Vec shift_prepared(Vec cur, Vec lower) {
        return _mm_castps_si128(_mm_move_ss(_mm_castsi128_ps(cur), _mm_castsi128_ps(lower)));
    }
    static Vec blend(unsigned lanes, Vec a, Vec b) {
        const Vec bits = _mm_setr_epi32(1, 2, 4, 8);
        const Vec select =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(lanes)), bits), bits);
        return _mm_or_si128(_mm_and_si128(select, b), _mm_andnot_si128(select, a));
    }
};

// The moves' lanes: two SSE2 registers taken as one of eight lanes, so that a move's groups are
// 32 positions and its scan tests once per 32 positions where no chain record lies. Against
// groups of 16 (least of 3 processes): the program's data took 0.92 of the time, random keys and
// the sawtooth 0.93, 16 distinct keys the same, 2 distinct keys 1.06 (whose all-chain groups,
// moved as memory moves, are fewer at 32 positions).
struct Sse2Pairs {
    struct Vec {
        __m128i low;
        __m128i high;
    };
    static constexpr unsigned kLanes = 8;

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
    // The group loops' placement (see place_group_loop): with GCC 12 they then start 32 (left
    // move) and 48 (right move) bytes past a 64-byte boundary. Pads of 8 to 40 bytes measured
    // alike on AMD family 26 (groups of 16); 0 and 48 bytes, which put one of them at or next to a
    // boundary, cost 10 to 12% on sparse chains.
    static constexpr unsigned kGroupLoopPad = 24;
    static constexpr bool kQueuesChainPositions = true;
    static __m128i splat_offsets(int16_t at) { return _mm_set1_epi16(at); }
    static __m128i add_offsets(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static void store_offsets(int16_t* to, const int16_t* lanes, __m128i at) {
        const __m128i sum =
            _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)), at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), sum);
    }
};

}  // namespace

void insert_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t n) {
    insert_sort_vec<Sse2>(keys, tags, n);
}

void replace_left_sse2(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    replace_left_vec<MoveLanes<Sse2>>(keys, tags, first, last);
}

void replace_right_sse2(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    replace_right_vec<MoveLanes<Sse2>>(keys, tags, first, last);
}

void exchange_blocks_sse2(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R) {
    exchange_blocks_vec<Sse2>(keys, tags, mid, L, R);
}

void replace_sort_sse2(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    sort_range(VectorMoves<Sse2>{}, keys, tags, lo, hi);
}

void replace_sort_sse2_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                  KernelMoveFn left, KernelMoveFn right) {
    sort_range(SearchWithMoves<Sse2>{{left, right}, {}}, keys, tags, lo, hi);
}
