// Library-internal: the vector forms of the displacement moves, of the insertion sort and of the
// replace sort's search for misplaced records and block exchange, written once over a
// lane-operations type V. Each instruction-set file defines its V and includes this header,
// compiled with its own instruction-set flags.
//
// Everything here has internal linkage on purpose: with external linkage the linker would keep
// one copy of each shared instantiation or inline helper, possibly the one compiled for AVX-512,
// and the SSE2 path would then execute AVX-512 instructions.
//
// No access, masked-off lanes included, reaches a page that holds none of its arrays' records:
// the program need not own such a page, and the VEX masked moves of AVX2 may fault on the memory
// of unselected lanes (AMD leaves it to the implementation; emulators do fault), unlike the masked
// moves of AVX-512, which suppress faults on masked-off lanes by definition. A vector-aligned block
// never spans two pages, so one that holds a record of its array may be touched whole; blocks that
// could reach beyond the arrays' pages are the block below an array's first one, which is never
// read, and the unaligned partial tag blocks at the arrays' ends and a move's stretch shorter than
// a vector, which V keeps in bounds. Every other unaligned access of a move, a partition or an
// exchange lies inside its stretch or range.
//
// V provides, for vectors of V::kLanes 32-bit lanes (lane l of a bit mask is bit l):
//   Vec splat(uint32_t), Vec load(const uint32_t*), void store(uint32_t*, Vec)
//       -- the address aligned to the vector width;
//   Vec load_lanes(const uint32_t*, unsigned lanes), void store_lanes(uint32_t*, Vec, unsigned)
//       -- aligned address, at least one lane selected; only the selected lanes' memory is read
//          or written (the others may lie outside the arrays, on the same page); unselected lanes
//          load as zero;
//   loadu, storeu -- load and store at any address of a 32-bit word;
//   loadu_lanes, storeu_lanes -- load_lanes and store_lanes at any address of a 32-bit word, where
//       the unselected lanes may also lie on a neighbouring page that holds none of the arrays'
//       records: V keeps off it;
//   unsigned eq_mask(Vec, Vec), unsigned gt_mask(Vec a, Vec b) -- a > b unsigned;
//   optionally, for V whose compares give vectors: Vec gt(Vec a, Vec b) -- all ones in the lanes
//       where a > b unsigned, else zero; Vec both(Vec, Vec), Vec either(Vec, Vec) -- bitwise and,
//       or; unsigned mask_of(Vec) -- bit l for each lane l of all ones (lanes all ones or zero);
//       the partitions' skims then combine their compares in registers (first_step_off_runs);
//   bool any_eq4(const uint32_t*, Vec key) -- any of four consecutive aligned vectors holds key;
//   Vec reverse(Vec) -- the lanes in reverse order;
//   Vec shift_in(Vec cur, Vec lower) -- lane 0 = lower's top lane, lane l = cur's lane l - 1;
//   bool kSkimsByLoad -- the ordered partitions' skims take the keys one position further in with
//       a second load at an offset of one position; else from the blocks next to the step's,
//       through shift_in and
//   Vec shift_out(Vec cur, Vec upper) -- lane l = cur's lane l + 1, the top lane = upper's lane 0;
//   bool kShiftByLoad -- the insertion sort takes a whole block's shifted contents with one load
//       at an offset of one position; else from the aligned blocks, through:
//   Vec prepare_shift(Vec), Vec shift_prepared(Vec cur, Vec lower) -- shift_in of two blocks
//       prepared once each: shift_prepared(prepare_shift(c), prepare_shift(l)) = shift_in(c, l);
//   Vec blend(unsigned lanes, Vec a, Vec b) -- b's lanes where selected, a's elsewhere;
//   optionally, `using Moves = M;` -- the moves use the lanes of M (MoveLanes), a V of its own;
//   and for the moves' lanes, the optional members of RotatesInRegisters, StoresEveryBlock,
//   LooksUpChainEnds, PlacesGroupLoop and QueuesChainPositions (below).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "replace_sort_impl.h"

namespace {

template <unsigned kLanes>
unsigned lane_of(const uint32_t* p) {
    return static_cast<unsigned>((reinterpret_cast<uintptr_t>(p) / sizeof(uint32_t)) % kLanes);
}

// Address of position `index` of the array, which may lie before its start: only the lanes that a
// masked load or store selects are read or written there, and the block at it holds some of the
// array's records.
inline uint32_t* position(uint32_t* base, intptr_t index) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(base) +
                                       static_cast<uintptr_t>(index) * sizeof(uint32_t));
}

inline unsigned highest_lane(unsigned mask) {
    return 31u - static_cast<unsigned>(__builtin_clz(mask));
}

inline unsigned lowest_lane(unsigned mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}

// The lane-by-lane stand-ins for a masked load and store, for sets that have none and for blocks
// where a masked move could reach a page it must not: only the selected lanes' memory is read or
// written, at any address of a 32-bit word. Unselected lanes load as zero. The loops go over the
// selected lanes' bits, one scalar access each: a loop over every lane with a test per lane is
// one the compiler may turn into the very masked move these stand in for.
template <class V>
typename V::Vec load_selected_lanes(const uint32_t* p, unsigned lanes) {
    uint32_t values[V::kLanes] = {};
    for (; lanes != 0; lanes &= lanes - 1u) {
        const unsigned l = lowest_lane(lanes);
        values[l] = p[l];
    }
    return V::loadu(values);
}

template <class V>
void store_selected_lanes(uint32_t* p, typename V::Vec v, unsigned lanes) {
    uint32_t values[V::kLanes];
    V::storeu(values, v);
    for (; lanes != 0; lanes &= lanes - 1u) {
        const unsigned l = lowest_lane(lanes);
        p[l] = values[l];
    }
}

template <class V>
struct Lanes {
    static constexpr unsigned kAll = (1u << V::kLanes) - 1u;

    // Lanes 0..top.
    static unsigned up_to(intptr_t top) {
        return kAll >> (V::kLanes - 1u - static_cast<unsigned>(top));
    }

    // Lanes l of a block with start + l >= 0.
    static unsigned from_zero(intptr_t start) {
        if (start >= 0) {
            return kAll;
        }
        if (start <= -static_cast<intptr_t>(V::kLanes)) {
            return 0;
        }
        return (kAll << static_cast<unsigned>(-start)) & kAll;
    }
};

// The displacement moves. A move carries one record across its stretch s..e (the positions
// strictly between first and last) and shifts the chain one chain position the other way: the
// chain is the stretch's records with the chain key, the key of the position the record is carried
// to, and every chain record takes the place of the next chain record away from that position, the
// farthest one the place the carried record left. All the chain records share one key, so within
// the stretch only tags change: the scan goes from the carried record's end towards its
// destination, as the straight move does, and passes each chain tag on to the hole, the chain
// position before it in the scan, which starts at the carried record's place.
// Every load reads keys and tags of the stretch only: whole aligned blocks inside it, vectors at
// any address that lie inside it, and for a stretch shorter than a vector the stretch's lanes
// alone. A position that two loads cover is one bit of the stretch's masks, taken once; only
// chain positions are written.

// A mask of chain positions of up to four vectors (bit b for position p + b): the narrowest of
// uint32_t and uint64_t that holds 4W bits.
template <class V>
using ChainMask = std::conditional_t<(4 * V::kLanes <= 32), uint32_t, uint64_t>;

