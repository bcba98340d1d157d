// The machine's floor under each sort: the data movement of the insertion sort, and the reads and
// writes of the replace sort's partitions, moves and exchanges, done as cheaply as the machine
// allows and nothing else.
// A sort's time against its floor's time shows how much of it goes to anything but that work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "suite_data.h"

// One insertion that moves records: the record at `from` goes to `to` (< from), and records
// to..from-1 shift one place up.
struct InsertShift {
    uint32_t from;
    uint32_t to;
};

// The insertion sort's insertions that move records, in order: for each record i, the position it
// is inserted at is the number of records before i with a key not above its own; a record inserted
// where it is moves nothing and has no entry.
std::vector<InsertShift> insert_shifts(const TestSet& set);

// The insertion sort's data movement, and of its comparisons only those of the records that stay
// where they are: each shift in order, the records of both arrays moved one place up and the held
// record written, each moving record moved once; each record between two shifts' records (which
// moves nothing) compared with its lower neighbour, the one compare its insertion cannot do
// without (here one at a time, and none after the last shift: the record count is not given). A
// shift of up to 8 records moves them as a memory move of a fixed size does (two overlapping
// copies, read before written), a longer one by memmove (the C library's widest copy): no call for
// the short shifts and no test per record that the sorts' own kernels do not make. On the set the
// shifts came from, this leaves the sorted result. The floor of a form without an instruction set's
// replay of its own (the straight form on a CPU without one, NEON).
void replay_insert_shifts(uint32_t* keys, uint32_t* tags, const std::vector<InsertShift>& shifts);

// The same data movement, and the same result, at an instruction set's width: a shift of up to 8
// records as replay_insert_shifts moves it (the sorts' kernels take the straight step there), one
// shorter than a length per instruction set (128 records for SSE2, 768 for AVX2, 64 for AVX-512:
// below it the C library's copy costs less) by memmove of each array, a longer one in one pass
// from the block of the key array holding `from` down to the one holding `to` (as the vector
// insertion sorts' shifts go), the keys and the tags of each block's positions together, the two
// end blocks blended and stored whole, the blocks between stored with their shifted contents, each
// block's shifted contents built as the form's kernel builds them. Tag blocks lie at the key
// blocks' positions (aligned where the two arrays lie alike in their blocks, else unaligned).
// The insertion points are precomputed: no key is compared to find them. The records that stay
// (between two shifts' records and above the last one's) are compared with their lower
// neighbours a block at a time (unaligned loads), as every insertion sort must compare them to
// know that they stay. A block that does not lie wholly in the records (0..n-1) moves or
// compares its records one at a time, so no access reaches beyond the arrays.
using InsertReplayFn = void (*)(uint32_t* keys, uint32_t* tags, uint32_t n,
                                const InsertShift* shifts, size_t count);

struct InsertReplay {
    InsertReplayFn replay;
    const char* instruction_set;  // "avx512", "avx2", "sse2" or "scalar" (replay_insert_shifts)
};

// The replay with the widest instruction set this CPU runs.
const InsertReplay& widest_insert_replay();

// The replay with the instruction set of a sort form ("sse2", "avx2", "avx512"), so that a form
// is judged against a floor of its own vector width; the widest one for any other form
// ("straight", "neon") or one this CPU does not run.
const InsertReplay& insert_replay_for(const char* form);

// `replay` over all of `shifts` on arrays of n records.
inline void run_insert_floor(uint32_t* keys, uint32_t* tags, uint32_t n,
                             const std::vector<InsertShift>& shifts, const InsertReplay& replay) {
    replay.replay(keys, tags, n, shifts.data(), shifts.size());
}

// The positions one displacement move compares with its chain key: low..high (inclusive), scanned
// from high down for replace_left (downward = 1), from low up for replace_right.
struct MoveStretch {
    uint32_t low;
    uint32_t high;
    uint32_t chain_key;
    uint32_t downward;
};

// Two blocks of one partition exchanged across its pivot record at mid: the L records before it
// and the R records after it (both above 0) change sides, each block keeping its order.
struct BlockExchange {
    uint32_t mid;
    uint32_t left_count;
    uint32_t right_count;
};

// What the replace sort does to a set, recorded once from its straight form (every form makes the
// same partitions, moves and exchanges): every move's stretch, and how many of its positions hold
// the chain key (the chain key's own included); every partition's range with its pivot key, as
// a stretch read upward (the positions mid - r .. mid + r, r the last distance it visits on both
// sides: its range but for the lowest position of a range of an even count of positions, and but
// for the partitions of two records, which visit one key); every block exchange.
struct ReplaceWork {
    std::vector<MoveStretch> moves;
    std::vector<uint32_t> chain_records;
    std::vector<MoveStretch> visits;
    std::vector<BlockExchange> exchanges;
};

// Records the work on a copy of the set; `sorted` receives the sorted result the recorded sort
// left, for the caller to check against the sort's own.
ReplaceWork record_replace_work(const TestSet& set, TestSet& sorted);

// The sizes of the sorts' operations. The replace sort's mean stretch: the positions of its moves'
// stretches (high - low + 1 each) over its moves, 0 where it makes none. The insertion sort's mean
// shift: the records its insertions shift over all of them, the records' number less one (one that
// shifts nothing counts as 0), 0 for fewer than two records.
double mean_stretch(const ReplaceWork& work);
double mean_shift(const std::vector<InsertShift>& shifts, uint32_t records);

// The replace sort's writes alone, on a fresh copy of the set: for each recorded move, the tags
// of its chain records each one place along the chain and the carried record's tag at the far end,
// and the keys at the move's two ends (the chain positions keep the chain key); for each exchange,
// both blocks and the pivot record moved to their places. A chain that fills its whole stretch
// moves as one memmove; another chain's positions are spread evenly over its stretch (their count
// is the move's, their places are not recorded: at a hundred thousand records the chains of two
// distinct keys hold over a billion positions). An exchange copies its smaller block out to
// `scratch` (at least as many words as the set has records), moves the larger one with memmove and
// copies the smaller one back. The result is not the sorted set: the floor counts the writes, not
// their values.
void replay_replace_writes(uint32_t* keys, uint32_t* tags, const ReplaceWork& work,
                           std::vector<uint32_t>& scratch);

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

// The replace sort's floor on a fresh copy of the set its work was recorded on: `scan` over the
// partitions' visits and the moves' stretches, then replay_replace_writes. Returns the scans'
// count of stretches with a match, for the caller to keep (so the compares cannot be left out).
uint64_t run_replace_floor(uint32_t* keys, uint32_t* tags, const ReplaceWork& work,
                           const MoveScan& scan, std::vector<uint32_t>& scratch);

// The scan with the instruction set of a sort form ("sse2", "avx2", "avx512"), so that a form is
// judged against a floor of its own vector width; the widest scan for any other form ("straight",
// "neon") or one this CPU does not run.
const MoveScan& move_scan_for(const char* form);
