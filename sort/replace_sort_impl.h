// Library-internal: the replace sort over a policy of displacement moves, written once and
// compiled into each file that needs a form of it: the straight forms, and each vector form's
// file, where its moves are inlined into the partitions (compiled for its own instruction set).
// Internal linkage for the same reason as the vector kernels' (vector_lanes.h). Shared with the
// suite, whose floors (suite/floor.cpp) run the straight sort over a policy of their own.
#pragma once

#include <cstdint>

#include "sort.h"

namespace {

// The replace sort takes its pair of displacement moves as a policy, so that each form gets its
// own copy of the sort. A policy has:
// - `left` and `right`, the two moves (replace_left and replace_right in sort.h);
// - exchange_blocks(keys, tags, mid, L, R), which leaves what the straight exchange leaves;
// - kVisitsAhead: whether the partition visits positions ahead, a step of kVisitLanes positions on
//   each side at a time, before the straight visits take the rest (partition_range's one vector
//   block). Such a policy also has kVisitLanes (at most 16), visit (below), and kSkims: whether
//   it passes over the steps that move nothing with skim_ordered and skim (partition_visits.h,
//   VectorPolicy), and step_left and step_right: the moves the steps' collects make, with the
//   same result as left and right. The straight policies (StraightVisits) visit one position at
//   a time.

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

// The two sides' masks of a step of W lanes (each below bit W, W at most 16) interleaved: bit k
// of `left` at bit 2k, bit k of `right` at bit 2k + 1. A step of many misplaced records makes a
// move for each, so this stands between the visit and its first move: it takes only the rounds
// the lane count needs, and up to eight lanes spreads both masks at once in the two halves of
// one word (up to 16, in a 64-bit build, of a 64-bit word).
template <uint32_t W>
[[gnu::always_inline]] inline uint32_t interleave_sides(unsigned left, unsigned right) {
    static_assert(W <= 16, "two masks of lanes interleaved in 32 bits");
    if constexpr (W <= 8) {
        uint32_t v = left | right << 16;  // each half spread to 16 bits in place
        if constexpr (W > 4) {
            v = (v | v << 4) & 0x0F0F0F0Fu;
        }
        if constexpr (W > 2) {
            v = (v | v << 2) & 0x33333333u;
        }
        if constexpr (W > 1) {
            v = (v | v << 1) & 0x55555555u;
        }
        return (v & 0xFFFFu) | (v >> 16) << 1;
    } else if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
        uint64_t v = left | uint64_t{right} << 32;  // the same in the halves of a 64-bit word
        v = (v | v << 8) & 0x00FF00FF00FF00FFu;
        v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Fu;
        v = (v | v << 2) & 0x3333333333333333u;
        v = (v | v << 1) & 0x5555555555555555u;
        return static_cast<uint32_t>(v) | static_cast<uint32_t>(v >> 32) << 1;
    } else {
        // A 32-bit target: each mask in a word of its own.
        auto spread = [](unsigned x) {
            uint32_t v = x;
            v = (v | v << 8) & 0x00FF00FFu;
            v = (v | v << 4) & 0x0F0F0F0Fu;
            v = (v | v << 2) & 0x33333333u;
            v = (v | v << 1) & 0x55555555u;
            return v;
        };
        return spread(left) | spread(right) << 1;
    }
}

// See collect_misplaced in sort.h. The body, always inlined: a vector form's partition
// (kVisitsAhead) calls it for every misplaced record, its steps with kInStep, which takes the
// policy's step moves (step_left, step_right); with those inlined GCC would otherwise call it out
// of line, which slowed random keys. collect_with is the same collect as a function, for the
// straight collect of sort.h.
template <bool kInStep, class Moves>
[[gnu::always_inline]] inline void collect_inlined(const Moves& moves, uint32_t* keys,
                                                   uint32_t* tags, uint32_t pos, bool right_side,
                                                   uint32_t& left_boundary,
                                                   uint32_t& right_boundary, uint32_t lo,
                                                   uint32_t hi) {
    if (right_side) {
        if (pos > right_boundary) {
            if constexpr (kInStep) {
                moves.step_left(keys, tags, right_boundary, pos);
            } else {
                moves.left(keys, tags, right_boundary, pos);
            }
        }
        if (right_boundary < hi) {
            ++right_boundary;
        }
    } else {
        if (pos < left_boundary) {
            if constexpr (kInStep) {
                moves.step_right(keys, tags, pos, left_boundary);
            } else {
                moves.right(keys, tags, pos, left_boundary);
            }
        }
        if (left_boundary > lo) {
            --left_boundary;
        }
    }
}