// The lowest set bit of a nonzero mask no wider than a general register.
template <class Word>
unsigned lowest_bit(Word mask) {
    static_assert(sizeof(Word) <= sizeof(uintptr_t), "one register");
    if constexpr (sizeof(Word) > sizeof(uint32_t)) {
        return static_cast<unsigned>(__builtin_ctzll(mask));
    } else {
        return static_cast<unsigned>(__builtin_ctz(mask));
    }
}

// Calls take(offset, word) for the words of a chain mask, each no wider than a general register,
// with the position of the word's bit 0 in the mask: the lowest word first if kUp, else the
// highest. A 64-bit mask on a 32-bit target is two words, each kept in one register and its bits
// found by one instruction each (counted whole, a bit of it would be a library call there).
template <bool kUp, class Mask, class Take>
[[gnu::always_inline]] inline void for_each_word(Mask mask, const Take& take) {
    if constexpr (sizeof(Mask) <= sizeof(uintptr_t)) {
        take(0u, mask);
    } else {
        const auto low = static_cast<uint32_t>(mask);
        const auto high = static_cast<uint32_t>(mask >> 32);
        if constexpr (kUp) {
            take(0u, low);
            take(32u, high);
        } else {
            take(32u, high);
            take(0u, low);
        }
    }
}

// The chain positions of the four vectors at p + o0, ..., p + o3 (any addresses; they may overlap),
// as one mask: bit b for position p + b.
template <class V>
[[gnu::always_inline]] inline ChainMask<V> chain_bits_at(const uint32_t* p, typename V::Vec chain,
                                                         uint32_t o0, uint32_t o1, uint32_t o2,
                                                         uint32_t o3) {
    using Mask = ChainMask<V>;
    return Mask{V::eq_mask(V::loadu(p + o0), chain)} << o0 |
           Mask{V::eq_mask(V::loadu(p + o1), chain)} << o1 |
           Mask{V::eq_mask(V::loadu(p + o2), chain)} << o2 |
           Mask{V::eq_mask(V::loadu(p + o3), chain)} << o3;
}

// The chain positions of the four aligned blocks at p, as one mask (bit b for position p + b).
// A mask wider than a general register is built from two 32-bit halves of two blocks each, so
// that a 32-bit target shifts no 64-bit value.
template <class V>
[[gnu::always_inline]] inline ChainMask<V> chain_bits4(const uint32_t* p, typename V::Vec chain) {
    using Mask = ChainMask<V>;
    constexpr unsigned W = V::kLanes;
    if constexpr (sizeof(Mask) <= sizeof(uintptr_t)) {
        return Mask{V::eq_mask(V::load(p), chain)} | Mask{V::eq_mask(V::load(p + W), chain)} << W |
               Mask{V::eq_mask(V::load(p + 2 * W), chain)} << (2 * W) |
               Mask{V::eq_mask(V::load(p + 3 * W), chain)} << (3 * W);
    } else {
        auto two_blocks = [&](const uint32_t* q) -> uint32_t {
            return V::eq_mask(V::load(q), chain) | V::eq_mask(V::load(q + W), chain) << W;
        };
        return Mask{two_blocks(p)} | Mask{two_blocks(p + 2 * W)} << (2 * W);
    }
}

// Whether V shifts a block's chain tags in registers: store_chain_tags_up<kWhole>(uint32_t* p,
// Vec tags, unsigned chain) stores to each chain lane of the block at p but the lowest the tag
// (of `tags`) of the chain lane next below it, and writes no other lane, at any address of a
// 32-bit word; store_chain_tags_down<kWhole> to each but the highest the tag of the one next above
// it. kWhole: the whole block lies in the stretch, so no lane's memory is outside the arrays.
// Such a V says with kStoresEveryBlock whether every block of a group goes the same way, one with
// a single chain lane (nothing to store) or none included; it then looks up its chain ends
// (LooksUpChainEnds), which are defined for a block without chain lanes, and stores no lane there.
template <class V, class = void>
struct RotatesInRegisters : std::false_type {};
template <class V>
struct RotatesInRegisters<
    V, std::void_t<decltype(V::template store_chain_tags_up<true>(nullptr, V::splat(0), 0u))>>
    : std::true_type {};

template <class V, class = void>
struct StoresEveryBlock : std::false_type {};
template <class V>
struct StoresEveryBlock<V, std::enable_if_t<V::kStoresEveryBlock>> : std::true_type {};

// Whether V looks up a block's lowest and highest chain lanes: lowest_chain_lane(unsigned chain)
// and highest_chain_lane(unsigned chain), for a nonzero chain mask of one block.
template <class V, class = void>
struct LooksUpChainEnds : std::false_type {};
template <class V>
struct LooksUpChainEnds<V, std::void_t<decltype(V::lowest_chain_lane(1u))>> : std::true_type {};

// The lanes of a chain mask that the scan meets first and last.
template <bool kScanUp>
unsigned first_lane(unsigned chain) {
    return kScanUp ? lowest_lane(chain) : highest_lane(chain);
}
template <bool kScanUp>
unsigned last_lane(unsigned chain) {
    return kScanUp ? highest_lane(chain) : lowest_lane(chain);
}
template <class V, bool kScanUp>
unsigned first_chain_lane(unsigned chain) {
    if constexpr (LooksUpChainEnds<V>::value) {
        return kScanUp ? V::lowest_chain_lane(chain) : V::highest_chain_lane(chain);
    } else {
        return first_lane<kScanUp>(chain);
    }
}
template <class V, bool kScanUp>
unsigned last_chain_lane(unsigned chain) {
    if constexpr (LooksUpChainEnds<V>::value) {
        return kScanUp ? V::highest_chain_lane(chain) : V::lowest_chain_lane(chain);
    } else {
        return last_lane<kScanUp>(chain);
    }
}

// One position of shift_chain_lanes: lane l's tag goes to the hole, and a chain lane becomes the
// hole. A lane off the chain thus writes its tag to the hole too, where the next chain lane's tag
// lands later (the hole is a chain record, or the carried record's place, which the move writes
// anyway): a store needs no choice of cell, and the hole's choice is one conditional select, which
// the empty asm keeps from becoming a branch: the compiler, left to itself, branches on some of
// them, and a branch on a chain bit is one no predictor learns. (NEON's moves; the x86 forms
// rotate a block's tags in registers or queue their chain positions.)
[[gnu::always_inline]] inline void pass_lane_tag(uint32_t* p, unsigned l, uint32_t chain,
                                                 uintptr_t& hole) {
    *reinterpret_cast<uint32_t*>(hole) = p[l];
    const bool on_chain = (chain >> l & 1u) != 0;
    hole = on_chain ? reinterpret_cast<uintptr_t>(p + l) : hole;
    asm("" : "+r"(hole));
}

// shift_chain_tags for N lanes from p, all in the stretch, one at a time and without a branch per
// lane, for sets without a lane permutation worth its set-up: every lane's tag is stored to the
// hole of its turn, so the last store to each hole is the tag of the chain lane after it. The
// hole's conditional move is the only dependence from one lane to the next.
template <unsigned N, bool kScanUp>
[[gnu::always_inline]] inline uint32_t* shift_chain_lanes(uint32_t* p, uint32_t chain,
                                                          uint32_t* hole) {
    uintptr_t hole_address = reinterpret_cast<uintptr_t>(hole);
#pragma GCC unroll 32
    for (unsigned i = 0; i < N; ++i) {
        pass_lane_tag(p, kScanUp ? i : N - 1 - i, chain, hole_address);
    }
    return reinterpret_cast<uint32_t*>(hole_address);
}

