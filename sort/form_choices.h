// Library-internal: the choices a vector form makes, declared once in a block at the top of its
// file (kernels_<set>.cpp) as a FormChoices, which its lane types carry as kChoices, and read
// by the shared kernels with `if constexpr` and as constants. Nothing is detected: every member
// has a type of its own and none has a default, so a block that leaves a choice out, or gives
// two in each other's place, does not compile. The defaults below are the values the forms share
// unless their blocks say otherwise; every block names each one it takes.
#pragma once

#include <cstdint>

namespace {

// A number chosen, of a type of its own (Tag), so that choices cannot take each other's place.
template <class Tag>
struct Count {
    constexpr explicit Count(uint32_t chosen) : value(chosen) {}
    constexpr operator uint32_t() const { return value; }
    uint32_t value;
};

// A way chosen among an enumeration's, with no default.
template <class Way>
struct Chosen {
    // Not explicit: a form's block names the way alone.
    constexpr Chosen(Way chosen) : value(chosen) {}
    constexpr operator Way() const { return value; }
    Way value;
};

// How the ordered partitions' skims (keys in order, nothing misplaced) compare each side with
// itself one position further in.
enum class OrderedSkim {
    // A second load at an offset of one position, the compares combined in registers.
    kSecondLoad = 1,
    // One load per side and step; the keys one position further in come from that block and the
    // block of the step before (V::shift_out, V::shift_in), with the form's prefetch ahead.
    kNeighbourBlocks,
};

// How the skims over the runs at the sides' boundaries combine the compares of their steps.
enum class SkimCompare {
    kInRegisters = 1,  // V::gt, V::both, V::either, V::mask_of: one mask per side per four steps
    kMasks,            // a mask per side and step, or-ed
};

// How the insertion sort builds a whole block's contents after the shift.
enum class InsertionShift {
    kLoadOffByOne = 1,  // one load at an offset of one position below the block, as a copy
    kAlignedBlocks,     // from the aligned blocks: V::prepare_shift once each, V::shift_prepared
};

// How a move passes on the tags of a group's chain records (chain_tags.h).
enum class TagPass {
    // Queued as 16-bit offsets a byte of chain mask at a time, passed on a batch at a time
    // (V::splat_offsets, add_offsets, store_offsets; the form's kQueueBatch and kQueueReach).
    kQueued = 1,
    // Rotated in registers a block at a time (V::store_chain_tags), every block of a
    // group the same way, with or without chain records: no branch on its chain lanes.
    kRotatedEveryBlock,
    // Rotated in registers a block at a time, only blocks with more than one chain record.
    kRotatedChainBlocks,
    // Every position of a group's lanes stored to the hole of its turn, without a branch.
    kLaneByLane,
};

// How a block's first and last chain lanes are found.
enum class ChainEnds {
    kBitScan = 1,  // the lowest and highest set bit
    kTable,        // V::lowest_chain_lane, V::highest_chain_lane
};

// When a move writes the keys at its two ends (vector_moves.h, write_move_ends).
enum class MoveEndKeys {
    // Before the scan loads the stretch (after the load of a stretch shorter than a vector, whose
    // lanes' load covers the ends' addresses too): the stores reach the cache while the scan runs,
    // before the partition's next move loads vectors over these positions; a vector load that
    // covers a narrower store still in flight waits until the store reaches the cache.
    kBeforeScan = 1,
    // After the scan, as the straight move does.
    kAfterScan,
};

// Where a move whose stretch is shorter than four move registers (and not below
// straight_moves_below) runs (vector_moves.h).
enum class ShortMoves {
    // In the vector scan (scan_move), with its frame: the SSE2 chain queue's storage and whatever
    // else the scan of long stretches keeps on the stack.
    kInTheScan = 1,
    // In a function of its own (short_move), chosen where the partition calls the move: the same
    // loads and tag pass, without the scan's frame, which a stretch of a few registers never uses.
    kOwnFunction,
};

// How a move's group loop (vector_moves.h) is compiled into the move.
enum class GroupLoop {
    // Inlined, a group's chain positions built from the compares of the loop's test.
    kInlined = 1,
    // Inlined, the loop taking each group's chain positions whole (V::chain_bits4_packed) and
    // testing them: nothing is left to build after the loop, and the compares are packed as they
    // come, so that with eight vector registers none is kept.
    kInlinedMaskPacked,
    // A function of its own: a call per move that has groups and per group that holds a chain key.
    kFunctionOfItsOwn,
};

// A choice made per build, by its target's registers: eight general and eight vector registers
// (32-bit x86), or more (x86-64, AArch64).
template <class Way>
struct PerBuild {
    Chosen<Way> with_eight_registers;
    Chosen<Way> with_more_registers;