template <class Moves>
void collect_with(const Moves& moves, uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                  uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo, uint32_t hi) {
    collect_inlined<false>(moves, keys, tags, pos, right_side, left_boundary, right_boundary, lo,
                           hi);
}

// Where the pivot record ended up after one partition, and whether the range was found already
// in key order (in which case nothing moved and neither side needs sorting).
struct Partition {
    uint32_t pivot_pos;
    bool already_ordered;
};

inline void swap_records(uint32_t* keys, uint32_t* tags, uint32_t a, uint32_t b) {
    swap_cell(keys[a], keys[b]);
    swap_cell(tags[a], tags[b]);
}

// Turns [left block (L records), pivot record at mid, right block (R records)] into
// [right block, pivot record, left block], each block keeping its inner order, moving every record
// exactly once by following the cycles of the permutation. Needs L > 0, R > 0 and L != R.
//
// The cycles number gcd(L + 1, R + 1) and start at s, s + 1, ...; when one closes, the next one
// starts one position further on. A closed cycle's last hole receives the held record in the
// following iteration, which also picks up the first record of the next cycle.
inline void exchange_blocks_by_cycles(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L,
                                      uint32_t R) {
    const uint32_t m = L + R + 1;
    const uint32_t s = mid - L;
    const uint32_t b = s + R;  // final position of the pivot record
    auto source = [&](uint32_t h) -> uint32_t {
        if (h < b) {
            return h + L + 1;
        }
        return h == b ? mid : h - R - 1;
    };

    uint32_t held_key = keys[s];
    uint32_t held_tag = tags[s];
    uint32_t hole = s;
    uint32_t cycle_start = s;
    uint32_t next = mid + 1;
    bool restart = false;
    for (uint32_t i = 0; i < m; ++i) {
        if (restart) {
            const uint32_t key = keys[next];
            const uint32_t tag = tags[next];
            keys[hole] = held_key;
            tags[hole] = held_tag;
            held_key = key;
            held_tag = tag;
            restart = false;
        } else {
            keys[hole] = keys[next];
            tags[hole] = tags[next];
        }
        hole = next;
        next = source(hole);
        if (i > 0 && i < m - 1 && next == cycle_start) {
            ++cycle_start;
            next = cycle_start;
            restart = true;
        }
    }
}

// The straight exchange (see exchange_blocks_straight in sort.h): equal blocks record by record,
// others along the permutation's cycles. Always inlined: merely inlined, GCC gave the straight
// partition around it other registers, and presorted keys took longer.
[[gnu::always_inline]] inline void exchange_blocks_with_cycles(uint32_t* keys, uint32_t* tags,
                                                               uint32_t mid, uint32_t L,
                                                               uint32_t R) {
    if (L == R) {
        for (uint32_t i = 0; i < L; ++i) {
            swap_records(keys, tags, mid - L + i, mid + 1 + i);
        }
    } else {
        exchange_blocks_by_cycles(keys, tags, mid, L, R);
    }
}

// The exchange and the visits of a policy whose partitions visit one position at a time: the
// straight ones.
struct StraightVisits {
    static constexpr bool kVisitsAhead = false;
    [[gnu::always_inline]] static void exchange_blocks(uint32_t* keys, uint32_t* tags, uint32_t mid,
                                                       uint32_t L, uint32_t R) {
        exchange_blocks_with_cycles(keys, tags, mid, L, R);
    }
};

// Moves called through two function pointers, for tests and instrumentation.
struct PointerMoves : StraightVisits {
    MoveFn left_fn;
    MoveFn right_fn;
    void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) const {
        left_fn(keys, tags, first, last);
    }
    void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) const {
        right_fn(keys, tags, first, last);
    }
};