// `if_set` when `test` is nonzero, else `otherwise`, by a conditional move (x86 inline asm): the
// compiler may branch on it, and the test is a block's chain lanes.
[[gnu::always_inline]] inline uintptr_t select_if_set(unsigned test, uintptr_t if_set,
                                                      uintptr_t otherwise) {
#if defined(__i386__) || defined(__x86_64__)
    asm("test %[test], %[test]\n\tcmovnz %[if_set], %[otherwise]"
        : [otherwise] "+r"(otherwise)
        : [test] "r"(test), [if_set] "r"(if_set)
        : "cc");
#else
    otherwise = test != 0 ? if_set : otherwise;
    asm("" : "+r"(otherwise));
#endif
    return otherwise;
}

// Passes the chain tags of the block at p (chain: its chain lanes) on in the scan's direction:
// the chain lane the scan meets first gives its tag to `hole`, each other one to the chain lane
// met before it; returns the new hole, the chain lane met last (`hole` for a block without one).
// Only chain lanes' tags are written. kWhole: the whole block lies in the stretch; else only the
// chain lanes are read.
template <class V, bool kScanUp, bool kWhole>
[[gnu::always_inline]] inline uint32_t* shift_chain_tags(uint32_t* p, unsigned chain,
                                                         uint32_t* hole) {
    if constexpr (RotatesInRegisters<V>::value || !kWhole) {
        // With V::kStoresEveryBlock, a whole block goes the same way whether it holds chain
        // records or not: branches on its chain lanes would often miss where chain records are
        // neither rare nor dense. A block without one then gives the tag of its lane 0 to the
        // hole, a chain record (or the carried record's place) whose tag comes later, stores no
        // lane and leaves the hole where it is. (Measured: AVX2 gains, 16 keys 0.68x the time and
        // 2 keys 0.93x; for a block with one chain lane alone, AVX-512 loses, 2 keys 1.24x, and
        // keeps both branches.)
        constexpr bool kEveryBlock = kWhole && StoresEveryBlock<V>::value;
        static_assert(!kEveryBlock || LooksUpChainEnds<V>::value, "chain ends of an empty block");
        // Most blocks of a stretch hold no chain record unless its keys are few.
        if (!kEveryBlock && chain == 0) {
            return hole;
        }
        *hole = p[first_chain_lane<V, kScanUp>(chain)];
        const unsigned last = last_chain_lane<V, kScanUp>(chain);
        if constexpr (RotatesInRegisters<V>::value) {
            const unsigned passed_on = chain ^ 1u << last;
            if (!kEveryBlock && passed_on == 0) {
                return p + last;
            }
            const typename V::Vec old = kWhole ? V::loadu(p) : V::loadu_lanes(p, chain);
            // Scanning up, a chain lane takes the tag of the one above it; the last one met takes
            // none, and is not stored.
            if constexpr (kScanUp) {
                V::template store_chain_tags_down<kWhole>(p, old, chain);
            } else {
                V::template store_chain_tags_up<kWhole>(p, old, chain);
            }
            if constexpr (kEveryBlock) {
                return reinterpret_cast<uint32_t*>(
                    select_if_set(chain, reinterpret_cast<uintptr_t>(p + last),
                                  reinterpret_cast<uintptr_t>(hole)));
            }
        } else {
            // A stretch shorter than a vector: its chain lanes one by one.
            uint32_t* previous = p + first_lane<kScanUp>(chain);
            for (unsigned rest = chain ^ 1u << first_lane<kScanUp>(chain); rest != 0;) {
                const unsigned l = first_lane<kScanUp>(rest);
                rest ^= 1u << l;
                *previous = p[l];
                previous = p + l;
            }
        }
        return p + last;
    } else {
        return shift_chain_lanes<V::kLanes, kScanUp>(p, chain, hole);
    }
}

// Passes on the chain tags of a word of a chain mask, p the tags at its bit 0: a word with one
// chain record (most of them, unless the keys are few) as the straight move does, others a block
// of W lanes at a time. kWhole: all the word's blocks lie in the stretch.
template <class V, bool kScanUp, bool kWhole, class Word>
[[gnu::always_inline]] inline uint32_t* take_chain_word(uint32_t* p, Word word, uint32_t* hole) {
    constexpr unsigned W = V::kLanes;
    constexpr unsigned kBlocks = 8 * sizeof(Word) / W < 4 ? 8 * sizeof(Word) / W : 4;
    if ((word & (word - 1u)) == 0) {
        if (word != 0) {
            const unsigned bit = lowest_bit(word);
            *hole = p[bit];
            hole = p + bit;
        }
        return hole;
    }
    if constexpr (kWhole) {
        // Every position a chain record (as on two distinct keys): the tags move one position,
        // as a memory move does, and the last position, the new hole, takes its neighbour's tag
        // outside the word (in the stretch or at its end), which it gives up again later.
        constexpr unsigned kBits = kBlocks * W;
        constexpr Word kAllLanes = kBits >= 8 * sizeof(Word) ? ~Word{0} : (Word{1} << kBits) - 1u;
        if (word == kAllLanes) {
            if constexpr (kScanUp) {
                *hole = p[0];
                for (unsigned i = 0; i < kBlocks; ++i) {
                    V::storeu(p + i * W, V::loadu(p + i * W + 1));
                }
                return p + kBits - 1;
            } else {
                *hole = p[kBits - 1];
                for (unsigned i = kBlocks; i-- > 0;) {
                    V::storeu(p + i * W, V::loadu(p + i * W - 1));
                }
                return p;
            }
        }
    }
    if constexpr (!RotatesInRegisters<V>::value && kWhole) {
        // One pass over the word's positions: a branch per block that holds a chain record
        // would be as hard to predict as one per record.
        static_assert(4 * W <= 8 * sizeof(Word), "a group's chain lanes in one word");
        return shift_chain_lanes<4 * W, kScanUp>(p, static_cast<uint32_t>(word), hole);
    } else {
        for (unsigned k = 0; k < kBlocks; ++k) {
            const unsigned i = kScanUp ? k : kBlocks - 1 - k;
            hole = shift_chain_tags<V, kScanUp, kWhole>(
                p + i * W, static_cast<unsigned>(word >> (i * W)) & Lanes<V>::kAll, hole);
        }
        return hole;
    }
}

// Whether V queues a move's chain positions (kQueuesChainPositions) and passes their tags on a
// batch at a time, rather than a group at a time: for a set that stores each chain record's tag on
// its own, where the pass over a group's positions stores once per position whatever its chain
// records (shift_chain_lanes), and a loop over them would miss its end once per group. Such a V's
// groups are 32 positions, and it provides, for a vector `Offsets` of eight 16-bit offsets:
// splat_offsets(int16_t), add_offsets(Offsets, Offsets), and store_offsets(int16_t* to,
// const int16_t* lanes, Offsets at), which stores lanes[i] + at[i] to to[i] for i < 8 (`lanes`
// aligned to 16 bytes, `to` not).
template <class V, class = void>
struct QueuesChainPositions : std::false_type {};
template <class V>
struct QueuesChainPositions<V, std::enable_if_t<V::kQueuesChainPositions>> : std::true_type {};

// For each byte of a chain mask, its set bits in the scan's order (the lowest first if kScanUp)
// and their number; the entries past the number are not used.
template <bool kScanUp>
struct ByteLanes {
    alignas(16) int16_t lanes[256][8];
    uint8_t count[256];
};

