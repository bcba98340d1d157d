// The move-stretch scan with SSE2: four keys per compare; SSE2 has no masked load, so the lanes at
// the ends of a stretch are compared one by one.
#include <emmintrin.h>

#include "floor_scan_impl.h"
#include "floor_scans.h"

namespace {

struct Sse2 {
    using Vec = __m128i;
    static constexpr unsigned kLanes = 4;
    static Vec splat(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) { return _mm_load_si128(reinterpret_cast<const Vec*>(p)); }
    static unsigned bits(Vec lanes_set) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes_set)));
    }
    static unsigned eq(const uint32_t* p, Vec key) { return bits(_mm_cmpeq_epi32(load(p), key)); }
    static unsigned eq4(const uint32_t* p, Vec key) {
        return bits(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi32(load(p), key), _mm_cmpeq_epi32(load(p + 4), key)),
            _mm_or_si128(_mm_cmpeq_epi32(load(p + 8), key), _mm_cmpeq_epi32(load(p + 12), key))));
    }
    static unsigned eq_lanes(const uint32_t* p, unsigned lanes, Vec key) {
        const uint32_t wanted = static_cast<uint32_t>(_mm_cvtsi128_si32(key));
        unsigned hits = 0;
        for (unsigned l = 0; l < kLanes; ++l) {
            if ((lanes >> l & 1u) != 0 && p[l] == wanted) {
                hits |= 1u << l;
            }
        }
        return hits;
    }
};

}  // namespace

uint64_t scan_move_stretches_sse2(const uint32_t* keys, const MoveStretch* stretches,
                                  size_t count) {
    return scan_stretches<Sse2>(keys, stretches, count);
}
