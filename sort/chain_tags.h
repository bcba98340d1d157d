// Library-internal: passing a move's chain tags on, a block or a word of a chain mask at a time.
// A move finds its chain positions a group of blocks at a time (vector_moves.h) and hands each
// group's mask here; what is written is exactly what the straight move writes: every chain record
// takes the tag of the chain record after it in the scan. Lane contract: vector_lanes.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "form_choices.h"
#include "vector_lanes.h"

namespace {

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

// Calls visit_word(offset, word) for the words of a chain mask, each no wider than a general
// register, with the position of the word's bit 0 in the mask: the lowest word first if kUp, else
// the highest. A 64-bit mask on a 32-bit target is two words, each kept in one register and its
// bits found by one instruction each (counted whole, a bit of it would be a library call there).
template <bool kUp, class Mask, class VisitWord>
[[gnu::always_inline]] inline void for_each_word(Mask mask, const VisitWord& visit_word) {
    if constexpr (sizeof(Mask) <= sizeof(uintptr_t)) {
        visit_word(0u, mask);
    } else {
        const auto low = static_cast<uint32_t>(mask);
        const auto high = static_cast<uint32_t>(mask >> 32);
        if constexpr (kUp) {
            visit_word(0u, low);
            visit_word(32u, high);
        } else {
            visit_word(32u, high);
            visit_word(0u, low);
        }
    }
}

// The tag-passing choices of a move's lanes V (V::kChoices, form_choices.h). A form that rotates
// in registers provides store_chain_tags<kWhole, kTagsUp>(uint32_t* p, Vec tags, unsigned chain),
// which stores to each chain lane of the block at p but the lowest the tag (of `tags`) of the
// chain lane next below it if kTagsUp, else to each but the highest the tag of the one next above
// it, and writes no other lane, at any address of a 32-bit word. kWhole:
// the whole block lies in the stretch, so no lane's memory is outside the arrays. A form that
// stores every block (kRotatedEveryBlock) looks up its chain ends (ChainEnds::kTable), which are
// defined for a block without chain lanes, stores no lane there, and keeps the hole by
// V::select_if_set(test, if_set, otherwise): `if_set` when `test` is nonzero, else `otherwise`,
// without a branch.
template <class V>
inline constexpr bool kRotatesInRegisters = V::kChoices.tag_pass == TagPass::kRotatedEveryBlock ||
                                            V::kChoices.tag_pass == TagPass::kRotatedChainBlocks;
template <class V>
inline constexpr bool kStoresEveryBlock = V::kChoices.tag_pass == TagPass::kRotatedEveryBlock;
template <class V>
inline constexpr bool kLooksUpChainEnds = V::kChoices.chain_ends == ChainEnds::kTable;
template <class V>
inline constexpr bool kQueuesChainPositions = V::kChoices.tag_pass == TagPass::kQueued;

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
    if constexpr (kLooksUpChainEnds<V>) {
        return kScanUp ? V::lowest_chain_lane(chain) : V::highest_chain_lane(chain);
    } else {
        return first_lane<kScanUp>(chain);
    }
}
template <class V, bool kScanUp>
unsigned last_chain_lane(unsigned chain) {
    if constexpr (kLooksUpChainEnds<V>) {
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

// Passes the chain tags of the block at p (chain: its chain lanes) on in the scan's direction:
// the chain lane the scan meets first gives its tag to `hole`, each other one to the chain lane
// met before it; returns the new hole, the chain lane met last (`hole` for a block without one).
// Only chain lanes' tags are written. kWhole: the whole block lies in the stretch; else only the
// chain lanes are read.
template <class V, bool kScanUp, bool kWhole>
[[gnu::always_inline]] inline uint32_t* shift_chain_tags(uint32_t* p, unsigned chain,
                                                         uint32_t* hole) {
    static_assert(
        kRotatesInRegisters<V> || !kWhole,
        "a whole block of a form that does not rotate goes by pass_chain_word's lane pass");
    // With TagPass::kRotatedEveryBlock, a whole block goes the same way whether it holds chain
    // records or not: branches on its chain lanes would often miss where chain records are
    // neither rare nor dense. A block without one then gives the tag of its lane 0 to the
    // hole, a chain record (or the carried record's place) whose tag comes later, stores no
    // lane and leaves the hole where it is. (TagPass::kRotatedChainBlocks keeps both
    // branches: a block with one chain lane alone then stores nothing.)
    constexpr bool kEveryBlock = kWhole && kStoresEveryBlock<V>;
    static_assert(!kEveryBlock || kLooksUpChainEnds<V>, "chain ends of an empty block");
    // Most blocks of a stretch hold no chain record unless its keys are few.
    if (!kEveryBlock && chain == 0) {
        return hole;
    }
    *hole = p[first_chain_lane<V, kScanUp>(chain)];
    const unsigned last = last_chain_lane<V, kScanUp>(chain);
    if constexpr (kRotatesInRegisters<V>) {
        const unsigned passed_on = chain ^ 1u << last;
        if (!kEveryBlock && passed_on == 0) {
            return p + last;
        }
        const typename V::Vec old = kWhole ? V::loadu(p) : V::loadu_lanes(p, chain);
        // Scanning up, a chain lane takes the tag of the one above it; the last one met takes
        // none, and is not stored.
        V::template store_chain_tags<kWhole, !kScanUp>(p, old, chain);
        if constexpr (kEveryBlock) {
            return reinterpret_cast<uint32_t*>(V::select_if_set(
                chain, reinterpret_cast<uintptr_t>(p + last), reinterpret_cast<uintptr_t>(hole)));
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
}

// The highest set bit of a nonzero mask no wider than a general register.
template <class Word>
unsigned highest_bit(Word mask) {
    static_assert(sizeof(Word) <= sizeof(uintptr_t), "one register");
    if constexpr (sizeof(Word) > sizeof(uint32_t)) {
        return 63u - static_cast<unsigned>(__builtin_clzll(mask));
    } else {
        return 31u - static_cast<unsigned>(__builtin_clz(mask));
    }
}

// Whether a nonzero mask's set bits are one run of neighbours.
template <class Word>
bool one_run(Word mask) {
    const Word lowest = mask & (~mask + 1u);
    return ((mask + lowest) & mask) == 0;
}

// Passes on the tags of a run of chain positions from p, `run` > 1 of them: every chain position
// of the run, as on keys in steps of equal ones, so the tags move one position as a memory move
// does and the end the scan meets last becomes the hole. Reads and writes only the run's
// positions: a register's width at a time, the last register (which overlaps the others) loaded
// before any store, or one position at a time where the run has fewer moving tags than a register.
template <class V, bool kScanUp>
[[gnu::always_inline]] inline uint32_t* shift_run_tags(uint32_t* p, uint32_t run, uint32_t* hole) {
    constexpr uint32_t W = V::kLanes;
    const uint32_t n = run - 1;  // the tags that move within the run
    if constexpr (kScanUp) {
        *hole = p[0];
        if (n >= W) {
            const typename V::Vec end = V::loadu(p + 1 + (n - W));
            for (uint32_t k = 0; k + W < n; k += W) {
                V::storeu(p + k, V::loadu(p + 1 + k));
            }
            V::storeu(p + (n - W), end);
        } else {
            for (uint32_t k = 0; k < n; ++k) {
                p[k] = p[k + 1];
            }
        }
        return p + n;
    } else {
        *hole = p[n];
        if (n >= W) {
            const typename V::Vec end = V::loadu(p);
            for (uint32_t k = n; k > W; k -= W) {
                V::storeu(p + 1 + (k - W), V::loadu(p + (k - W)));
            }
            V::storeu(p + 1, end);
        } else {
            for (uint32_t k = n; k > 0; --k) {
                p[k] = p[k - 1];
            }
        }
        return p;
    }
}

// Passes on the tags of kBlocks whole blocks from p that are all chain positions (as on two
// distinct keys), as pass_chain_word does for a word of them: for a group's mask wider than a
// general register (GroupPass::pass_wide_group).
template <class V, bool kScanUp, unsigned kBlocks>
[[gnu::always_inline]] inline uint32_t* shift_whole_blocks(uint32_t* p, uint32_t* hole) {
    constexpr unsigned W = V::kLanes;
    constexpr unsigned kBits = kBlocks * W;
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

// Passes on the chain tags of a word of a chain mask, p the tags at its bit 0: a word with one
// chain record (most of them, unless the keys are few) as the straight move does; a word whose
// chain records are one run of neighbours (keys in steps of equal ones, a stretch of nothing but
// chain records) by a shift of the run's tags; others a block of W lanes at a time. kWhole: all
// the word's blocks lie in the stretch.
template <class V, bool kScanUp, bool kWhole, class Word>
[[gnu::always_inline]] inline uint32_t* pass_chain_word(uint32_t* p, Word word, uint32_t* hole) {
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
        // as a memory move does, with aligned stores, and the last position, the new hole, takes
        // its neighbour's tag outside the word (in the stretch or at its end), which it gives up
        // again later.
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
    if (one_run(word)) {
        const unsigned low = lowest_bit(word);
        return shift_run_tags<V, kScanUp>(p + low, highest_bit(word) - low + 1u, hole);
    }
    if constexpr (!kRotatesInRegisters<V> && kWhole) {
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

// The chain tags a move has passed on, for a V that passes on a group's at once: the hole.
template <class V, bool kScanUp>
struct GroupPass {
    struct Storage {};
    uint32_t* hole;

    GroupPass(uint32_t* first_hole, Storage&) : hole(first_hole) {}
    // Passes on the chain tags of a word of a chain mask, p the tags at its bit 0 (see
    // pass_chain_word).
    template <bool kWhole, class Word>
    [[gnu::always_inline]] void pass_word(uint32_t* p, Word word) {
        hole = pass_chain_word<V, kScanUp, kWhole>(p, word, hole);
    }
    // Passes on the chain tags of a whole group's mask (four blocks from p) wider than a general
    // register, a word at a time (pass_word), but a group of nothing but chain positions with one
    // test and its four blocks' stores: taken as two words, it took two of each of the words'
    // tests and two holes' stores.
    template <class Mask>
    [[gnu::always_inline]] void pass_wide_group(uint32_t* p, Mask mask) {
        static_assert(sizeof(Mask) > sizeof(uintptr_t) && 8 * sizeof(Mask) == 4 * V::kLanes,
                      "a group's mask in two words");
        const auto low = static_cast<uint32_t>(mask);
        const auto high = static_cast<uint32_t>(mask >> 32);
        if ((low & high) == ~uint32_t{0}) {
            hole = shift_whole_blocks<V, kScanUp, 4>(p, hole);
            return;
        }
        for_each_word<kScanUp>(
            mask, [&](uint32_t offset, uint32_t word) { pass_word<true>(p + offset, word); });
    }
    // The hole after every chain tag taken so far has been passed on.
    uint32_t* finish() { return hole; }
};

// The chain tags' pass of a move over the lanes V: a group at a time (GroupPass), or through the
// form's own queue (V::TagQueue<kScanUp>) for TagPass::kQueued.
template <class V, bool kScanUp, bool kQueued = kQueuesChainPositions<V>>
struct ChainPassOf {
    using type = GroupPass<V, kScanUp>;
};
template <class V, bool kScanUp>
struct ChainPassOf<V, kScanUp, true> {
    using type = typename V::template TagQueue<kScanUp>;
};
template <class V, bool kScanUp>
using ChainPass = typename ChainPassOf<V, kScanUp>::type;

}  // namespace