template <bool kScanUp>
constexpr ByteLanes<kScanUp> byte_lanes() {
    ByteLanes<kScanUp> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned n = 0;
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned bit = kScanUp ? k : 7 - k;
            if ((byte >> bit & 1u) != 0) {
                table.lanes[byte][n++] = static_cast<int16_t>(bit);
            }
        }
        table.count[byte] = static_cast<uint8_t>(n);
    }
    return table;
}

template <bool kScanUp>
inline constexpr ByteLanes<kScanUp> kByteLanes = byte_lanes<kScanUp>();

// The chain tags a move has passed on, for a V that passes on a group's at once: the hole.
template <class V, bool kScanUp>
struct GroupPass {
    struct Storage {};
    uint32_t* hole;

    GroupPass(uint32_t* first_hole, Storage&) : hole(first_hole) {}
    // Passes on the chain tags of a word of a chain mask, p the tags at its bit 0 (see
    // take_chain_word).
    template <bool kWhole, class Word>
    [[gnu::always_inline]] void take(uint32_t* p, Word word) {
        hole = take_chain_word<V, kScanUp, kWhole>(p, word, hole);
    }
    // The hole after every chain tag taken so far has been passed on.
    uint32_t* finish() { return hole; }
};

// The chain tags of a move, for a V that queues its chain positions: a group's positions are
// queued in the scan's order as 16-bit offsets from `base`, a byte of its chain mask at a time from
// a table (no branch, one vector store each), and their tags are passed on when the queue holds
// kBatch of them, when a group lies out of the offsets' reach, when a word must be taken at once
// (one of all chain records, or one not whole in the stretch), and when the move ends: one load
// and one store per chain record, in a loop whose end is missed once per batch. The writes of a
// move come in an order of their own, but each chain record receives the same tag, that of the
// chain record after it in the scan.
// Measured on 16 distinct keys with SSE2 at 100000 records (AMD family 26, least of 5 processes),
// against the pass over every position: batches of 1024 records took 0.76 of its time, of 256
// 0.79, of 64 0.84, and of 4096 1.06. 1024 also keep the move's frame within a page, which Windows
// would otherwise probe on every move.
template <class V, bool kScanUp>
struct ChainQueue {
    static constexpr uint32_t kBatch = 1024;
    static constexpr intptr_t kReach = 32000;  // offsets up to kReach + 31 from `base`, either way
    static constexpr unsigned kGroup = 4 * V::kLanes;
    static_assert(kGroup == 32, "a group's chain mask of four bytes");
    // The queue, an object of its own, so that the queue's other fields stay in registers while
    // its offsets go to pass_on_queue: room for a whole group queued at kBatch, and the padding of
    // the last four.
    struct Storage {
        int16_t offsets[kBatch + kGroup + 8];
    };
    uint32_t* hole;
    uint32_t* base;
    uint32_t count = 0;
    int16_t* const offsets;

    ChainQueue(uint32_t* first_hole, Storage& storage)
        : hole(first_hole), base(first_hole), offsets(storage.offsets) {}

    template <bool kWhole, class Word>
    [[gnu::always_inline]] void take(uint32_t* p, Word word) {
        static_assert(sizeof(Word) * 8 == kGroup, "a group's chain mask in one word");
        if ((word & (word - 1u)) == 0) {
            if (word != 0) {
                take_one(p + lowest_bit(word));
            }
            return;
        }
        if constexpr (kWhole) {
            if (word != ~Word{0}) {
                queue_group(p, static_cast<uint32_t>(word));
                return;
            }
        }
        pass_on();
        hole = take_chain_word<V, kScanUp, kWhole>(p, word, hole);
    }
    uint32_t* finish() {
        pass_on();
        return hole;
    }

private:
    static bool out_of_reach(intptr_t offset) {
        return static_cast<uintptr_t>(offset + kReach) > static_cast<uintptr_t>(2 * kReach);
    }
    void pass_on() {
        if (count != 0) {
            hole = pass_on_queue(hole, base, offsets, count);
            count = 0;
        }
    }
    // Passes on the tags of the n > 0 chain positions queued at `queued`, from `hole`; returns the
    // new hole. Four at a time: the last position fills the last four, and passes its tag on to
    // itself, a chain record that receives its tag later.
    [[gnu::noinline]] static uint32_t* pass_on_queue(uint32_t* hole, uint32_t* const from,
                                                     int16_t* queued, const uint32_t n) {
        const int16_t last = queued[n - 1];
        queued[n] = last;
        queued[n + 1] = last;
        queued[n + 2] = last;
        for (uint32_t i = 0; i < n; i += 4) {
            uint32_t* const next0 = from + queued[i];
            uint32_t* const next1 = from + queued[i + 1];
            uint32_t* const next2 = from + queued[i + 2];
            uint32_t* const next3 = from + queued[i + 3];
            *hole = *next0;
            *next0 = *next1;
            *next1 = *next2;
            *next2 = *next3;
            hole = next3;
        }
        return hole;
    }
    // A group of 32 positions at p, whole in the stretch, with more than one chain record.
    [[gnu::always_inline]] void queue_group(uint32_t* p, uint32_t chain) {
        intptr_t at = p - base;
        if (count > kBatch || out_of_reach(at)) {
            pass_on();
            base = p;
            at = 0;
        }
        uint32_t n = count;
        const auto group_at = V::splat_offsets(static_cast<int16_t>(at));
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned byte = kScanUp ? k : 3 - k;
            const unsigned lanes = chain >> (8 * byte) & 0xFFu;
            V::store_offsets(
                offsets + n, kByteLanes<kScanUp>.lanes[lanes],
                V::add_offsets(group_at, V::splat_offsets(static_cast<int16_t>(8 * byte))));
            n += kByteLanes<kScanUp>.count[lanes];
        }
        count = n;
    }
    // A single chain record: queued behind others, else passed on at once.
    [[gnu::always_inline]] void take_one(uint32_t* p) {
        const intptr_t at = p - base;
        if (count == 0 || count > kBatch || out_of_reach(at)) {
            pass_on();
            *hole = *p;
            hole = p;
            return;
        }
        offsets[count++] = static_cast<int16_t>(at);
    }
};

template <class V, bool kScanUp>
using ChainPass = std::conditional_t<QueuesChainPositions<V>::value, ChainQueue<V, kScanUp>,
                                     GroupPass<V, kScanUp>>;

// The group loops of the moves. With eight general registers (a 32-bit target) each is a
// function of its own: there the loop keeps its pointer, its bound and the chain key in registers,
// however many values the move around it holds (inlined into the move, the 32-bit build kept the
// pointer on the stack, a store and a load on the loop's own chain of dependences), for a call
// per group that holds a chain key. With sixteen they are inlined, which keeps them in registers
// all the same and saves the calls: one per move that has groups and one per group that holds a
// chain key, 0.59 and 0.41 million in a sort of the program's 100000 records.
#if defined(__i386__)
#define SORTBENCH_GROUP_LOOP [[gnu::noinline]]
#else
#define SORTBENCH_GROUP_LOOP [[gnu::always_inline]] inline
#endif

// Whether V places the moves' group loops (x86-64): kGroupLoopPad, the bytes put between a 64-byte
// boundary and the code that leads into each loop.
template <class V, class = void>
struct PlacesGroupLoop : std::false_type {};
template <class V>
struct PlacesGroupLoop<V, std::void_t<decltype(V::kGroupLoopPad)>> : std::true_type {};

