// The straight replace sort, the one over any pair of moves, and the scan step on its own; each
// vector form's replace sort is compiled in its kernel file, from the same template.
#include "replace_sort_impl.h"
#include "sort.h"
#include "sort_forms.h"

namespace {

// The policy of a fixed pair of moves for the replace sort (PointerMoves, in replace_sort_impl.h,
// takes two function pointers for tests and instrumentation).
template <MoveFn kLeft, MoveFn kRight>
struct FixedMoves : StraightVisits {
    static void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        kLeft(keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        kRight(keys, tags, first, last);
    }
};

}  // namespace

void collect_misplaced_straight(uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                                uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo,
                                uint32_t hi) {
    collect_with(FixedMoves<replace_left_straight, replace_right_straight>{}, keys, tags, pos,
                 right_side, left_boundary, right_boundary, lo, hi);
}

void collect_misplaced(uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                       uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo,
                       uint32_t hi) {
    collect_with(FixedMoves<replace_left, replace_right>{}, keys, tags, pos, right_side,
                 left_boundary, right_boundary, lo, hi);
}

void replace_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    sort_range(FixedMoves<replace_left_straight, replace_right_straight>{}, keys, tags, lo, hi);
}

void exchange_blocks_straight(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L,
                              uint32_t R) {
    exchange_blocks_with_cycles(keys, tags, mid, L, R);
}

void replace_sort_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                             MoveFn replace_left_fn, MoveFn replace_right_fn) {
    sort_range(PointerMoves{{}, replace_left_fn, replace_right_fn}, keys, tags, lo, hi);
}
