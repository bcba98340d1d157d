// The move-stretch scan with AVX2: eight keys per compare, masked loads at the ends of a stretch.
#include <immintrin.h>

#include "floor_scan_impl.h"
#include "floor_scans.h"

namespace {

// Supplies the scan template with eight-lane operations that turn each compare into a bit mask,
// bit l for lane l. The template steps back to a block start before calling, which the aligned
// loads rely on, and tests only whether the joined masks are nonzero.
struct Avx2 {
    using Vec = __m256i;
    static constexpr unsigned kLanes = 8;
    static Vec splat(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Vec load(const uint32_t* p) {
        return _mm256_load_si256(reinterpret_cast<const Vec*>(p));
    }
    static unsigned bits(Vec lanes_set) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes_set)));
    }
    static unsigned eq(const uint32_t* p, Vec key) {
        return bits(_mm256_cmpeq_epi32(load(p), key));
    }
    static unsigned eq4(const uint32_t* p, Vec key) {
        return bits(_mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi32(load(p), key), _mm256_cmpeq_epi32(load(p + 8), key)),
            _mm256_or_si256(_mm256_cmpeq_epi32(load(p + 16), key),
                            _mm256_cmpeq_epi32(load(p + 24), key))));
    }
    static unsigned eq_lanes(const uint32_t* p, unsigned lanes, Vec key) {
        const Vec lane_bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        // Lane l becomes all ones where bit l of lanes is set, as the masked load goes by each
        // lane's top bit: 0x05 selects lanes 0 and 2.
        const Vec select = _mm256_cmpeq_epi32(
            _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(lanes)), lane_bits), lane_bits);
        const Vec loaded = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), select);
        // Unselected lanes load as zero and would match a key of 0, so their bits are dropped.
        return bits(_mm256_cmpeq_epi32(loaded, key)) & lanes;
    }
};

}  // namespace

uint64_t scan_move_stretches_avx2(const uint32_t* keys, const MoveStretch* stretches,
                                  size_t count) {
    return scan_stretches<Avx2>(keys, stretches, count);
}