// Puts the code that follows at kGroupLoopPad bytes past a 64-byte boundary, for V that asks for
// it, and jumps over the padding, so it costs one jump per move. Where a short loop starts within
// its 64-byte lines changes its speed on some cores: on AMD family 26 (Zen 5) the SSE2 group loop
// ran 12% slower on sparse chains with its first instruction at a 64-byte boundary than 48 bytes
// past one, the code being the same, and a change anywhere in the move could move it there.
template <class V>
[[gnu::always_inline]] inline void place_group_loop() {
#if defined(__x86_64__)
    if constexpr (PlacesGroupLoop<V>::value) {
        asm volatile("jmp 1f\n\t.p2align 6\n\t.nops %c0\n1:" : : "i"(V::kGroupLoopPad));
    }
#endif
}

// From the group of four aligned blocks at p up to the one at highest_group: the chain positions
// of the first that holds the chain key, p then at it; or 0, p then past highest_group.
template <class V>
SORTBENCH_GROUP_LOOP ChainMask<V> next_chain_group_up(const uint32_t*& p,
                                                      const uint32_t* highest_group,
                                                      uint32_t chain_key) {
    const typename V::Vec chain = V::splat(chain_key);
    const uint32_t* group = p;
    for (; group <= highest_group; group += 4 * V::kLanes) {  // hot loop: group loop, right move
        if (V::any_eq4(group, chain)) {
            p = group;
            return chain_bits4<V>(group, chain);
        }
    }
    p = group;
    return 0;
}

// From the group of four aligned blocks that ends at `end` down to the lowest one that ends at or
// above lowest_group_end: the chain positions of the first that holds the chain key, `end` then at
// its start; or 0, `end` then below lowest_group_end.
template <class V>
SORTBENCH_GROUP_LOOP ChainMask<V> next_chain_group_down(const uint32_t*& end,
                                                        const uint32_t* lowest_group_end,
                                                        uint32_t chain_key) {
    const typename V::Vec chain = V::splat(chain_key);
    const uint32_t* group_end = end;
    while (group_end >= lowest_group_end) {  // hot loop: group loop, left move
        group_end -= 4 * V::kLanes;
        if (V::any_eq4(group_end, chain)) {
            end = group_end;
            return chain_bits4<V>(group_end, chain);
        }
    }
    end = group_end;
    return 0;
}

// The chain positions of a stretch of len < 4W keys from s, as a mask relative to s: four vectors
// that together cover it when it holds at least one vector, else its lanes alone. (Masked loads
// for every length, with no branch on it, measured a few per cent slower with AVX2 and AVX-512.)
template <class V>
[[gnu::always_inline]] inline ChainMask<V> short_stretch_bits(const uint32_t* keys, uint32_t s,
                                                              uint32_t len, typename V::Vec chain) {
    constexpr uint32_t W = V::kLanes;
    if (len >= W) {
        const uint32_t last_vector = len - W;
        return chain_bits_at<V>(keys + s, chain, 0, W < last_vector ? W : last_vector,
                                2 * W < last_vector ? 2 * W : last_vector, last_vector);
    }
    if (len == 0) {
        return 0;
    }
    // Unselected lanes load as zero, which may be the chain key itself.
    const unsigned lanes = Lanes<V>::up_to(static_cast<intptr_t>(len) - 1);
    return V::eq_mask(V::loadu_lanes(keys + s, lanes), chain) & lanes;
}

// Bits below `count` of a mask (count <= its width).
template <class Mask>
Mask bits_below(uint32_t count) {
    return count >= 8 * sizeof(Mask) ? ~Mask{0} : (Mask{1} << count) - 1u;
}

// Carries the record at `last` to `first`, leaving what replace_left_straight leaves: the same
// chain, found by comparing a vector of keys at a time from the top down, each chain record's tag
// passed up to the next chain position and the highest one's to `last`. `first` holds the chain key
// by definition: the straight scan ends by taking it, and so does this one, without comparing it.
template <class V>
void replace_left_vec(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    using Mask = ChainMask<V>;
    constexpr uint32_t W = V::kLanes;
    const uint32_t carried_key = keys[last];
    const uint32_t carried_tag = tags[last];
    const uint32_t chain_key = keys[first];
    typename ChainPass<V, false>::Storage queue;
    ChainPass<V, false> pass(tags + last, queue);
    // Chain positions base + bit of a mask, highest first; writes go to the hole above them and to
    // chain positions passed already, so the positions not yet taken still hold what the compares
    // saw.
    auto take = [&](uint32_t base, Mask mask, auto whole) {
        for_each_word<false>(mask, [&](uint32_t offset, auto word) {
            pass.template take<decltype(whole)::value>(tags + base + offset, word);
        });
    };
    const std::false_type part;
    const std::true_type whole;
    const typename V::Vec chain = V::splat(chain_key);

    const uint32_t s = first + 1;
    const uint32_t len = last - s;  // positions s..last-1
    if (len < 4 * W) {
        take(s, short_stretch_bits<V>(keys, s, len, chain), part);
    } else {
        // The top vector, then aligned groups of four blocks down from the lowest aligned position
        // it covers, then the bottom four vectors for what the groups left.
        const uint32_t top = last - W;
        const uint32_t aligned = top + (W - lane_of<W>(keys + top)) % W;
        take(aligned, V::eq_mask(V::loadu(keys + top), chain) >> (aligned - top), part);
        const uint32_t* end = keys + aligned;
        const uint32_t* const lowest_group_end = keys + s + 4 * W;
        place_group_loop<V>();
        for (;;) {
            const Mask group = next_chain_group_down<V>(end, lowest_group_end, chain_key);
            if (group == 0) {
                break;
            }
            take(static_cast<uint32_t>(end - keys), group, whole);
        }
        const uint32_t j = static_cast<uint32_t>(end - keys);
        take(s, chain_bits_at<V>(keys + s, chain, 0, W, 2 * W, 3 * W) & bits_below<Mask>(j - s),
             whole);
    }
    *pass.finish() = tags[first];
    keys[last] = chain_key;
    keys[first] = carried_key;
    tags[first] = carried_tag;
}

// Mirror of replace_left_vec, as replace_right_straight: scans from the bottom up, and takes
// `last`, which holds the chain key, at the end without comparing it.
template <class V>
void replace_right_vec(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    using Mask = ChainMask<V>;
    constexpr uint32_t W = V::kLanes;
    const uint32_t carried_key = keys[first];
    const uint32_t carried_tag = tags[first];
    const uint32_t chain_key = keys[last];
    typename ChainPass<V, true>::Storage queue;
    ChainPass<V, true> pass(tags + first, queue);
    auto take = [&](uint32_t base, Mask mask, auto whole) {
        for_each_word<true>(mask, [&](uint32_t offset, auto word) {
            pass.template take<decltype(whole)::value>(tags + base + offset, word);
        });
    };
    const std::false_type part;
    const std::true_type whole;
    const typename V::Vec chain = V::splat(chain_key);

    const uint32_t s = first + 1;
    const uint32_t len = last - s;  // positions s..last-1
    if (len < 4 * W) {
        take(s, short_stretch_bits<V>(keys, s, len, chain), part);
    } else {
        // The bottom vector, then aligned groups of four blocks up from the first aligned position
        // above it, then the top four vectors for what the groups left.
        const uint32_t aligned = s + W - lane_of<W>(keys + s + W);
        take(s, V::eq_mask(V::loadu(keys + s), chain) & bits_below<unsigned>(aligned - s), whole);
        const uint32_t g = last - 4 * W;
        const uint32_t* p = keys + aligned;
        const uint32_t* const highest_group = keys + g;
        place_group_loop<V>();
        for (;;) {
            const Mask group = next_chain_group_up<V>(p, highest_group, chain_key);
            if (group == 0) {
                break;
            }
            take(static_cast<uint32_t>(p - keys), group, whole);
            p += 4 * W;
        }
        const uint32_t j = static_cast<uint32_t>(p - keys);
        take(g, chain_bits_at<V>(keys + g, chain, 0, W, 2 * W, 3 * W) & ~bits_below<Mask>(j - g),
             whole);
    }
    *pass.finish() = tags[last];
    keys[first] = chain_key;
    keys[last] = carried_key;
    tags[last] = carried_tag;
}

