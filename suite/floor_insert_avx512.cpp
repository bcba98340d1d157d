// The insertion floor's replay in AVX-512 blocks of sixteen records: whole blocks take their
// shifted contents from the aligned block below (one two-source shuffle), as the AVX-512 insertion
// sort's do, where a load at an offset of one position would span two cache lines.
#include <immintrin.h>

#include "floor_insert_impl.h"
#include "floor_inserts.h"

namespace {

struct Avx512 {
    using Vec = __m512i;
    using Mask = __mmask16;
    static constexpr unsigned kLanes = 16;
    // Where the blocks start to cost less than the C library's memmove at this level, every
    // insertion the same length (docs/journal/2027-01-03-insertion-floor-in-form-blocks.md).
    static constexpr uint32_t kBlocksFrom = 64;
    static constexpr bool kByLoad = false;
    static Vec splat(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) { return _mm512_load_si512(p); }
    static void store(uint32_t* p, Vec v) { _mm512_store_si512(p, v); }
    static Vec loadu(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void storeu(uint32_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    // The masked form with every lane selected: GCC 12 warns that the plain form's placeholder
    // source is uninitialised.
    static Vec shift_in(Vec cur, Vec lower) {
        return _mm512_mask_alignr_epi32(cur, static_cast<Mask>(0xFFFFu), cur, lower, 15);
    }
    static Vec prepare_shift(Vec v) { return v; }
    static Vec shift_prepared(Vec cur, Vec lower) { return shift_in(cur, lower); }
    // Lanes from l up (l from 0 to 16; l below 0 as 0).
    static unsigned lanes_from(int l) {
        return l <= 0 ? 0xFFFFu : (0xFFFFu << static_cast<unsigned>(l < 16 ? l : 16)) & 0xFFFFu;
    }
    static Mask moving(int above, int up_to) {
        return static_cast<Mask>(lanes_from(above + 1) & ~lanes_from(up_to + 1));
    }
    static Mask lane(int l) {
        return static_cast<Mask>(l < 0 || l >= 16 ? 0u : 1u << static_cast<unsigned>(l));
    }
    static Vec blend(Mask m, Vec a, Vec b) { return _mm512_mask_blend_epi32(m, a, b); }
    // The lanes whose key lies below `below`'s.
    static unsigned falling(Vec keys, Vec below) { return _mm512_cmplt_epu32_mask(keys, below); }
};

}  // namespace

void replay_insert_shifts_avx512(uint32_t* keys, uint32_t* tags, uint32_t n,
                                 const InsertShift* shifts, size_t count) {
    replay_insert_shifts_in_blocks<Avx512>(keys, tags, n, shifts, count);
}