    constexpr Way in_this_build() const {
#if defined(__i386__)
        return with_eight_registers;
#else
        return with_more_registers;
#endif
    }
};

// How the insertion sort moves the tags where the tag array lies in its vector blocks unlike the
// key array (Wine's heap puts the two 24 or 48 bytes apart within their cache lines).
enum class UnlikeTags {
    // In the keys' pass, at the key blocks' positions: unaligned tag blocks.
    kInKeysPass = 1,
    // After the keys' pass, in blocks aligned to the tag array's own (shift_tags_up).
    kOwnBlocks,
    // In the keys' pass, in blocks aligned to the tag array's own, each a fixed number of positions
    // from a whole key block of the pass (below a block either way); the tags of the blocks at the
    // insertion's ends after it, as kOwnBlocks moves them.
    kSkewedBlocks,
};

using RegisterLanes = Count<struct RegisterLanesTag>;
using MoveLanes = Count<struct MoveLanesTag>;
using InsertionBlocks = Count<struct InsertionBlocksTag>;
using SkimSteps = Count<struct SkimStepsTag>;
using GroupBlocks = Count<struct GroupBlocksTag>;
using HeldRecords = Count<struct HeldRecordsTag>;
using SkimPrefetch = Count<struct SkimPrefetchTag>;
using StraightMovesBelow = Count<struct StraightMovesBelowTag>;
using StraightShifts = Count<struct StraightShiftsTag>;
using LongInsertion = Count<struct LongInsertionTag>;
using WindowShiftsBelow = Count<struct WindowShiftsBelowTag>;

// The way of UnlikeTags an insertion takes by its length: `shorter` for one that shifts fewer than
// `long_from` records, `longer` for the others (a long_from at most straight_shifts: `longer` for
// every vector insertion). The two ways' fixed costs and costs per block differ by form.
struct UnlikeTagsByLength {
    Chosen<UnlikeTags> shorter;
    LongInsertion long_from;
    Chosen<UnlikeTags> longer;
};

struct FormChoices {
    // 32-bit lanes of the partitions', the exchange's and the insertion sort's registers.
    RegisterLanes lanes;
    // Lanes of the moves' registers: `lanes`, or a pair of registers taken as one.
    MoveLanes move_lanes;
    Chosen<OrderedSkim> ordered_skim;
    Chosen<SkimCompare> skim_compare;
    Chosen<InsertionShift> insertion_shift;
    Chosen<TagPass> tag_pass;
    Chosen<ChainEnds> chain_ends;
    // Blocks the insertion sort shifts per step while one key says all of them move.
    InsertionBlocks insertion_blocks;
    // Steps of a skim compared before one test.
    SkimSteps skim_steps;
    // Blocks of a move's group, tested at once for a chain record.
    GroupBlocks group_blocks;
    // The exchange's rotation holds at most this many records while the rest move past them.
    HeldRecords held_records;
    // Positions the ordered skim prefetches ahead on each side (kNeighbourBlocks); 0: none.
    SkimPrefetch skim_prefetch;
    // A move whose stretch holds fewer positions than this takes the straight move's loop,
    // inlined where the partition calls it (replace_vec); the others the vector scan, out of line.
    StraightMovesBelow straight_moves_below;
    // The moves' group loops, inlined or apart, in each build.
    PerBuild<GroupLoop> group_loop;
    // An insertion that shifts fewer records than this takes the straight form's step (at least
    // 1; 1: every insertion that shifts a record takes the vector path).
    StraightShifts straight_shifts;
    // An insertion that shifts at least straight_shifts records and fewer than this takes the
    // register windows that end at the held record (insert_record_windows, V::InsertionWindows);
    // a longer one the aligned blocks. At most straight_shifts: no insertion takes the windows.
    WindowShiftsBelow window_shifts_below;
    UnlikeTagsByLength unlike_tags;
    Chosen<MoveEndKeys> move_end_keys;
    Chosen<ShortMoves> short_moves;
};

// The shared values, each with its reason.
// Eight blocks per test: the loop's one compare and branch are paid once per eight stores.
constexpr InsertionBlocks kDefaultInsertionBlocks{8};
// Four steps per test: one branch per four steps; a group that fails is gone through step by step.
constexpr SkimSteps kDefaultSkimSteps{4};
// Four blocks per group: one test per group where, as mostly, no chain record lies.
constexpr GroupBlocks kDefaultGroupBlocks{4};
// At most 16 held records: the held keys and tags are 64 bytes each, a cache line.
constexpr HeldRecords kDefaultHeldRecords{16};
// No prefetch: the hardware's own follows the skims' loads.
constexpr SkimPrefetch kNoSkimPrefetch{0};
// Stretches of fewer than eight positions by the straight loop: below that the vector scan's set-up
// (its loads of the stretch's ends, the chain key's splat, a call) costs more than the few compares
// it replaces, whatever the stretch holds.
constexpr StraightMovesBelow kDefaultStraightMovesBelow{8};
// Inlined in every build: a call per group that holds a chain key costs more than the loop's
// values kept on the stack.
constexpr PerBuild<GroupLoop> kDefaultGroupLoop{GroupLoop::kInlined, GroupLoop::kInlined};
// Below the length where the vector path starts to pay, its set-up (the top block's masked
// loads, the shift built in registers, the masked stores at the stop) costs more than the
// straight steps it replaces. Measured per form on x86 (suite/insert_shift_lengths, the
// journal, 2027-01-03); the shared value is for a form not measured on its own.
constexpr StraightShifts kDefaultStraightShifts{24};

}  // namespace
