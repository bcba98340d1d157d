// The move-stretch scan with AVX-512 (F and BW): sixteen keys per compare, masked compares at the
// ends of a stretch.
#include <immintrin.h>

#include "floor_scan_impl.h"
#include "floor_scans.h"

namespace {

// Supplies the scan template with sixteen-lane operations whose compares give the bit mask
// directly, bit l for lane l. Each p must lie on a 64-byte boundary, as the template's block
// starts do.
struct Avx512 {
    using Vec = __m512i;
    static constexpr unsigned kLanes = 16;
    static Vec splat(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    static unsigned eq(const uint32_t* p, Vec key) {
        return _mm512_cmpeq_epi32_mask(_mm512_load_si512(p), key);
    }
    static unsigned eq4(const uint32_t* p, Vec key) {
        const __mmask16 low = _mm512_kor(_mm512_cmpeq_epi32_mask(_mm512_load_si512(p), key),
                                         _mm512_cmpeq_epi32_mask(_mm512_load_si512(p + 16), key));
        const __mmask16 high = _mm512_kor(_mm512_cmpeq_epi32_mask(_mm512_load_si512(p + 32), key),
                                          _mm512_cmpeq_epi32_mask(_mm512_load_si512(p + 48), key));
        // The four blocks share sixteen bits, so a hit no longer tells which block it came from.
        return _mm512_kor(low, high);
    }
    static unsigned eq_lanes(const uint32_t* p, unsigned lanes, Vec key) {
        const __mmask16 k = static_cast<__mmask16>(lanes);
        // Unselected lanes are not read and become zero; masking the compare as well keeps a key
        // of 0 from matching them.
        return _mm512_mask_cmpeq_epi32_mask(k, _mm512_maskz_load_epi32(k, p), key);
    }
};

}  // namespace

uint64_t scan_move_stretches_avx512(const uint32_t* keys, const MoveStretch* stretches,
                                    size_t count) {
    return scan_stretches<Avx512>(keys, stretches, count);
}
