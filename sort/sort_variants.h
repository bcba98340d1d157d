// The per-instruction-set forms of the kernels, for tests and benchmarks. The program itself
// needs only sort.h, whose functions run the fastest form of this list that the CPU supports.
//
// Every form keeps the straight form's algorithm and leaves the same result, the replace sort's
// partitions and moves included. What each vector form shares with its straight form, exactly:
// - The moves read the keys of the stretch that the straight move reads and no other: a register
//   of them at a time (the partial blocks at the ends key by key, or with one masked load where
//   that is cheap), and a group of four registers that holds a chain key is compared again one
//   register at a time. They find the same chain and write the same records to the same places
//   in the same order: the chain records and the carried one.
// - The insertion sort writes the same records to the same places: each record it passes once,
//   one place up, and the held record once at its stop. It compares a whole block of keys against
//   the held key at a time, so it also compares keys below the stop within the stop's block, and
//   it writes nothing for a record that stays where it is (the straight form stores it back onto
//   itself). Keys and tags move a block at a time, in one pass, from the top down.
// The replace sort's scan, exchanges and recursion are the straight code, calling its form's
// moves.
// No form's access, masked-off lanes included, reaches a page that holds none of the records of
// its arrays (see vector_kernels_impl.h): arrays that end right before, or start right after, a
// page the program does not own are sorted like any others.
#pragma once

#include <cstdint>
#include <vector>

using InsertSortFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t n);
using MoveFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
using RangeSortFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
using RangeSortWithMovesFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                                      MoveFn replace_left_fn, MoveFn replace_right_fn);

enum class InstructionSet { kStraight, kSse2, kAvx2, kAvx512, kNeon };

struct SortVariant {
    InstructionSet isa;
    const char* name;  // "straight", "sse2", "avx2", "avx512", "neon"
    InsertSortFn insert_sort;
    MoveFn replace_left;
    MoveFn replace_right;
    RangeSortFn replace_sort;
    // The form's replace sort (its partitions) calling the given moves in place of its own, for
    // tests that check every move call.
    RangeSortWithMovesFn replace_sort_with_moves;
};

// Every form built into this program, the straight one first and the widest last. Which vector
// forms are built depends on the target (sse2, avx2 and avx512 for x86, neon for AArch64, none for
// any other) and on SORTBENCH_SCALAR_ONLY, not on the CPU.
const std::vector<SortVariant>& built_sort_variants();

// Whether the running CPU (and operating system) can execute the form.
bool cpu_runs(const SortVariant& variant);

// The widest built form that the CPU runs; chosen once, while the program starts (or at the first
// call, if that comes earlier), and kept from then on.
const SortVariant& fastest_sort_variant();

// The straight replace sort with the given pair of moves in place of replace_left and
// replace_right, for tests that check every move call and for counting key comparisons. The moves
// must behave as the straight ones do.
void replace_sort_with_moves(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi,
                             MoveFn replace_left_fn, MoveFn replace_right_fn);
