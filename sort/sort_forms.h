// The table of the kernels' forms (the straight one and one per instruction set), for tests and
// benchmarks. The program itself needs only sort.h, whose functions run the fastest form of this
// table that the CPU supports.
//
// The form contract, stated here once (the kernels' files and the documents point to it). Every
// form keeps the straight form's algorithm and leaves the same result, the replace sort's
// partitions and move calls included. What each vector form shares with its straight form, exactly:
// - Each move reads only the records from first to last (its stretch is the positions strictly
//   between them) and leaves exactly what the straight move leaves. It writes no record but the
//   chain records and the carried record's destination, masked-off lanes never, in an order of its
//   own: as every chain record has the chain key, a chain position inside the stretch only takes
//   the tag of its neighbour in the chain, its key untouched. The keys are compared a register at a
//   time: one register at the stretch's start, aligned groups of four registers, and four at its
//   end, overlapping where the stretch does not fill them; a stretch shorter than four registers
//   takes four registers inside it, or for fewer keys than a register its lanes alone. A key two
//   registers cover counts once. The chain key's own position is taken without a compare.
// - The insertion sort writes the same records to the same places: each record it passes once,
//   one place up, and the held record once at its stop. Since the records below the held one are
//   sorted, it compares one key per step of several blocks (the form's insertion_blocks) or one
//   block (the lowest the step moves), and all the keys of the block that holds the stop, so also
//   keys below the stop within that block; it writes nothing for a record that stays where it is
//   (the straight form stores it back onto itself). Keys and tags move a block at a time, in one
//   pass, from the top down. An insertion of some tens of records (the form's
//   window_shifts_below) goes the same way a register window at a time, each window the
//   positions just below the last one's and the first ending below the held record, all of the
//   stop's window compared and stored (records below the stop written back as they were).
// - The replace sort makes the same partitions, move calls (in the same order) and exchanges. A
//   partition compares the keys of a register's width of positions on each side of the pivot,
//   for misplaced records and for order, before it collects the misplaced ones among them in the
//   straight order; a run of misplaced records at a side's boundary (every position that side has
//   visited misplaced) makes no move and is counted at once, and the steps that move nothing
//   (each side all in place, or all in its run) are passed over four registers at a time, with
//   only order compared while the keys so far are in order (they are then all in place). The
//   gathered blocks are exchanged across the pivot to the same arrangement, a register at a time:
//   equal blocks swapped, unequal ones by swaps of equal blocks until one is at most the form's
//   held_records (16),
//   which are held while the other moves past them. The recursion is the straight code.
// No form's access, masked-off lanes included, reaches a page that holds none of the records of
// its arrays (see vector_lanes.h): arrays that end right before, or start right after, a
// page the program does not own are sorted like any others.
#pragma once

#include <cstdint>
#include <vector>

#include "sort.h"

using InsertSortFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t n);
using RangeSortFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
using ExchangeFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R);
using RangeSortWithMovesFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                      MoveFn replace_left_fn, MoveFn replace_right_fn);

// Which form an entry of the table is: the straight one, or the vector form of an instruction set.
enum class FormId { kStraight, kSse2, kAvx2, kAvx512, kNeon };

struct SortForm {
    FormId id;
    const char* name;  // "straight", "sse2", "avx2", "avx512", "neon"
    InsertSortFn insert_sort;
    MoveFn replace_left;
    MoveFn replace_right;
    RangeSortFn replace_sort;
    // A test entry, not used by the program: the form's replace sort (its partitions) calling the
    // given moves in place of its own, for the tests that check every move call.
    RangeSortWithMovesFn replace_sort_with_moves;
    // The replace sort's block exchange (exchange_blocks_straight in sort.h).
    ExchangeFn exchange_blocks;
};

// Every form built into this program, the straight one first and the widest last. Which vector
// forms are built depends on the target (sse2, avx2 and avx512 for x86, neon for AArch64, none for
// any other) and on SORTBENCH_STRAIGHT_ONLY, not on the CPU.
const std::vector<SortForm>& built_sort_forms();

// Whether the running CPU (and operating system) can execute the form.
bool cpu_runs(const SortForm& form);

// The widest built form that the CPU runs; chosen once, while the program starts (or at the first
// call, if that comes earlier), and kept from then on.
const SortForm& fastest_sort_form();

// The straight replace sort with the given pair of moves in place of replace_left and
// replace_right, for tests that check every move call and for counting key comparisons. The moves
// must behave as the straight ones do.
void replace_sort_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                             MoveFn replace_left_fn, MoveFn replace_right_fn);