// Exchanges records a..a+count-1 with records b..b+count-1 (a + count <= b) of both arrays, a
// register from each at a time, the last fewer than W record by record.
template <class V>
void swap_blocks(uint32_t* keys, uint32_t* tags, uint32_t a, uint32_t b, uint32_t count) {
    constexpr uint32_t W = V::kLanes;
    uint32_t i = 0;
    for (; i + W <= count; i += W) {
        const typename V::Vec low_keys = V::loadu(keys + a + i);
        const typename V::Vec low_tags = V::loadu(tags + a + i);
        V::storeu(keys + a + i, V::loadu(keys + b + i));
        V::storeu(tags + a + i, V::loadu(tags + b + i));
        V::storeu(keys + b + i, low_keys);
        V::storeu(tags + b + i, low_tags);
    }
    for (; i < count; ++i) {
        std::swap(keys[a + i], keys[b + i]);
        std::swap(tags[a + i], tags[b + i]);
    }
}

// Moves records from..from+count-1 of both arrays to to..to+count-1, the two ranges possibly
// overlapping: a register at a time, from the end that is read before it is overwritten.
template <class V>
void move_records(uint32_t* keys, uint32_t* tags, uint32_t from, uint32_t to, uint32_t count) {
    constexpr uint32_t W = V::kLanes;
    if (to < from) {
        uint32_t i = 0;
        for (; i + W <= count; i += W) {
            V::storeu(keys + to + i, V::loadu(keys + from + i));
            V::storeu(tags + to + i, V::loadu(tags + from + i));
        }
        for (; i < count; ++i) {
            keys[to + i] = keys[from + i];
            tags[to + i] = tags[from + i];
        }
    } else {
        uint32_t i = count;
        for (; i >= W; i -= W) {
            V::storeu(keys + to + i - W, V::loadu(keys + from + i - W));
            V::storeu(tags + to + i - W, V::loadu(tags + from + i - W));
        }
        for (; i > 0; --i) {
            keys[to + i - 1] = keys[from + i - 1];
            tags[to + i - 1] = tags[from + i - 1];
        }
    }
}

// [X: a records][Y: b records] from `first` on becomes [Y][X], each in its order, by exchanges of
// equal blocks (Gries and Mills): while both are longer than kHeldRecords, the shorter one is
// exchanged with the far end of the longer, where it belongs, which leaves a rotation of the rest.
// Then the shorter one's records are held while the other's move past them, each read and written
// once.
template <class V>
void rotate_records(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t a, uint32_t b) {
    constexpr uint32_t kHeldRecords = 16;
    while (a != b && a > kHeldRecords && b > kHeldRecords) {
        if (a < b) {
            swap_blocks<V>(keys, tags, first, first + b, a);  // X in place, at the end
            b -= a;
        } else {
            swap_blocks<V>(keys, tags, first, first + a, b);  // Y in place, at the start
            first += b;
            a -= b;
        }
    }
    if (a == b) {
        swap_blocks<V>(keys, tags, first, first + a, a);
        return;
    }
    uint32_t held_keys[kHeldRecords];
    uint32_t held_tags[kHeldRecords];
    const bool x_held = a < b;
    const uint32_t held = x_held ? a : b;
    const uint32_t held_from = x_held ? first : first + a;
    const uint32_t held_to = x_held ? first + b : first;
    std::copy(keys + held_from, keys + held_from + held, held_keys);
    std::copy(tags + held_from, tags + held_from + held, held_tags);
    if (x_held) {
        move_records<V>(keys, tags, first + a, first, b);
    } else {
        move_records<V>(keys, tags, first, first + b, a);
    }
    std::copy(held_keys, held_keys + held, keys + held_to);
    std::copy(held_tags, held_tags + held, tags + held_to);
}

// [A: left block of L records, pivot record at mid, B: right block of R] becomes [B, pivot
// record, A], each block in its order. Equal blocks are exchanged. Otherwise the shorter block is
// exchanged with the far end of the longer, where it belongs, and the rest is a rotation: with
// A shorter, [end of B, pivot record, start of B] becomes [start of B, end of B, pivot record];
// with B shorter, [end of A, pivot record, start of A] becomes [pivot record, start of A, end of
// A].
template <class V>
void exchange_blocks_vec(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L, uint32_t R) {
    if (L == R) {
        swap_blocks<V>(keys, tags, mid - L, mid + 1, L);
    } else if (L < R) {
        swap_blocks<V>(keys, tags, mid - L, mid + 1 + R - L, L);
        rotate_records<V>(keys, tags, mid - L, L + 1, R - L);
    } else {
        swap_blocks<V>(keys, tags, mid - L, mid + 1, R);
        rotate_records<V>(keys, tags, mid - L + R, L - R, R + 1);
    }
}

// Whether V's compares give vectors, which the skims combine in registers (the V interface above).
template <class V, class = void>
struct ComparesToVectors : std::false_type {};
template <class V>
struct ComparesToVectors<V, std::void_t<decltype(void(V::gt(V::splat(0), V::splat(0))))>>
    : std::true_type {};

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

// Prefetches the keys kSkimAhead positions further out than a skim's next `kPositions` on each
// side (left: below `left`, right: from `right` on), one cache line at a time, but none beyond
// left_end or right_end. An ordered partition reads its range from the middle outwards, down on
// the left, which the hardware's prefetch follows less well than one stream up: where the keys
// had left the core's own caches (`ascending` and `all_equal` after the copy that makes them),
// AVX-512 took 0.012 ms against 0.014 to 0.015 at 100000 records. Only AVX-512 skims this way
// (first_unordered_step): in the other forms' ordered skims (first_failing_step) the prefetch
// measured the same with AVX2 and worse with SSE2 (efficiency 0.59 to 0.68 against 0.67 to 0.80 on
// `ascending` and `all_equal`), and in the skims over runs at a side's boundary 1.02 to 1.04 of
// the time on `2_keys`.
constexpr uint32_t kSkimAhead = 256;
template <uint32_t kPositions>
[[gnu::always_inline]] inline void prefetch_skim_ahead(const uint32_t* left,
                                                       const uint32_t* left_end,
                                                       const uint32_t* right,
                                                       const uint32_t* right_end) {
    constexpr uint32_t kLine = 64 / sizeof(uint32_t);
    for (uint32_t k = 0; k < kPositions; k += kLine) {
        const uint32_t ahead = kSkimAhead + k;
        __builtin_prefetch(static_cast<uintptr_t>(left - left_end) > ahead ? left - ahead
                                                                           : left_end);
        __builtin_prefetch(static_cast<uintptr_t>(right_end - right) > ahead ? right + ahead
                                                                             : right_end);
    }
}

