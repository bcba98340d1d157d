// Library-internal: the vector forms of the two displacement moves, replace_vec<V, kScanUp>, one
// template for both directions. Each leaves exactly what its straight move (displacement_moves.cpp)
// leaves, reading only its stretch; the chain tags are passed on by chain_tags.h. Lane contract:
// vector_lanes.h; the form contract: sort_forms.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "chain_tags.h"
#include "form_choices.h"
#include "vector_lanes.h"

namespace {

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
    static_assert(V::kChoices.group_blocks == 4, "a group's compares are written for four blocks");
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

// The group loop of the moves: the chain positions of the first group of four aligned blocks, in
// the scan's direction, that holds the chain key, `at` then at its start; or 0. With kScanUp,
// `at` is the first group to test and `bound` the highest group's start, and `at` ends past
// `bound`; else `at` is the end of the first group to test and `bound` the lowest group end, and
// `at` ends below `bound`. With kPacked each group's mask is taken whole in the loop
// (V::chain_bits4_packed) and tested; else any_eq4 tests the group and chain_bits4 builds the
// mask of the one found.
template <class V, bool kScanUp, bool kPacked>
[[gnu::always_inline]] inline ChainMask<V> group_loop(const uint32_t*& at, const uint32_t* bound,
                                                      uint32_t chain_key) {
    const typename V::Vec chain = V::splat(chain_key);
    const uint32_t* group = at;
    while (kScanUp ? group <= bound : group >= bound) {  // hot loop: group loop
        if constexpr (!kScanUp) {
            group -= 4 * V::kLanes;
        }
        if constexpr (kPacked) {
            const ChainMask<V> positions = V::chain_bits4_packed(group, chain);
            if (positions != 0) {
                at = group;
                return positions;
            }
        } else if (V::any_eq4(group, chain)) {
            at = group;
            return chain_bits4<V>(group, chain);
        }
        if constexpr (kScanUp) {
            group += 4 * V::kLanes;
        }
    }
    at = group;
    return 0;
}

// The group loop as a function of its own (GroupLoop::kFunctionOfItsOwn): it keeps its pointer,
// its bound and the chain key in registers however many values the move around it holds.
template <class V, bool kScanUp>
[[gnu::noinline]] ChainMask<V> group_loop_apart(const uint32_t*& at, const uint32_t* bound,
                                                uint32_t chain_key) {
    return group_loop<V, kScanUp, false>(at, bound, chain_key);
}

// The group loop as the form's kChoices.group_loop has it in this build.
template <class V, bool kScanUp>
[[gnu::always_inline]] inline ChainMask<V> next_chain_group(const uint32_t*& at,
                                                            const uint32_t* bound,
                                                            uint32_t chain_key) {
    constexpr GroupLoop kWay = V::kChoices.group_loop.in_this_build();
    if constexpr (kWay == GroupLoop::kFunctionOfItsOwn) {
        return group_loop_apart<V, kScanUp>(at, bound, chain_key);
    } else {
        return group_loop<V, kScanUp, kWay == GroupLoop::kInlinedMaskPacked>(at, bound, chain_key);
    }
}

// The chain positions of the two vectors at q and q + W as one 32-bit word (bit b for position
// q + b), for a chain mask wider than a general register (AVX-512 in a 32-bit build), which is
// built of two such words so that no 64-bit value is shifted by a variable count (two shifts and
// a select of halves on a 32-bit target).
template <class V>
[[gnu::always_inline]] inline uint32_t two_vectors_bits(const uint32_t* q, typename V::Vec chain) {
    constexpr uint32_t W = V::kLanes;
    static_assert(2 * W == 32 && sizeof(ChainMask<V>) == 8, "two vectors' compares to a word");
    return V::eq_mask(V::loadu(q), chain) | V::eq_mask(V::loadu(q + W), chain) << W;
}

// The chain positions of a stretch of W <= len < 4W keys from p, as chain_bits_at's four vectors
// give them, for a mask wider than a general register, in words (two_vectors_bits): below 2W
// positions the bottom vector and the top one; from 2W on the bottom two vectors and the top two,
// whose word lies `rest` positions up and is split between the mask's two words.
template <class V>
[[gnu::always_inline]] inline ChainMask<V> stretch_bits_in_words(const uint32_t* p, uint32_t len,
                                                                 typename V::Vec chain) {
    constexpr uint32_t W = V::kLanes;
    if (len < 2 * W) {
        const uint32_t last_vector = len - W;
        return uint32_t{V::eq_mask(V::loadu(p), chain)} |
               uint32_t{V::eq_mask(V::loadu(p + last_vector), chain)} << last_vector;
    }
    const uint32_t rest = len - 2 * W;  // below 2W: the top word's bits below 32 + rest
    const uint32_t low = two_vectors_bits<V>(p, chain);
    const uint32_t top = two_vectors_bits<V>(p + rest, chain);
    // The top word's bits from 32 - rest on go to the high word; none where rest is 0.
    const uint32_t high = top >> 1 >> (31 - rest);
    return ChainMask<V>{low | top << rest} | ChainMask<V>{high} << 32;
}

// The chain positions of a stretch of len < 4W keys from s, as a mask relative to s: four vectors
// that together cover it when it holds at least one vector, else its lanes alone. (Masked loads
// for every length, with no branch on it, were slower with AVX2 and AVX-512.) `write_ends` writes
// the move's two end keys where they go before the scan (MoveEndKeys::kBeforeScan; else it does
// nothing): before the vectors' loads, which lie inside the stretch, but after the load of the
// lanes alone, which covers the ends' addresses too (a masked load waits for a store in flight to
// any address it covers, masked-off lanes included).
template <class V, class WriteEnds>
[[gnu::always_inline]] inline ChainMask<V> short_stretch_bits(const uint32_t* keys, uint32_t s,
                                                              uint32_t len, typename V::Vec chain,
                                                              WriteEnds write_ends) {
    constexpr uint32_t W = V::kLanes;
    if (len >= W) {
        write_ends();
        if constexpr (sizeof(ChainMask<V>) > sizeof(uintptr_t)) {
            return stretch_bits_in_words<V>(keys + s, len, chain);
        } else {
            const uint32_t last_vector = len - W;
            return chain_bits_at<V>(keys + s, chain, 0, W < last_vector ? W : last_vector,
                                    2 * W < last_vector ? 2 * W : last_vector, last_vector);
        }
    }
    if (len == 0) {
        write_ends();
        return 0;
    }
    // Unselected lanes load as zero, which may be the chain key itself.
    const unsigned lanes = Lanes<V>::up_to(static_cast<intptr_t>(len) - 1);
    const ChainMask<V> positions = V::eq_mask(V::loadu_lanes(keys + s, lanes), chain) & lanes;
    write_ends();
    return positions;
}

// Bits below `count` of a mask (count <= its width).
template <class Mask>
Mask bits_below(uint32_t count) {
    return count >= 8 * sizeof(Mask) ? ~Mask{0} : (Mask{1} << count) - 1u;
}

// The chain positions of the four vectors from p (at p, p + W, p + 2W, p + 3W) below `count`
// (kBelow) or from `count` on (count <= 4W), for a mask wider than a general register: in words
// (two_vectors_bits), each cut by its own 32-bit bound. (Narrower masks: chain_bits_at and
// bits_below.)
template <class V, bool kBelow>
[[gnu::always_inline]] inline ChainMask<V> four_vectors_bits_in_words(const uint32_t* p,
                                                                      typename V::Vec chain,
                                                                      uint32_t count) {
    constexpr uint32_t W = V::kLanes;
    const uint32_t low_bound = bits_below<uint32_t>(count);
    const uint32_t high_bound = bits_below<uint32_t>(count > 2 * W ? count - 2 * W : 0);
    const uint32_t low = two_vectors_bits<V>(p, chain) & (kBelow ? low_bound : ~low_bound);
    const uint32_t high =
        two_vectors_bits<V>(p + 2 * W, chain) & (kBelow ? high_bound : ~high_bound);
    return ChainMask<V>{low} | ChainMask<V>{high} << 32;
}

// The two keys a move changes: the place the carried record leaves takes the chain key and the
// destination the carried key; the chain positions keep the chain key. When, the form's
// kChoices.move_end_keys (MoveEndKeys, form_choices.h): before the scan's loads, the stores reach
// the cache while the scan runs, where the partition's next move loads vectors over them.
[[gnu::always_inline]] inline void write_move_ends(uint32_t* keys, uint32_t from, uint32_t to,
                                                   uint32_t chain_key, uint32_t carried_key) {
    keys[from] = chain_key;
    keys[to] = carried_key;
}

// The straight move's loop (displacement_moves.cpp), for the stretches too short for a vector:
// with kScanUp replace_right_straight, else replace_left_straight, the same loop with the same
// result: each chain record passed on to the chain position met before it, the carried record
// written at the destination last. Out of line: a call with a frame of a few registers, no vector
// state and no stack realignment; inlined into the partitions, the loop took their registers and
// slowed the program's data.
template <bool kScanUp>
[[gnu::noinline]] void straight_move(uint32_t* keys, uint32_t* tags, uint32_t first,
                                     uint32_t last) {
    const uint32_t from = kScanUp ? first : last;
    const uint32_t to = kScanUp ? last : first;
    const uint32_t carried_key = keys[from];
    const uint32_t carried_tag = tags[from];
    const uint32_t chain_key = keys[to];
    uint32_t hole = from;
    for (uint32_t j = from; j != to;) {
        j = kScanUp ? j + 1 : j - 1;
        if (keys[j] == chain_key) {
            keys[hole] = keys[j];
            tags[hole] = tags[j];
            hole = j;
        }
    }
    keys[to] = carried_key;
    tags[to] = carried_tag;
}

// The move of an empty stretch (last == first + 1): the two neighbours exchanged, as the
// straight move leaves them, in place. A partition whose misplaced records lie every other
// position (two ascending runs, an organ pipe one key off) makes one for each of them.
[[gnu::always_inline]] inline void swap_neighbours(uint32_t* keys, uint32_t* tags, uint32_t first) {
    const uint32_t key = keys[first];
    const uint32_t tag = tags[first];
    keys[first] = keys[first + 1];
    tags[first] = tags[first + 1];
    keys[first + 1] = key;
    tags[first + 1] = tag;
}

template <class V, bool kScanUp>
void scan_move(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
template <class V, bool kScanUp>
void short_move(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);

// The two moves as the partitions call them, inlined there: a stretch shorter than the form's
// straight_moves_below by the straight loop, one shorter than four registers by short_move where
// the form's short_moves is ShortMoves::kOwnFunction, any other by the vector scan; with
// kTinyInlined (the moves of the vector visits' steps, where a partition with many misplaced
// records makes most of its moves), a stretch of at most one position by tiny_move, in place. The
// length is known before either call, so the choice costs one compare and neither's set-up. The
// partition's other moves (the straight visits' and the last one) keep the calls: with tiny_move in
// them too, the partitions took more registers and moves of 7 to 15 positions went slower.
template <class V, bool kScanUp, bool kTinyInlined = false>
[[gnu::always_inline]] inline void replace_vec(uint32_t* keys, uint32_t* tags, uint32_t first,
                                               uint32_t last) {
    constexpr bool kShortApart = V::kChoices.short_moves == ShortMoves::kOwnFunction;
    const uint32_t stretch = last - first - 1;
    if (kTinyInlined && last - first == 1) {
        swap_neighbours(keys, tags, first);
    } else if (kShortApart ? __builtin_expect(stretch < V::kChoices.straight_moves_below, 1) != 0
                           : stretch < V::kChoices.straight_moves_below) {
        // With a third path, marked likely so that the straight call stays the fall-through
        // in the partition's loop, as with two: laid out as a branch away and back, it slowed
        // partitions whose moves all take it.
        straight_move<kScanUp>(keys, tags, first, last);
    } else if (kShortApart && stretch < 4 * V::kLanes) {
        short_move<V, kScanUp>(keys, tags, first, last);
    } else {
        scan_move<V, kScanUp>(keys, tags, first, last);
    }
}

// A move whose stretch is shorter than four registers, for ShortMoves::kOwnFunction: what the
// vector scan (below) does for such a stretch, its chain positions by short_stretch_bits and their
// tags passed on a word at a time by GroupPass (as the SSE2 queue passes a stretch not whole
// either). Out of line and apart from scan_move: it never queues chain positions nor loops over
// groups, so its frame holds a few registers and no storage.
template <class V, bool kScanUp>
[[gnu::noinline]] void short_move(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    const uint32_t from = kScanUp ? first : last;  // the carried record's place
    const uint32_t to = kScanUp ? last : first;    // its destination
    const uint32_t carried_key = keys[from];
    const uint32_t carried_tag = tags[from];
    const uint32_t chain_key = keys[to];
    typename GroupPass<V, kScanUp>::Storage none;
    GroupPass<V, kScanUp> pass(tags + from, none);
    constexpr bool kEndsBeforeScan = V::kChoices.move_end_keys == MoveEndKeys::kBeforeScan;
    const uint32_t s = first + 1;
    const ChainMask<V> positions =
        short_stretch_bits<V>(keys, s, last - s, V::splat(chain_key), [&] {
            if constexpr (kEndsBeforeScan) {
                write_move_ends(keys, from, to, chain_key, carried_key);
            }
        });
    for_each_word<kScanUp>(positions, [&](uint32_t offset, auto word) {
        pass.template pass_word<false>(tags + s + offset, word);
    });
    if constexpr (!kEndsBeforeScan) {
        write_move_ends(keys, from, to, chain_key, carried_key);
    }
    *pass.finish() = tags[to];
    tags[to] = carried_tag;
}

// The vector scan of the two moves, as one template per direction of the scan: with kScanUp,
// replace_right (carries the record at `first` to `last`, as replace_right_straight), else
// replace_left (carries the record at `last` to `first`, as replace_left_straight). The chain is
// found by comparing a vector of keys at a time from the carried record's end towards its
// destination, each chain record's tag passed on to the chain position met before it, the first
// one's to the carried record's place. The destination holds the chain key by definition: the
// straight scan ends by taking it, and so does this one, without comparing it. Out of line: inlined
// into the partitions, its registers and stack frame would be the partition's to keep for every
// move, the straight ones included.
template <class V, bool kScanUp>
[[gnu::noinline]] void scan_move(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    using Mask = ChainMask<V>;
    constexpr uint32_t W = V::kLanes;
    const uint32_t from = kScanUp ? first : last;  // the carried record's place
    const uint32_t to = kScanUp ? last : first;    // its destination
    const uint32_t carried_key = keys[from];
    const uint32_t carried_tag = tags[from];
    const uint32_t chain_key = keys[to];
    typename ChainPass<V, kScanUp>::Storage queue;
    ChainPass<V, kScanUp> pass(tags + from, queue);
    // Chain positions base + bit of a mask, in the scan's order; writes go to the hole behind them
    // and to chain positions passed already, so the positions not yet taken still hold what the
    // compares saw.
    auto pass_chain = [&](uint32_t base, Mask mask, auto whole) {
        for_each_word<kScanUp>(mask, [&](uint32_t offset, auto word) {
            pass.template pass_word<decltype(whole)::value>(tags + base + offset, word);
        });
    };
    // A group's mask: wider than a general register (AVX-512 in a 32-bit build), whole groups of
    // chain positions go by one test where the pass takes groups.
    auto pass_group = [&](uint32_t base, Mask mask) {
        if constexpr (sizeof(Mask) > sizeof(uintptr_t) && !kQueuesChainPositions<V>) {
            pass.pass_wide_group(tags + base, mask);
        } else {
            pass_chain(base, mask, std::true_type{});
        }
    };
    const std::false_type part;
    const std::true_type whole;
    const typename V::Vec chain = V::splat(chain_key);
    constexpr bool kEndsBeforeScan = V::kChoices.move_end_keys == MoveEndKeys::kBeforeScan;
    auto write_ends_before_scan = [&] {
        if constexpr (kEndsBeforeScan) {
            // No compiler barrier after the stores: the compiler keeps them before the loads,
            // and a memory clobber here made SSE2's program data and random keys slower.
            write_move_ends(keys, from, to, chain_key, carried_key);
        }
    };

    // A mask wider than a general register (AVX-512 in a 32-bit build) is built in words.
    constexpr bool kMaskInWords = sizeof(Mask) > sizeof(uintptr_t);
    const uint32_t s = first + 1;
    const uint32_t len = last - s;  // positions s..last-1
    if (len < 4 * W) {
        pass_chain(s, short_stretch_bits<V>(keys, s, len, chain, write_ends_before_scan), part);
    } else {
        write_ends_before_scan();
        if constexpr (kScanUp) {
            // The bottom vector, then aligned groups of four blocks up from the first aligned
            // position above it, then the top four vectors for what the groups left.
            const uint32_t aligned = s + W - lane_of<W>(keys + s + W);
            pass_chain(s, V::eq_mask(V::loadu(keys + s), chain) & bits_below<unsigned>(aligned - s),
                       whole);
            const uint32_t g = last - 4 * W;
            const uint32_t* p = keys + aligned;
            const uint32_t* const highest_group = keys + g;
            for (;;) {
                const Mask group = next_chain_group<V, true>(p, highest_group, chain_key);
                if (group == 0) {
                    break;
                }
                pass_group(static_cast<uint32_t>(p - keys), group);
                p += 4 * W;
            }
            const uint32_t j = static_cast<uint32_t>(p - keys);
            if constexpr (kMaskInWords) {
                pass_chain(g, four_vectors_bits_in_words<V, false>(keys + g, chain, j - g), whole);
            } else {
                pass_chain(g,
                           chain_bits_at<V>(keys + g, chain, 0, W, 2 * W, 3 * W) &
                               ~bits_below<Mask>(j - g),
                           whole);
            }
        } else {
            // The top vector, then aligned groups of four blocks down from the lowest aligned
            // position it covers, then the bottom four vectors for what the groups left.
            const uint32_t top = last - W;
            const uint32_t aligned = top + (W - lane_of<W>(keys + top)) % W;
            pass_chain(aligned, V::eq_mask(V::loadu(keys + top), chain) >> (aligned - top), part);
            const uint32_t* end = keys + aligned;
            const uint32_t* const lowest_group_end = keys + s + 4 * W;
            for (;;) {
                const Mask group = next_chain_group<V, false>(end, lowest_group_end, chain_key);
                if (group == 0) {
                    break;
                }
                pass_group(static_cast<uint32_t>(end - keys), group);
            }
            const uint32_t j = static_cast<uint32_t>(end - keys);
            if constexpr (kMaskInWords) {
                pass_chain(s, four_vectors_bits_in_words<V, true>(keys + s, chain, j - s), whole);
            } else {
                pass_chain(
                    s,
                    chain_bits_at<V>(keys + s, chain, 0, W, 2 * W, 3 * W) & bits_below<Mask>(j - s),
                    whole);
            }
        }
    }
    if constexpr (!kEndsBeforeScan) {
        write_move_ends(keys, from, to, chain_key, carried_key);
    }
    *pass.finish() = tags[to];
    tags[to] = carried_tag;
}

}  // namespace