// One partition of lo..hi (lo < hi) around the key of the middle record; see replace_sort.
// Visits go outward from mid, left first: mid-1, mid+1, mid-2, mid+2, ... The left side has
// ceil(span / 2) positions and the right side floor(span / 2), so the alternation covers both.
// Each misplaced record (above the pivot key on the left, below it on the right) is collected at
// once; the gathered blocks are then exchanged across the pivot record, or the one block carried
// past it.
template <class Moves>
Partition partition_range(const Moves& moves, uint32_t* keys, uint32_t* tags, uint32_t lo,
                          uint32_t hi) {
    const uint32_t span = hi - lo;
    const uint32_t mid = lo + span / 2 + (span & 1u);  // lo + ceil(span / 2)
    const uint32_t pivot_key = keys[mid];
    bool left_ordered = true;
    bool right_ordered = true;
    uint32_t L = 0;
    uint32_t R = 0;
    uint32_t distance = 1;
    // The vector forms' visits (kVisitsAhead), the one place they enter the straight partition;
    // the straight visits below take whatever they leave. Written here rather than as a function
    // of their own: called as one (through a hook of the policy, or with the partition's variables
    // gathered in a struct), they gave the vector partitions other registers, slower on
    // descending keys.
    if constexpr (Moves::kVisitsAhead) {
        // A vector form visits the positions at kVisitLanes distances on both sides at a time,
        // while the right side (the shorter) has them: it compares their keys first and then takes
        // the misplaced records in the straight order. A collect only moves records at or nearer
        // mid than its position, so the keys further out are still those it compared.
        constexpr uint32_t W = Moves::kVisitLanes;
        static_assert(W <= 16, "two masks of lanes interleaved in 32 bits");
        // Where each side's next misplaced record goes (collect_with).
        uint32_t left_boundary = mid - 1;
        uint32_t right_boundary = mid + 1;
        // The keys visited last on each side, the ones the next step's order is checked against.
        uint32_t last_left_key = pivot_key;
        uint32_t last_right_key = pivot_key;
        // A run of misplaced records at a side's boundary is collected where it is, moving
        // nothing: it is only counted.
        const auto take_left_run = [&](uint32_t run) {
            L += run;
            left_boundary = left_boundary >= lo + run ? left_boundary - run : lo;
        };
        const auto take_right_run = [&](uint32_t run) {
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
                distance =
                    Moves::skim(keys, mid, distance, hi - mid, pivot_key, left_run, right_run);
                take_left_run(left_run ? distance - runs_from : 0);
                take_right_run(right_run ? distance - runs_from : 0);
                if (distance != from) {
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
                take_left_run(run);
                left &= ~0u << run;
            }
            if (right_boundary == mid + distance) {
                const unsigned run = static_cast<unsigned>(__builtin_ctz(~right));
                take_right_run(run);
                right &= ~0u << run;
            }
            // Bit 2k: the left position at distance + k; bit 2k + 1: the right one.
            uint32_t misplaced = (left | right) != 0 ? interleave_sides<W>(left, right) : 0;
            skims = misplaced == 0;
            while (misplaced != 0) {  // hot loop: misplaced record
                const unsigned bit = static_cast<unsigned>(__builtin_ctz(misplaced));
                misplaced &= misplaced - 1u;
                const uint32_t d = distance + (bit >> 1);
                if ((bit & 1u) != 0) {
                    ++R;
                    collect_inlined<true>(moves, keys, tags, mid + d, true, left_boundary,
                                          right_boundary, lo, hi);
                } else {
                    ++L;
                    collect_inlined<true>(moves, keys, tags, mid - d, false, left_boundary,
                                          right_boundary, lo, hi);
                }
            }
            distance += W;
        }
    }
    // The straight visits take the positions left, from `distance` on: pairs of a left and a
    // right position while the right side (the shorter) has them, then the left side's last one
    // when it has one more. While nothing has moved, the keys are the input's, so a side's order
    // is its key against the neighbour visited before it, one compare per visit; a misplaced
    // record breaks that order (the keys visited before it on its side are not above the pivot
    // key on the left, not below it on the right), so once a pair finds the order broken, the
    // visits from that pair on only look for misplaced records (its left position again, which
    // is in place if the order broke on the right). With eight general registers, the partition
    // keeps fewer values across the visits so.
    const uint32_t right_end = hi - mid;  // the right side's farthest distance
    const bool left_has_one_more = mid - lo > right_end;
    const auto left_in_order = [&](uint32_t d) { return keys[mid - d] <= keys[mid - d + 1]; };
    const auto right_in_order = [&](uint32_t d) { return keys[mid + d] >= keys[mid + d - 1]; };
    bool ordered = left_ordered && right_ordered && L == 0 && R == 0;
    if (ordered) {
        while (distance <= right_end && left_in_order(distance) &&
               right_in_order(distance)) {  // hot loop: ordered straight visit
            ++distance;
        }
        ordered = distance > right_end && (!left_has_one_more || left_in_order(distance));
    }
    if (!ordered) {
        // Each misplaced record is collected at its side's boundary, the position next to the
        // misplaced records taken before it: mid - 1 - L on the left, mid + 1 + R on the right
        // (the vector visits' left_boundary and right_boundary, which reach lo or hi only once
        // every position of that side is taken). A record already there moves nothing: as
        // collect_with, without boundaries kept across the visits.
        const auto visit_left = [&](uint32_t d) {
            if (keys[mid - d] > pivot_key) {
                if (d > L + 1) {
                    moves.right(keys, tags, mid - d, mid - 1 - L);
                }
                ++L;
            }
        };
        const auto visit_right = [&](uint32_t d) {
            if (keys[mid + d] < pivot_key) {
                if (d > R + 1) {
                    moves.left(keys, tags, mid + 1 + R, mid + d);
                }
                ++R;
            }
        };
        for (; distance <= right_end; ++distance) {  // hot loop: straight visit
            visit_left(distance);
            visit_right(distance);
        }
        if (left_has_one_more) {
            visit_left(distance);
        }
    }

    if (L > 0 && R > 0) {
        moves.exchange_blocks(keys, tags, mid, L, R);
    } else if (L > 0) {
        moves.left(keys, tags, mid - L, mid);
    } else if (R > 0) {
        moves.right(keys, tags, mid, mid + R);
    }
    return {mid - L + R, ordered};
}

