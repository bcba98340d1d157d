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
// - kVisitsAhead: whether the partitions' visits enter through the policy's hook,
//   visit_ahead(scan), a PartitionScan, called once per partition before the straight visits
//   (below). The hook visits the positions of the partition's steps from scan.distance on, as
//   far as it chooses, and leaves `scan` as the straight visits would have left it there: it
//   collects the misplaced records it finds with collect_with, in the straight order. The vector
//   forms' hook is in partition_visits.h.

// See collect_misplaced in sort.h.
template <class Moves>
void collect_with(const Moves& moves, uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                  uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo, uint32_t hi) {
    if (right_side) {
        if (pos > right_boundary) {
            moves.left(keys, tags, right_boundary, pos);
        }
        if (right_boundary < hi) {
            ++right_boundary;
        }
    } else {
        if (pos < left_boundary) {
            moves.right(keys, tags, pos, left_boundary);
        }
        if (left_boundary > lo) {
            --left_boundary;
        }
    }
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

// The state of one partition's visits, as a policy's visit_ahead hook takes it over and hands it
// back: the partition's own variables, which the straight visits keep from one position to the
// next. (A template on the policy, so that the straight forms, which build none, compile exactly
// as if it did not exist.)
template <class Moves>
struct PartitionScan {
    const Moves& moves;
    uint32_t* const keys;
    uint32_t* const tags;
    const uint32_t lo;
    const uint32_t hi;
    const uint32_t mid;
    const uint32_t pivot_key;
    uint32_t& distance;   // the next step's distance from mid (its left position first)
    uint32_t& visits;     // positions not yet visited
    bool& left_ordered;   // the keys visited on the left, going outward, have not risen
    bool& right_ordered;  // on the right, have not fallen
    uint32_t& last_left_key;
    uint32_t& last_right_key;
    uint32_t& left_boundary;  // where the next misplaced record of the left side goes
    uint32_t& right_boundary;
    uint32_t& L;  // misplaced records collected on the left
    uint32_t& R;
};

// The exchange and the hook of a policy whose partitions visit one position at a time: the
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
    uint32_t last_left_key = pivot_key;
    uint32_t last_right_key = pivot_key;
    uint32_t left_boundary = mid - 1;
    uint32_t right_boundary = mid + 1;
    uint32_t L = 0;
    uint32_t R = 0;
    uint32_t distance = 1;
    bool on_left = true;
    uint32_t visits = span;
    if constexpr (Moves::kVisitsAhead) {
        Moves::visit_ahead(PartitionScan<Moves>{
            moves, keys, tags, lo, hi, mid, pivot_key, distance, visits, left_ordered,
            right_ordered, last_left_key, last_right_key, left_boundary, right_boundary, L, R});
    }
    for (; visits > 0; --visits) {
        if (on_left) {
            const uint32_t pos = mid - distance;
            const uint32_t v = keys[pos];
            if (left_ordered && v > last_left_key) {
                left_ordered = false;
            }
            last_left_key = v;
            if (v > pivot_key) {
                ++L;
                collect_with(moves, keys, tags, pos, false, left_boundary, right_boundary, lo, hi);
            }
        } else {
            const uint32_t pos = mid + distance;
            const uint32_t v = keys[pos];
            if (right_ordered && v < last_right_key) {
                right_ordered = false;
            }
            last_right_key = v;
            if (v < pivot_key) {
                ++R;
                collect_with(moves, keys, tags, pos, true, left_boundary, right_boundary, lo, hi);
            }
            ++distance;
        }
        on_left = !on_left;
    }

    if (L > 0 && R > 0) {
        moves.exchange_blocks(keys, tags, mid, L, R);
    } else if (L > 0) {
        moves.left(keys, tags, mid - L, mid);
    } else if (R > 0) {
        moves.right(keys, tags, mid, mid + R);
    }
    return {mid - L + R, left_ordered && right_ordered};
}

// Each partition leaves the pivot record at p with keys not above it to the left and not below it
// to the right. Records with the pivot key stay on their side, so one side can be nearly the whole
// range (two-valued keys, or a run of 2s before a run of 1s): recursing on both sides would go up
// to n - 1 levels deep. Recursing into the smaller side and looping on the larger keeps the depth
// within log2(n) + 1 and leaves every partition, and so the result, the same.
template <class Moves>
void sort_range(const Moves& moves, uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    while (lo < hi) {
        const Partition part = partition_range(moves, keys, tags, lo, hi);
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
