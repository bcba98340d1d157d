// Library-internal: a vector form's visits of a partition's positions, a register on each side of
// the pivot at a time, and its skims over the steps that move nothing; VectorPolicy, the policy
// that brings them and the form's moves and exchange into the straight replace sort
// (replace_sort_impl.h). Lane contract: vector_lanes.h; the form contract: sort_forms.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "block_exchange.h"
#include "form_choices.h"
#include "replace_sort_impl.h"
#include "vector_lanes.h"
#include "vector_moves.h"

namespace {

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

// VectorPolicy::skim for V whose compares give vectors, with the runs at the boundaries fixed:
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

// A vector form's policy for the replace sort (replace_sort_impl.h): its moves (over the lanes
// V::MoveRegisters), inlined into the partitions, its visits of a vector of keys on each side of
// mid at a time with their skims, and its block exchange.
template <class V>
struct VectorPolicy {
    static_assert(V::kChoices.skim_steps == 4, "the skims' loops are written for four steps");
    static constexpr bool kVisitsAhead = true;
    static constexpr bool kSkims = true;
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
        if constexpr (V::kChoices.ordered_skim == OrderedSkim::kSecondLoad &&
                      V::kChoices.skim_compare == SkimCompare::kInRegisters) {
            next = first_failing_step<V::kLanes>(
                keys, mid, distance, reach,
                [](const uint32_t* left, const uint32_t* right) {
                    return V::either(V::gt(V::loadu(left), V::loadu(left + 1)),
                                     V::gt(V::loadu(right - 1), V::loadu(right)));
                },
                [](typename V::Vec a, typename V::Vec b) { return V::either(a, b); },
                [](typename V::Vec lanes) { return V::mask_of(lanes) != 0; });
        } else {
            static_assert(V::kChoices.ordered_skim == OrderedSkim::kNeighbourBlocks,
                          "a second load's compares are combined in registers");
            next = V::first_unordered_step(keys, mid, distance, reach);
        }
        ordered = next + V::kLanes - 1 > reach;
        return next;
    }
    // The steps that move nothing, each side's keys all in place, or all misplaced in the run at
    // its boundary (left_run, right_run): returns the distance of the first other step, or of the
    // first one that is not whole.
    static uint32_t skim(const uint32_t* keys, uint32_t mid, uint32_t distance, uint32_t reach,
                         uint32_t pivot_key, bool left_run, bool right_run) {
        if constexpr (V::kChoices.skim_compare == SkimCompare::kInRegisters) {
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
    // The moves, inlined: each decides there between the straight loop and the vector scan.
    [[gnu::always_inline]] static void left(uint32_t* keys, uint32_t* tags, uint32_t first,
                                            uint32_t last) {
        replace_vec<typename V::MoveRegisters, false>(keys, tags, first, last);
    }
    [[gnu::always_inline]] static void right(uint32_t* keys, uint32_t* tags, uint32_t first,
                                             uint32_t last) {
        replace_vec<typename V::MoveRegisters, true>(keys, tags, first, last);
    }
    // The moves of the visits' steps: the same, with the stretches of at most one position in
    // place.
    [[gnu::always_inline]] static void step_left(uint32_t* keys, uint32_t* tags, uint32_t first,
                                                 uint32_t last) {
        replace_vec<typename V::MoveRegisters, false, true>(keys, tags, first, last);
    }
    [[gnu::always_inline]] static void step_right(uint32_t* keys, uint32_t* tags, uint32_t first,
                                                  uint32_t last) {
        replace_vec<typename V::MoveRegisters, true, true>(keys, tags, first, last);
    }
};

// VectorPolicy's visits and exchange with other moves, called through pointers (the form table's
// replace_sort_with_moves, for tests).
template <class V>
struct VectorPolicyWithMoves : PointerMoves, VectorPolicy<V> {
    using PointerMoves::left;
    using PointerMoves::right;
    void step_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) const {
        left_fn(keys, tags, first, last);
    }
    void step_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) const {
        right_fn(keys, tags, first, last);
    }
    using VectorPolicy<V>::kVisitsAhead;
    using VectorPolicy<V>::exchange_blocks;
};

}  // namespace
