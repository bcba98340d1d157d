// The insertion floor's replay in SSE2 blocks of four records: whole blocks take their shifted
// contents from one load at an offset of one position, as the SSE2 insertion sort's do.
#include <emmintrin.h>

#include "floor_insert_impl.h"
#include "floor_inserts.h"

namespace {

struct Sse2 {
    using Vec = __m128i;
    using Mask = __m128i;
    static constexpr unsigned kLanes = 4;
    // Where the blocks start to cost less than the C library's memmove at this level, every
    // insertion the same length (docs/journal/2027-01-03-insertion-floor-in-form-blocks.md).
    static constexpr uint32_t kBlocksFrom = 128;
    static constexpr bool kByLoad = true;
    static Vec splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) { return _mm_load_si128(reinterpret_cast<const Vec*>(p)); }
    static void store(uint32_t* p, Vec v) { _mm_store_si128(reinterpret_cast<Vec*>(p), v); }
    static Vec loadu(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
    static void storeu(uint32_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), v); }
    static Vec shift_in(Vec cur, Vec lower) {
        return _mm_or_si128(_mm_slli_si128(cur, 4), _mm_srli_si128(lower, 12));
    }
    static Mask moving(int above, int up_to) {
        const Vec lanes = _mm_setr_epi32(0, 1, 2, 3);
        return _mm_andnot_si128(_mm_cmpgt_epi32(lanes, _mm_set1_epi32(up_to)),
                                _mm_cmpgt_epi32(lanes, _mm_set1_epi32(above)));
    }
    static Mask lane(int l) {
        return _mm_cmpeq_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(l));
    }
    static Vec blend(Mask m, Vec a, Vec b) {
        return _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, a));
    }
    // The lanes whose key lies below `below`'s (unsigned: SSE2 compares signed words).
    static unsigned falling(Vec keys, Vec below) {
        const Vec top = _mm_set1_epi32(static_cast<int>(0x80000000u));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(
            _mm_cmpgt_epi32(_mm_xor_si128(below, top), _mm_xor_si128(keys, top)))));
    }
};

}  // namespace

void replay_insert_shifts_sse2(uint32_t* keys, uint32_t* tags, uint32_t n,
                               const InsertShift* shifts, size_t count) {
    replay_insert_shifts_in_blocks<Sse2>(keys, tags, n, shifts, count);
}
