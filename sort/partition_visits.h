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

// What a policy's visit(keys, mid, distance, pivot_key, last_left_key, last_right_key) gives for
// one step, k < kVisitLanes (at most 16): the positions mid - (distance + k) whose key is above
// pivot_key (bit k of `left`) and mid + distance + k whose key is below it (bit k of `right`), and
// whether each side's keys keep their order going outward from the keys last visited (the left
// ones not rising, the right ones not falling).
struct VisitedKeys {
    unsigned left;   // misplaced on the left, bit k for distance + k
    unsigned right;  // misplaced on the right
    bool left_in_order;
    bool right_in_order;
};

// Bit l of x (l < 16) at bit 2l of the result.
inline uint32_t spread_bits(unsigned x) {
    uint32_t v = x & 0xFFFFu;
    v = (v | v << 8) & 0x00FF00FFu;
    v = (v | v << 4) & 0x0F0F0F0Fu;
    v = (v | v << 2) & 0x33333333u;
    v = (v | v << 1) & 0x55555555u;
    return v;
}

// The partitions' visits of a policy that finds misplaced records ahead (kVisitsAhead), written
// once for the vector forms (VectorPolicy) and the suite's observing policy: the positions at
// Moves::kVisitLanes distances on both sides at a time, while the right side (the shorter) has
// them; their keys are compared first (Moves::visit) and the misplaced records then collected in
// the straight order. A collect only moves records at or nearer mid than its position, so the
// keys further out are still those it compared. With Moves::kSkims, the steps that move nothing
// are passed over (Moves::skim_ordered, Moves::skim). Leaves `scan` as the straight visits would
// have left it at the first step not whole; the straight visits take the rest.
template <class Moves>
[[gnu::always_inline]] inline void visit_by_steps(const PartitionScan<Moves>& scan) {
    const Moves& moves = scan.moves;
    uint32_t* const keys = scan.keys;
    uint32_t* const tags = scan.tags;
    const uint32_t lo = scan.lo;
    const uint32_t hi = scan.hi;
    const uint32_t mid = scan.mid;
    const uint32_t pivot_key = scan.pivot_key;
    uint32_t& distance = scan.distance;
    uint32_t& visits = scan.visits;
    bool& left_ordered = scan.left_ordered;
    bool& right_ordered = scan.right_ordered;
    uint32_t& last_left_key = scan.last_left_key;
    uint32_t& last_right_key = scan.last_right_key;
    uint32_t& left_boundary = scan.left_boundary;
    uint32_t& right_boundary = scan.right_boundary;
    uint32_t& L = scan.L;
    uint32_t& R = scan.R;
    constexpr uint32_t W = Moves::kVisitLanes;
    static_assert(W <= 16, "two masks of lanes interleaved in 32 bits");
    // A run of misplaced records at a side's boundary is collected where it is, moving
    // nothing: it is only counted.
    const auto count_left_run = [&](uint32_t run) {
        L += run;
        left_boundary = left_boundary >= lo + run ? left_boundary - run : lo;
    };
    const auto count_right_run = [&](uint32_t run) {
        R += run;
        right_boundary = hi - right_boundary >= run ? right_boundary + run : hi;
    };
    // Where the last step moved nothing, the form may pass over the steps that move nothing
    // either: those where each side's positions are all misplaced records of its run at the
    // boundary, or all in place.
    bool skims = true;
    const auto skim_steps = [&] {
        if constexpr (Moves::kSkims) {
            const uint32_t from = distance;
            if (left_ordered && right_ordered) {
                // Keys in order have none misplaced: no run to count. Only both sides'
                // order together counts, so a step out of order clears both.
                distance = Moves::skim_ordered(keys, mid, distance, hi - mid, left_ordered);
                right_ordered = left_ordered;
            }
            const bool left_run = left_boundary == mid - distance;
            const bool right_run = right_boundary == mid + distance;
            const uint32_t runs_from = distance;
            distance = Moves::skim(keys, mid, distance, hi - mid, pivot_key, left_run, right_run);
            count_left_run(left_run ? distance - runs_from : 0);
            count_right_run(right_run ? distance - runs_from : 0);
            if (distance != from) {
                visits -= 2 * (distance - from);
                last_left_key = keys[mid - (distance - 1)];
                last_right_key = keys[mid + (distance - 1)];
            }
        }
    };
    while (distance + W - 1 <= hi - mid) {  // hot loop: visit step
        if (skims) {
            skim_steps();
            if (distance + W - 1 > hi - mid) {
                break;
            }
        }
        const VisitedKeys found =
            Moves::visit(keys, mid, distance, pivot_key, last_left_key, last_right_key);
        left_ordered = left_ordered && found.left_in_order;
        right_ordered = right_ordered && found.right_in_order;
        last_left_key = keys[mid - distance - (W - 1)];
        last_right_key = keys[mid + distance + (W - 1)];
        unsigned left = found.left;
        unsigned right = found.right;
        // While every position a side has visited held a misplaced record, its boundary is
        // the next position: a run of misplaced records there collects them where they are,
        // moving nothing, so the run is counted at once (the runs of the two sides touch
        // neither each other's boundary nor the records the other side moves). After the
        // first record in place, every misplaced one on that side makes a move.
        if (left_boundary == mid - distance) {
            const unsigned run = static_cast<unsigned>(__builtin_ctz(~left));
            count_left_run(run);
            left &= ~0u << run;
        }
        if (right_boundary == mid + distance) {
            const unsigned run = static_cast<unsigned>(__builtin_ctz(~right));
            count_right_run(run);
            right &= ~0u << run;
        }
        // Bit 2k: the left position at distance + k; bit 2k + 1: the right one.
        uint32_t misplaced = (left | right) != 0 ? spread_bits(left) | spread_bits(right) << 1 : 0;
        skims = misplaced == 0;
        while (misplaced != 0) {  // hot loop: misplaced record
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(misplaced));
            misplaced &= misplaced - 1u;
            const uint32_t d = distance + (bit >> 1);
            if ((bit & 1u) != 0) {
                ++R;
                collect_with(moves, keys, tags, mid + d, true, left_boundary, right_boundary, lo,
                             hi);
            } else {
                ++L;
                collect_with(moves, keys, tags, mid - d, false, left_boundary, right_boundary, lo,
                             hi);
            }
        }
        distance += W;
        visits -= 2 * W;
    }
}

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
    template <class Moves>
    [[gnu::always_inline]] static void visit_ahead(const PartitionScan<Moves>& scan) {
        visit_by_steps(scan);
    }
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
    static void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        replace_vec<typename V::MoveRegisters, false>(keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        replace_vec<typename V::MoveRegisters, true>(keys, tags, first, last);
    }
};

// VectorPolicy's visits and exchange with other moves, called through pointers (the form table's
// replace_sort_with_moves, for tests).
template <class V>
struct VectorPolicyWithMoves : PointerMoves, VectorPolicy<V> {
    using PointerMoves::left;
    using PointerMoves::right;
    using VectorPolicy<V>::kVisitsAhead;
    using VectorPolicy<V>::exchange_blocks;
};

}  // namespace
