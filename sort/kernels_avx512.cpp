// AVX-512 (F and BW) forms of the moves and of the insertion sort: sixteen keys per register,
// with masked loads and stores for the blocks at the ends of a shift.
#include <immintrin.h>

#include <cstdint>

#include "insert_sort_vec.h"
#include "partition_visits.h"
#include "replace_sort_impl.h"
#include "x86_kernels.h"

namespace {

struct Avx512 {
    using Vec = __m512i;
    static constexpr unsigned kLanes = 16;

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
    // valignd is one instruction on two sources, and a 64-byte load at an offset of one position
    // would span two cache lines every time.
    static constexpr bool kSkimsByLoad = false;
    static constexpr bool kShiftByLoad = false;
    static Vec prepare_shift(Vec v) { return v; }
    static Vec shift_prepared(Vec cur, Vec lower) { return shift_in(cur, lower); }
    static Vec blend(unsigned lanes, Vec a, Vec b) {
        return _mm512_mask_blend_epi32(k(lanes), a, b);
    }
    static constexpr bool kStoresEveryBlock = false;
    // The chain lanes' tags packed from lane 0 up, moved one lane along, and spread back over the
    // chain lanes; the chain lane that receives no neighbour's tag is not stored.
    template <bool kWhole>
    static void store_chain_tags_up(uint32_t* p, Vec tags, unsigned chain) {
        const Vec packed = _mm512_maskz_compress_epi32(k(chain), tags);
        const Vec moved = _mm512_maskz_expand_epi32(
            k(chain), _mm512_mask_alignr_epi32(packed, k(0xFFFFu), packed, packed, 15));
        storeu_lanes(p, moved, chain & (chain - 1u));  // all but the lowest
    }
    template <bool kWhole>
    static void store_chain_tags_down(uint32_t* p, Vec tags, unsigned chain) {
        const Vec packed = _mm512_maskz_compress_epi32(k(chain), tags);
        const Vec moved = _mm512_maskz_expand_epi32(
            k(chain), _mm512_mask_alignr_epi32(packed, k(0xFFFFu), packed, packed, 1));
        storeu_lanes(p, moved, chain ^ 1u << highest_lane(chain));  // all but the highest
    }
};

}  // namespace

void insert_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t n) {
    insert_sort_vec<Avx512>(keys, tags, n);
}

void replace_left_avx512(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    replace_left_vec<Avx512>(keys, tags, first, last);
}

void replace_right_avx512(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    replace_right_vec<Avx512>(keys, tags, first, last);
}

void exchange_blocks_avx512(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R) {
    exchange_blocks_vec<Avx512>(keys, tags, mid, L, R);
}

void replace_sort_avx512(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    sort_range(VectorMoves<Avx512>{}, keys, tags, lo, hi);
}

void replace_sort_avx512_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                    KernelMoveFn left, KernelMoveFn right) {
    sort_range(SearchWithMoves<Avx512>{{left, right}, {}}, keys, tags, lo, hi);
}