// The steps of an ordered partition from the one at `distance` up to the first with a key out of
// order on either side (a left key above the one next above it, a right key below the one next
// below it), or up to the first that is not whole: returns that step's distance. As
// first_failing_step, but each step loads one block per side: the keys one position further in
// come from that block and the block of the step before (V::shift_out, V::shift_in), where a
// second load at an offset of one position would span two cache lines (always so for 64-byte
// blocks). Before the first step, the inner blocks are the W keys next inward of each side's
// block: they may reach across mid, but no further than the other side's block of that step,
// which is whole, so they stay inside the range.
template <class V>
[[gnu::always_inline]] inline uint32_t first_unordered_step(const uint32_t* keys, uint32_t mid,
                                                            uint32_t distance, uint32_t reach) {
    using Vec = typename V::Vec;
    constexpr uint32_t W = V::kLanes;
    if (distance + W - 1 > reach) {
        return distance;
    }
    const uint32_t steps = (reach - distance + 1) / W;
    const uint32_t* left = keys + mid - distance - (W - 1);
    const uint32_t* right = keys + mid + distance;
    Vec inner_left = V::loadu(left + W);
    Vec inner_right = V::loadu(right - W);
    auto fails = [](Vec l, Vec l_inner, Vec r, Vec r_inner) {
        return V::gt_mask(l, V::shift_out(l, l_inner)) | V::gt_mask(V::shift_in(r, r_inner), r);
    };
    // Positions mid - reach and mid + reach lie in the range (the right side is the shorter).
    const uint32_t* const left_end = keys + mid - reach;
    const uint32_t* const right_end = keys + mid + reach;
    uint32_t step = 0;
    for (; step + 4 <= steps; step += 4) {  // hot loop: ordered skim, four steps
        const uint32_t* l = left - step * W;
        const uint32_t* r = right + step * W;
        prefetch_skim_ahead<4 * W>(l, left_end, r, right_end);
        const Vec l0 = V::loadu(l), l1 = V::loadu(l - W), l2 = V::loadu(l - 2 * W),
                  l3 = V::loadu(l - 3 * W);
        const Vec r0 = V::loadu(r), r1 = V::loadu(r + W), r2 = V::loadu(r + 2 * W),
                  r3 = V::loadu(r + 3 * W);
        if ((fails(l0, inner_left, r0, inner_right) | fails(l1, l0, r1, r0) |
             fails(l2, l1, r2, r1) | fails(l3, l2, r3, r2)) != 0) {
            break;
        }
        inner_left = l3;
        inner_right = r3;
    }
    for (; step < steps; ++step) {
        const Vec l = V::loadu(left - step * W);
        const Vec r = V::loadu(right + step * W);
        if (fails(l, inner_left, r, inner_right) != 0) {
            break;
        }
        inner_left = l;
        inner_right = r;
    }
    return distance + step * W;
}

// VectorMoves::skim for V whose compares give vectors, with the runs at the boundaries fixed:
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

// The lanes a set's moves use: V::Moves where V names one, else V.
template <class V, class = void>
struct MoveLanesOf {
    using type = V;
};
template <class V>
struct MoveLanesOf<V, std::void_t<typename V::Moves>> {
    using type = typename V::Moves;
};
template <class V>
using MoveLanes = typename MoveLanesOf<V>::type;

// The moves of V as the replace sort's policy (replace_sort_impl.h), inlined into its partitions,
// and its search for misplaced records, a vector of keys on each side of mid at a time.
template <class V>
struct VectorMoves {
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
        if constexpr (V::kSkimsByLoad && ComparesToVectors<V>::value) {
            next = first_failing_step<V::kLanes>(
                keys, mid, distance, reach,
                [](const uint32_t* left, const uint32_t* right) {
                    return V::either(V::gt(V::loadu(left), V::loadu(left + 1)),
                                     V::gt(V::loadu(right - 1), V::loadu(right)));
                },
                [](typename V::Vec a, typename V::Vec b) { return V::either(a, b); },
                [](typename V::Vec lanes) { return V::mask_of(lanes) != 0; });
        } else if constexpr (V::kSkimsByLoad) {
            next = first_failing_step<V::kLanes>(
                keys, mid, distance, reach, [](const uint32_t* left, const uint32_t* right) {
                    return V::gt_mask(V::loadu(left), V::loadu(left + 1)) |
                           V::gt_mask(V::loadu(right - 1), V::loadu(right));
                });
        } else {
            next = first_unordered_step<V>(keys, mid, distance, reach);
        }
        ordered = next + V::kLanes - 1 > reach;
        return next;
    }
    // The steps that move nothing, each side's keys all in place, or all misplaced in the run at
    // its boundary (left_run, right_run): returns the distance of the first other step, or of the
    // first one that is not whole.
    static uint32_t skim(const uint32_t* keys, uint32_t mid, uint32_t distance, uint32_t reach,
                         uint32_t pivot_key, bool left_run, bool right_run) {
        if constexpr (ComparesToVectors<V>::value) {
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
        replace_left_vec<MoveLanes<V>>(keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        replace_right_vec<MoveLanes<V>>(keys, tags, first, last);
    }
};

// VectorMoves' search for misplaced records with other moves, called through pointers.
template <class V>
struct SearchWithMoves : PointerMoves, VectorMoves<V> {
    using PointerMoves::left;
    using PointerMoves::right;
};

// Tag blocks sit at the key blocks' positions. When the tag array lies in its vector-aligned
// blocks as the key array does (heap arrays of one size usually do), they are aligned blocks too;
// otherwise each straddles two and takes unaligned loads and stores, still one of each per block
// (the partial ones at the array's ends may then reach a page beyond it, with unselected lanes).
template <class V, bool kAligned>
struct TagBlocks {
    using Vec = typename V::Vec;
    static Vec load(const uint32_t* p) { return kAligned ? V::load(p) : V::loadu(p); }
    static void store(uint32_t* p, Vec v) {
        if (kAligned) {
            V::store(p, v);
        } else {
            V::storeu(p, v);
        }
    }
    static Vec load_lanes(const uint32_t* p, unsigned lanes) {
        return kAligned ? V::load_lanes(p, lanes) : V::loadu_lanes(p, lanes);
    }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) {
        if (kAligned) {
            V::store_lanes(p, v, lanes);
        } else {
            V::storeu_lanes(p, v, lanes);
        }
    }
};

