// The insertion floor's replay in AVX2 blocks of eight records: whole blocks take their shifted
// contents from the aligned block below, each block rotated once (a lane-crossing shuffle) and
// blended, as the AVX2 insertion sort's do.
#include <immintrin.h>

#include "floor_insert_impl.h"
#include "floor_inserts.h"

namespace {

struct Avx2 {
    using Vec = __m256i;
    using Mask = __m256i;
    static constexpr unsigned kLanes = 8;
    // Where the blocks start to cost less than the C library's memmove at this level, every
    // insertion the same length (docs/journal/2027-01-03-insertion-floor-in-form-blocks.md).
    static constexpr uint32_t kBlocksFrom = 768;
    static constexpr bool kByLoad = false;
    static Vec splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) {
        return _mm256_load_si256(reinterpret_cast<const Vec*>(p));
    }
    static void store(uint32_t* p, Vec v) { _mm256_store_si256(reinterpret_cast<Vec*>(p), v); }
    static Vec loadu(const uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    static void storeu(uint32_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    static Vec shift_in(Vec cur, Vec lower) {
        return _mm256_alignr_epi8(cur, _mm256_permute2x128_si256(lower, cur, 0x21), 12);
    }
    static Vec prepare_shift(Vec v) {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 0, 1, 2, 3, 4, 5, 6));
    }
    static Vec shift_prepared(Vec cur, Vec lower) { return _mm256_blend_epi32(cur, lower, 0x01); }
    static Vec lane_numbers() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static Mask moving(int above, int up_to) {
        return _mm256_andnot_si256(_mm256_cmpgt_epi32(lane_numbers(), _mm256_set1_epi32(up_to)),
                                   _mm256_cmpgt_epi32(lane_numbers(), _mm256_set1_epi32(above)));
    }
    static Mask lane(int l) { return _mm256_cmpeq_epi32(lane_numbers(), _mm256_set1_epi32(l)); }
    static Vec blend(Mask m, Vec a, Vec b) { return _mm256_blendv_epi8(a, b, m); }
    // The lanes whose key lies below `below`'s (unsigned: AVX2 compares signed words).
    static unsigned falling(Vec keys, Vec below) {
        const Vec top = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
            _mm256_cmpgt_epi32(_mm256_xor_si256(below, top), _mm256_xor_si256(keys, top)))));
    }
};

}  // namespace

void replay_insert_shifts_avx2(uint32_t* keys, uint32_t* tags, uint32_t n,
                               const InsertShift* shifts, size_t count) {
    replay_insert_shifts_in_blocks<Avx2>(keys, tags, n, shifts, count);
}