// A policy's moves and exchange with the straight visits, for the partitions of a vector form too
// small for one step of its visits (partition_for).
template <class Moves>
struct WithStraightVisits : StraightVisits {
    const Moves& moves;
    [[gnu::always_inline]] void left(uint32_t* keys, uint32_t* tags, uint32_t first,
                                     uint32_t last) const {
        moves.left(keys, tags, first, last);
    }
    [[gnu::always_inline]] void right(uint32_t* keys, uint32_t* tags, uint32_t first,
                                      uint32_t last) const {
        moves.right(keys, tags, first, last);
    }
    [[gnu::always_inline]] void exchange_blocks(uint32_t* keys, uint32_t* tags, uint32_t mid,
                                                uint32_t L, uint32_t R) const {
        moves.exchange_blocks(keys, tags, mid, L, R);
    }
};

// One partition of lo..hi: a range whose right side is shorter than a step of the policy's
// visits (hi - mid < kVisitLanes, so that its vector block would visit nothing) by the straight
// visits, inlined in sort_range's loop, without the call and the set-up of the vector partition
// (which keeps the vector block's values, and with AVX its vzeroupper); any other by the policy's
// partition_range. The same visits, moves and exchange either way. Nearly sorted keys make
// thousands of such partitions around their few misplaced records.
template <class Moves>
[[gnu::always_inline]] inline Partition partition_for(const Moves& moves, uint32_t* keys,
                                                      uint32_t* tags, uint32_t lo, uint32_t hi) {
    if constexpr (Moves::kVisitsAhead) {
        if (hi - lo < 2 * Moves::kVisitLanes) {
            return partition_range(WithStraightVisits<Moves>{{}, moves}, keys, tags, lo, hi);
        }
    }
    return partition_range(moves, keys, tags, lo, hi);
}

// Each partition leaves the pivot record at p with keys not above it to the left and not below it
// to the right. Records with the pivot key stay on their side, so one side can be nearly the whole
// range (two-valued keys, or a run of 2s before a run of 1s): recursing on both sides would go up
// to n - 1 levels deep. Recursing into the smaller side and looping on the larger keeps the depth
// within log2(n) + 1 and leaves every partition, and so the result, the same.
template <class Moves>
void sort_range(const Moves& moves, uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    while (lo < hi) {
        const Partition part = partition_for(moves, keys, tags, lo, hi);
        if (part.already_ordered) {
            return;
        }
        const uint32_t p = part.pivot_pos;
        const bool left_needs_sort = p != 0 && p - 1 > lo;  // at least two records
        const bool right_needs_sort = p + 1 < hi;
        if (p - lo <= hi - p) {
            if (left_needs_sort) {
                sort_range(moves, keys, tags, lo, p - 1);
            }
            if (!right_needs_sort) {
                return;
            }
            lo = p + 1;
        } else {
            if (right_needs_sort) {
                sort_range(moves, keys, tags, p + 1, hi);
            }
            if (!left_needs_sort) {
                return;
            }
            hi = p - 1;
        }
    }
}

}  // namespace