// The bulk of one insertion: the whole blocks from b down, while all their positions move and the
// positions they take from hold records (b > 0, or b >= W when the shift is built from the aligned
// block below). Each block takes what the block would hold after the shift (each position its
// lower neighbour): with V::kShiftByLoad one load at an offset of one position below it, as a
// memory copy shifts, else built in registers from the aligned block below (cur_keys and cur_tags
// hold block b's contents on entry). Records 0..i-1 are sorted, so the lowest key a step takes
// from decides whether all its positions move: one key compared with the held one lets eight
// blocks go at a time, and a block at a time after that; only the block that holds the stop
// compares its keys as a vector. Every load reads only positions below the blocks already stored.
// Calls finish(moving, all lanes, shifted keys, shifted tags) for the block that holds the stop
// and returns true; returns false, b at the first block these loops cannot take, when all moved.
template <class V, bool kTagsAligned, class Finish>
bool shift_whole_blocks(uint32_t* keys, uint32_t* tags, intptr_t& b, uint32_t key,
                        typename V::Vec held_key, typename V::Vec cur_keys,
                        typename V::Vec cur_tags, const Finish& finish) {
    using L = Lanes<V>;
    using T = TagBlocks<V, kTagsAligned>;
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    if constexpr (V::kShiftByLoad) {
        // Keys and tags are loaded before either is stored: arrays that lie alike within their
        // pages would otherwise have loads wait for stores to the other array's same page offset.
        while (b > 7 * W) {  // hot loop: insertion shift, 8 blocks
            if (!(keys[b - 7 * W - 1] > key)) {
                break;  // the stop lies in one of them: the loop below finds it
            }
            for (int q = 0; q < 8; ++q) {
                const Vec k = V::loadu(position(keys, b - 1));
                const Vec t = V::loadu(position(tags, b - 1));
                V::store(position(keys, b), k);
                T::store(position(tags, b), t);
                b -= W;
            }
        }
        while (b > 0) {  // hot loop: insertion shift, 1 block
            const Vec k = V::loadu(position(keys, b - 1));
            const Vec t = V::loadu(position(tags, b - 1));
            if (!(keys[b - 1] > key)) {
                finish(V::gt_mask(k, held_key), L::kAll, k, t);
                return true;
            }
            V::store(position(keys, b), k);
            T::store(position(tags, b), t);
            b -= W;
        }
    } else {
        // Blocks in the form V shifts from: each block is prepared once, as the upper and then as
        // the lower of a pair.
        Vec cur_k = V::prepare_shift(cur_keys);
        Vec cur_t = V::prepare_shift(cur_tags);
        while (b >= 8 * W) {  // hot loop: insertion shift, 8 blocks
            if (!(keys[b - 7 * W - 1] > key)) {
                break;  // the stop lies in one of them: the loop below finds it
            }
            for (int q = 0; q < 8; ++q) {
                const Vec lower_k = V::prepare_shift(V::load(position(keys, b - W)));
                const Vec lower_t = V::prepare_shift(T::load(position(tags, b - W)));
                V::store(position(keys, b), V::shift_prepared(cur_k, lower_k));
                T::store(position(tags, b), V::shift_prepared(cur_t, lower_t));
                cur_k = lower_k;
                cur_t = lower_t;
                b -= W;
            }
        }
        while (b >= W) {  // hot loop: insertion shift, 1 block
            const Vec lower_k = V::prepare_shift(V::load(position(keys, b - W)));
            const Vec lower_t = V::prepare_shift(T::load(position(tags, b - W)));
            const Vec k = V::shift_prepared(cur_k, lower_k);
            const Vec t = V::shift_prepared(cur_t, lower_t);
            if (!(keys[b - 1] > key)) {
                finish(V::gt_mask(k, held_key), L::kAll, k, t);
                return true;
            }
            V::store(position(keys, b), k);
            T::store(position(tags, b), t);
            cur_k = lower_k;
            cur_t = lower_t;
            b -= W;
        }
    }
    return false;
}

// Inserts the record at i (key < keys[i - 1], records 0..i-1 sorted): the straight backward scan
// and shift in one pass over the key array's aligned vector blocks, from the block holding i down,
// the tags of the same positions moving alongside. What a block would hold after the shift (each
// position its lower neighbour) is compared with the held key, which decides whether each position
// takes its lower neighbour; each block is stored once and the held record written at the stop,
// the j of the straight form.
//
// The block holding i and block 0 may reach beyond the records (above i, below 0): their shifted
// contents are built in registers from masked loads of the aligned blocks. Every whole block
// between them takes its shifted contents as a memory copy does, with one load at an offset of
// one position below it and no lane permutation; four blocks go at a time while all their
// positions move.
template <class V, bool kTagsAligned>
void insert_record_vec(uint32_t* keys, uint32_t* tags, uint32_t i, uint32_t key, uint32_t tag) {
    using L = Lanes<V>;
    using T = TagBlocks<V, kTagsAligned>;
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    const Vec held_key = V::splat(key);
    intptr_t b = static_cast<intptr_t>(i) - static_cast<intptr_t>(lane_of<V::kLanes>(keys + i));
    unsigned top = L::up_to(static_cast<intptr_t>(i) - b);
    // The block at b holds the stop: the lanes in `moving` take their lower neighbour (from the
    // shifted contents) and the highest other lane up to top takes the held record.
    auto finish = [&](unsigned moving, unsigned top_lanes, Vec shifted_keys, Vec shifted_tags) {
        const unsigned stop = highest_lane(top_lanes & ~moving);
        const unsigned written = moving | (1u << stop);
        V::store_lanes(position(keys, b), V::blend(moving, held_key, shifted_keys), written);
        T::store_lanes(position(tags, b), V::blend(moving, V::splat(tag), shifted_tags), written);
    };
    for (;;) {
        // The block at b (the one holding i, or block 0) in registers: its records up to top, and
        // those of the block below it, which below block 0 holds none and is not read (what would
        // enter lane 0 from there does not matter, as lane 0 never moves there).
        const unsigned lanes = top & L::from_zero(b);
        const Vec cur_keys = V::load_lanes(position(keys, b), lanes);
        const Vec cur_tags = T::load_lanes(position(tags, b), lanes);
        const intptr_t lower_start = b - W;
        const unsigned lower_lanes = L::from_zero(lower_start);
        Vec lower_keys = cur_keys;
        Vec lower_tags = cur_tags;
        if (lower_lanes == L::kAll) {
            lower_keys = V::load(position(keys, lower_start));
            lower_tags = T::load(position(tags, lower_start));
        } else if (lower_lanes != 0) {
            lower_keys = V::load_lanes(position(keys, lower_start), lower_lanes);
            lower_tags = T::load_lanes(position(tags, lower_start), lower_lanes);
        }
        const Vec shifted_keys = V::shift_in(cur_keys, lower_keys);
        const Vec shifted_tags = V::shift_in(cur_tags, lower_tags);
        // Lanes whose lower neighbour has a greater key; position 0 has no neighbour. In a sorted
        // prefix these lanes are all those from the stop up to top.
        const unsigned moving = V::gt_mask(shifted_keys, held_key) & top & L::from_zero(b - 1);
        if ((moving & 1u) == 0) {
            finish(moving, top, shifted_keys, shifted_tags);
            return;
        }
        // The whole block (up to top) moves, lane 0 included: b > 0, and the block below holds
        // records.
        if (top == L::kAll) {
            V::store(position(keys, b), shifted_keys);
            T::store(position(tags, b), shifted_tags);
        } else {
            V::store_lanes(position(keys, b), shifted_keys, moving);
            T::store_lanes(position(tags, b), shifted_tags, moving);
        }
        b = lower_start;
        top = L::kAll;
        if (shift_whole_blocks<V, kTagsAligned>(keys, tags, b, key, held_key, lower_keys,
                                                lower_tags, finish)) {
            return;
        }
    }
}

// insert_sort_straight with the shift of each record done a vector block at a time, keys and tags
// in one pass.
template <class V>
void insert_sort_vec(uint32_t* keys, uint32_t* tags, uint32_t n) {
    const bool aligned_alike = lane_of<V::kLanes>(keys) == lane_of<V::kLanes>(tags);
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t key = keys[i];
        if (!(key < keys[i - 1])) {
            continue;  // nothing moves: the record stays where it is
        }
        const uint32_t tag = tags[i];
        if (aligned_alike) {
            insert_record_vec<V, true>(keys, tags, i, key, tag);
        } else {
            insert_record_vec<V, false>(keys, tags, i, key, tag);
        }
    }
}

}  // namespace
