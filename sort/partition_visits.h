// Library-internal: a vector form's visits of a partition's positions, a register on each side of
// the pivot at a time, and its skims over the steps that move nothing; VectorMoves, the policy that
// brings them and the form's moves and exchange into the straight replace sort
// (replace_sort_impl.h). Lane contract: vector_lanes.h; the form contract: sort_variants.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "block_exchange.h"
#include "replace_sort_impl.h"
#include "vector_lanes.h"
#include "vector_moves.h"

namespace {

// Whether V's compares give vectors, which the skims combine in registers (the V interface above).
template <class V, class = void>
struct ComparesToVectors : std::false_type {};
template <class V>
struct ComparesToVectors<V, std::void_t<decltype(void(V::gt(V::splat(0), V::splat(0))))>>
    : std::true_type {};

// The partitions' steps from the one at `distance` (W positions on each side of mid, from that
// distance on) up to the first that fails, or up to the first that is not whole (one reaching
// past `reach`): returns that step's distance. fails(left, right), left and right the addresses
// of the step's lowest key on each side, gives a step's result; combine(a, b) joins two results
// (of consecutive steps); failed(result) says whether a result fails. Four steps at a time, their
// results combined into one test, while four are left.
template <uint32_t W, class Fails, class Combine, class Failed>
[[gnu::always_inline]] inline uint32_t first_failing_step(const uint32_t* keys, uint32_t mid,
                                                          uint32_t distance, uint32_t reach,
                                                          Fails fails, Combine combine,
                                                          Failed failed) {
    if (distance + W - 1 > reach) {
        return distance;
    }
    const uint32_t steps = (reach - distance + 1) / W;
    const uint32_t* left = keys + mid - distance - (W - 1);
    const uint32_t* right = keys + mid + distance;
    uint32_t step = 0;
    for (; step + 4 <= steps; step += 4) {  // hot loop: skim, four steps
        const uint32_t* l = left - step * W;
        const uint32_t* r = right + step * W;
        if (failed(combine(combine(fails(l, r), fails(l - W, r + W)),
                           combine(fails(l - 2 * W, r + 2 * W), fails(l - 3 * W, r + 3 * W))))) {
            break;
        }
    }
    for (; step < steps; ++step) {
        if (failed(fails(left - step * W, right + step * W))) {
            break;
        }
    }
    return distance + step * W;
}

// first_failing_step for results that are masks of lanes: a step fails when any lane does.
template <uint32_t W, class Fails>
[[gnu::always_inline]] inline uint32_t first_failing_step(const uint32_t* keys, uint32_t mid,
                                                          uint32_t distance, uint32_t reach,
                                                          Fails fails) {
    return first_failing_step<W>(
        keys, mid, distance, reach, fails, [](unsigned a, unsigned b) { return a | b; },
        [](unsigned lanes) { return lanes != 0; });
}

// Prefetches the keys kSkimAhead positions further out than a skim's next `kPositions` on each
// side (left: below `left`, right: from `right` on), one cache line at a time, but none beyond
// left_end or right_end. An ordered partition reads its range from the middle outwards, down on
// the left, which the hardware's prefetch follows less well than one stream up: where the keys
// had left the core's own caches (`ascending` and `all_equal` after the copy that makes them),
// AVX-512 took 0.012 ms against 0.014 to 0.015 at 100000 records. Only AVX-512 skims this way
// (first_unordered_step): in the other forms' ordered skims (first_failing_step) the prefetch
// measured the same with AVX2 and worse with SSE2 (efficiency 0.59 to 0.68 against 0.67 to 0.80 on
// `ascending` and `all_equal`), and in the skims over runs at a side's boundary 1.02 to 1.04 of
// the time on `2_keys`.
constexpr uint32_t kSkimAhead = 256;
template <uint32_t kPositions>
[[gnu::always_inline]] inline void prefetch_skim_ahead(const uint32_t* left,
                                                       const uint32_t* left_end,
                                                       const uint32_t* right,
                                                       const uint32_t* right_end) {
    constexpr uint32_t kLine = 64 / sizeof(uint32_t);
    for (uint32_t k = 0; k < kPositions; k += kLine) {
        const uint32_t ahead = kSkimAhead + k;
        __builtin_prefetch(static_cast<uintptr_t>(left - left_end) > ahead ? left - ahead
                                                                           : left_end);
        __builtin_prefetch(static_cast<uintptr_t>(right_end - right) > ahead ? right + ahead
                                                                             : right_end);
    }
}

// The steps of an ordered partition from the one at `distance` up to the first with a key out of
// order on either side (a left key above the one next above it, a right key below the one next
// below it), or up to the first that is not whole: returns that step's distance. As
// first_failing_step, but each step loads one block per side: the keys one position further in
// come from that block and the block of the step before (V::shift_out, V::shift_in), where a
// second load at an offset of one position would span two cache lines (always so for 64-byte
// blocks). Before the first step, the inner blocks are the W keys next inward of each side's
// block: they may reach across mid, but no further than the other side's block of that step,
// which is whole, so they stay inside the range.
template <class V>
[[gnu::always_inline]] inline uint32_t first_unordered_step(const uint32_t* keys, uint32_t mid,
                                                            uint32_t distance, uint32_t reach) {
    using Vec = typename V::Vec;
    constexpr uint32_t W = V::kLanes;
    if (distance + W - 1 > reach) {
        return distance;
    }
    const uint32_t steps = (reach - distance + 1) / W;
    const uint32_t* left = keys + mid - distance - (W - 1);
    const uint32_t* right = keys + mid + distance;
    Vec inner_left = V::loadu(left + W);
    Vec inner_right = V::loadu(right - W);
    auto fails = [](Vec l, Vec l_inner, Vec r, Vec r_inner) {
        return V::gt_mask(l, V::shift_out(l, l_inner)) | V::gt_mask(V::shift_in(r, r_inner), r);
    };
    // Positions mid - reach and mid + reach lie in the range (the right side is the shorter).
    const uint32_t* const left_end = keys + mid - reach;
    const uint32_t* const right_end = keys + mid + reach;
    uint32_t step = 0;
    for (; step + 4 <= steps; step += 4) {  // hot loop: ordered skim, four steps
        const uint32_t* l = left - step * W;
        const uint32_t* r = right + step * W;
        prefetch_skim_ahead<4 * W>(l, left_end, r, right_end);
        const Vec l0 = V::loadu(l), l1 = V::loadu(l - W), l2 = V::loadu(l - 2 * W),
                  l3 = V::loadu(l - 3 * W);
        const Vec r0 = V::loadu(r), r1 = V::loadu(r + W), r2 = V::loadu(r + 2 * W),
                  r3 = V::loadu(r + 3 * W);
        if ((fails(l0, inner_left, r0, inner_right) | fails(l1, l0, r1, r0) |
             fails(l2, l1, r2, r1) | fails(l3, l2, r3, r2)) != 0) {
            break;
        }
        inner_left = l3;
        inner_right = r3;
    }
    for (; step < steps; ++step) {
        const Vec l = V::loadu(left - step * W);
        const Vec r = V::loadu(right + step * W);
        if (fails(l, inner_left, r, inner_right) != 0) {
            break;
        }
        inner_left = l;
        inner_right = r;
    }
    return distance + step * W;
}

// VectorMoves::skim for V whose compares give vectors, with the runs at the boundaries fixed:
// the steps from `distance` up to the first where a left key's place (above the pivot or not)
// differs from kLeftRun or a right key's (below the pivot or not) from kRightRun, or up to the
// first that is not whole. Four steps' compares are combined in registers, and-ed on a side
// expected in its run (every lane set), or-ed on the other (none set), and tested once: one mask
// per side instead of one per side and step.
template <class V, bool kLeftRun, bool kRightRun>
uint32_t first_step_off_runs(const uint32_t* keys, uint32_t mid, uint32_t distance, uint32_t reach,
                             uint32_t pivot_key) {
    using Vec = typename V::Vec;
    constexpr unsigned kAll = (1u << V::kLanes) - 1u;
    // Per side, the lanes of misplaced keys: on the left above the pivot, on the right below it.
    struct Sides {
        Vec left, right;
    };
    const Vec pivot = V::splat(pivot_key);
    return first_failing_step<V::kLanes>(
        keys, mid, distance, reach,
        [&](const uint32_t* l, const uint32_t* r) {
            return Sides{V::gt(V::loadu(l), pivot), V::gt(pivot, V::loadu(r))};
        },
        [](Sides a, Sides b) {
            return Sides{kLeftRun ? V::both(a.left, b.left) : V::either(a.left, b.left),
                         kRightRun ? V::both(a.right, b.right) : V::either(a.right, b.right)};
        },
        [](Sides lanes) {
            return ((V::mask_of(lanes.left) ^ (kLeftRun ? kAll : 0u)) |
                    (V::mask_of(lanes.right) ^ (kRightRun ? kAll : 0u))) != 0;
        });
}

// The lanes a set's moves use: V::Moves where V names one, else V.
template <class V, class = void>
struct MoveLanesOf {
    using type = V;
};
template <class V>
struct MoveLanesOf<V, std::void_t<typename V::Moves>> {
    using type = typename V::Moves;
};
template <class V>
using MoveLanes = typename MoveLanesOf<V>::type;

// The moves of V as the replace sort's policy (replace_sort_impl.h), inlined into its partitions,
// and its search for misplaced records, a vector of keys on each side of mid at a time.
template <class V>
struct VectorMoves {
    static constexpr uint32_t kVisitLanes = V::kLanes;
    static void exchange_blocks(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L,
                                uint32_t R) {
        exchange_blocks_vec<V>(keys, tags, mid, L, R);
    }
    static VisitedKeys visit(const uint32_t* keys, uint32_t mid, uint32_t distance,
                             uint32_t pivot_key, uint32_t last_left_key, uint32_t last_right_key) {
        using Vec = typename V::Vec;
        const Vec pivot = V::splat(pivot_key);
        // Lane k of each: the key at distance + k from mid; of the inner ones, at distance + k - 1.
        const Vec left = V::reverse(V::loadu(keys + mid - distance - (V::kLanes - 1)));
        const Vec right = V::loadu(keys + mid + distance);
        const Vec left_inner = V::shift_in(left, V::splat(last_left_key));
        const Vec right_inner = V::shift_in(right, V::splat(last_right_key));
        return {V::gt_mask(left, pivot), V::gt_mask(pivot, right),
                V::gt_mask(left, left_inner) == 0, V::gt_mask(right_inner, right) == 0};
    }
    // The steps that move nothing while the partition has found its keys in order: each side
    // compared with itself one position further in (those keys are unchanged, as nothing has
    // moved). Keys in order from the pivot's outward are all in place, so no other compare is
    // needed. Returns the distance of the first step out of order (and clears `ordered`), or of
    // the first one that is not whole.
    static uint32_t skim_ordered(const uint32_t* keys, uint32_t mid, uint32_t distance,
                                 uint32_t reach, bool& ordered) {
        // The left keys in memory order: not rising going outward is not falling going up.
        uint32_t next;
        if constexpr (V::kSkimsByLoad && ComparesToVectors<V>::value) {
            next = first_failing_step<V::kLanes>(
                keys, mid, distance, reach,
                [](const uint32_t* left, const uint32_t* right) {
                    return V::either(V::gt(V::loadu(left), V::loadu(left + 1)),
                                     V::gt(V::loadu(right - 1), V::loadu(right)));
                },
                [](typename V::Vec a, typename V::Vec b) { return V::either(a, b); },
                [](typename V::Vec lanes) { return V::mask_of(lanes) != 0; });
        } else if constexpr (V::kSkimsByLoad) {
            next = first_failing_step<V::kLanes>(
                keys, mid, distance, reach, [](const uint32_t* left, const uint32_t* right) {
                    return V::gt_mask(V::loadu(left), V::loadu(left + 1)) |
                           V::gt_mask(V::loadu(right - 1), V::loadu(right));
                });
        } else {
            next = first_unordered_step<V>(keys, mid, distance, reach);
        }
        ordered = next + V::kLanes - 1 > reach;
        return next;
    }
    // The steps that move nothing, each side's keys all in place, or all misplaced in the run at
    // its boundary (left_run, right_run): returns the distance of the first other step, or of the
    // first one that is not whole.
    static uint32_t skim(const uint32_t* keys, uint32_t mid, uint32_t distance, uint32_t reach,
                         uint32_t pivot_key, bool left_run, bool right_run) {
        if constexpr (ComparesToVectors<V>::value) {
            if (left_run) {
                return right_run ? first_step_off_runs<V, true, true>(keys, mid, distance, reach,
                                                                      pivot_key)
                                 : first_step_off_runs<V, true, false>(keys, mid, distance, reach,
                                                                       pivot_key);
            }
            return right_run
                       ? first_step_off_runs<V, false, true>(keys, mid, distance, reach, pivot_key)
                       : first_step_off_runs<V, false, false>(keys, mid, distance, reach,
                                                              pivot_key);
        }
        constexpr unsigned kAll = (1u << V::kLanes) - 1u;
        const unsigned left_expected = left_run ? kAll : 0u;
        const unsigned right_expected = right_run ? kAll : 0u;
        const typename V::Vec pivot = V::splat(pivot_key);
        return first_failing_step<V::kLanes>(
            keys, mid, distance, reach, [&](const uint32_t* left, const uint32_t* right) {
                return (V::gt_mask(V::loadu(left), pivot) ^ left_expected) |
                       (V::gt_mask(pivot, V::loadu(right)) ^ right_expected);
            });
    }
    static void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        replace_left_vec<MoveLanes<V>>(keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        replace_right_vec<MoveLanes<V>>(keys, tags, first, last);
    }
};

// VectorMoves' search for misplaced records with other moves, called through pointers.
template <class V>
struct SearchWithMoves : PointerMoves, VectorMoves<V> {
    using PointerMoves::left;
    using PointerMoves::right;
};

}  // namespace
