// The machine's floor under each sort: the data movement of the insertion sort, and the key scans
// of the replace sort's displacement moves, done as cheaply as the machine allows and nothing else.
// A sort's time against its floor's time shows how much of it goes to anything but that work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_data.h"

// For each record i of the set (index 0 unused), the position the insertion sort inserts it at:
// the number of records before i with a key not above its own. Records j..i-1 then shift one
// place up.
std::vector<uint32_t> insert_positions(const TestSet& set);

// The insertion sort's data movement alone, its comparisons left out: for i = 1..n-1, in order,
// records positions[i]..i-1 of both arrays move one place up (one memmove per array) and the record
// that was at i goes to positions[i]. On the set the positions came from, this leaves the sorted
// result.
void replay_insert_shifts(uint32_t* keys, uint32_t* tags, const uint32_t* positions, uint32_t n);

// The positions one displacement move compares with its chain key: low..high (inclusive), scanned
// from high down for replace_left (downward = 1), from low up for replace_right.
struct MoveStretch {
    uint32_t low;
    uint32_t high;
    uint32_t chain_key;
    uint32_t downward;
};

// Every move the replace sort makes on the set, in order.
std::vector<MoveStretch> replace_move_stretches(const TestSet& set);

// Compares every key of each stretch with its chain key, a vector of keys at a time, reading the
// keys and writing nothing; returns the number of stretches in which some key matched (so the
// compares cannot be left out).
using MoveScanFn = uint64_t (*)(const uint32_t* keys, const MoveStretch* stretches, size_t count);

struct MoveScan {
    MoveScanFn scan;
    const char* instruction_set;  // "avx512", "avx2", "sse2" or "scalar"
};

// The scan with the widest instruction set this CPU runs.
const MoveScan& widest_move_scan();

// The scan with the instruction set of a sort form ("sse2", "avx2", "avx512"), so that a form is
// judged against a floor of its own vector width; the widest scan for any other form ("straight",
// "neon") or one this CPU does not run.
const MoveScan& move_scan_for(const char* form);
