// Library-internal: the insertion sort a register of keys and of tags at a time, writing the
// records the straight insertion sort (insert_sort_straight.cpp) writes, to the same places. Lane
// contract: vector_lanes.h; the form contract: sort_forms.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "form_choices.h"
#include "vector_lanes.h"

namespace {

// v unchanged, but opaque to the compiler: a whole-block store of a blend with the block's own
// loaded contents would otherwise be turned into a masked store, which the next insertion's loads
// of the same block cannot take their data from (they wait until it is written to the cache).
template <class Vec>
[[gnu::always_inline]] inline Vec kept_whole(Vec v) {
#if defined(__x86_64__) || defined(__i386__)
    asm("" : "+x"(v));
#elif defined(__aarch64__)
    asm("" : "+w"(v));
#endif
    return v;
}

// The tags of the combined pass (keys and tags in one pass over the key array's aligned blocks):
// tag blocks at the key blocks' positions, aligned blocks when the tag array lies in its
// vector-aligned blocks as the key array does.
template <class V>
struct TagBlocks {
    using Vec = typename V::Vec;
    static constexpr bool kMoved = true;
    static constexpr bool kBulkOnly = false;
    static Vec load(const uint32_t* p) { return V::load(p); }
    static void store(uint32_t* p, Vec v) { V::store(p, v); }
    static Vec load_lanes(const uint32_t* p, unsigned lanes) { return V::load_lanes(p, lanes); }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) { V::store_lanes(p, v, lanes); }
};

// The tags of the combined pass where the tag array lies in its vector blocks unlike the key
// array: tag blocks at the key blocks' positions, each straddling two aligned blocks, with
// unaligned loads and stores (the partial ones at the array's ends kept off a page beyond it).
template <class V>
struct UnalignedTagBlocks {
    using Vec = typename V::Vec;
    static constexpr bool kMoved = true;
    static constexpr bool kBulkOnly = false;
    static Vec load(const uint32_t* p) { return V::loadu(p); }
    static void store(uint32_t* p, Vec v) { V::storeu(p, v); }
    static Vec load_lanes(const uint32_t* p, unsigned lanes) { return V::loadu_lanes(p, lanes); }
    static void store_lanes(uint32_t* p, Vec v, unsigned lanes) { V::storeu_lanes(p, v, lanes); }
};

// No tags in the pass: the keys' pass of a tag array aligned unlike the key array, whose tags
// then shift in their own aligned blocks (shift_tags_up). Nothing is read or written.
template <class V>
struct NoTags {
    using Vec = typename V::Vec;
    static constexpr bool kMoved = false;
    static constexpr bool kBulkOnly = false;
    static Vec load(const uint32_t*) { return V::splat(0); }
    static void store(uint32_t*, Vec) {}
    static Vec load_lanes(const uint32_t*, unsigned) { return V::splat(0); }
    static void store_lanes(uint32_t*, Vec, unsigned) {}
};

// The tags of the keys' pass where the tag array lies in its vector blocks unlike the key array,
// in blocks aligned to the tag array's own: each whole key block of the bulk (shift_whole_blocks,
// given the tag array displaced by the skew, below a block either way) moves the tag block that
// starts `skew` positions from it, where all of that block's tags move. The tags of the blocks the
// pass takes otherwise (the one holding i, the one holding the stop, those near the array's start)
// are not moved in it: insert_record_skewed_tags moves them after.
template <class V>
struct SkewedTagBlocks {
    using Vec = typename V::Vec;
    static constexpr bool kMoved = true;
    static constexpr bool kBulkOnly = true;
    static Vec load(const uint32_t* p) { return V::load(p); }
    static void store(uint32_t* p, Vec v) { V::store(p, v); }
};

// How the insertion sort's whole blocks take their shifted contents (each position its lower
// neighbour's), the form's kChoices.insertion_shift: with InsertionShift::kLoadOffByOne one load
// at an offset of one position below the block, as a memory copy shifts; with kAlignedBlocks built
// in registers from the aligned block below, each block prepared once, as the lower and then as
// the upper of a pair. Keys and tags are loaded before either is stored: arrays that lie alike
// within their pages would otherwise have loads wait for stores to the other array's same page
// offset.
template <class V, class T>
struct BlockShift {
    using Vec = typename V::Vec;
    static constexpr bool kByLoad = V::kChoices.insertion_shift == InsertionShift::kLoadOffByOne;
    // The lowest block start whose shifted contents come from records alone (b - 1 >= 0 for a
    // load at an offset of one position, b - W >= 0 for the aligned block below).
    static constexpr intptr_t kLowestBlock = kByLoad ? 1 : V::kLanes;
    Vec upper_keys;  // kAlignedBlocks: block b's contents, prepared
    Vec upper_tags;

    BlockShift(Vec block_keys, Vec block_tags) : upper_keys(block_keys), upper_tags(block_tags) {
        if constexpr (!kByLoad) {
            upper_keys = V::prepare_shift(block_keys);
            upper_tags = V::prepare_shift(block_tags);
        }
    }
    // The shifted contents of block b (b >= kLowestBlock); the next call is for block b - W.
    [[gnu::always_inline]] void next(uint32_t* keys, uint32_t* tags, intptr_t b, Vec& shifted_keys,
                                     Vec& shifted_tags) {
        if constexpr (kByLoad) {
            shifted_keys = V::loadu(position(keys, b - 1));
            if constexpr (T::kMoved) {
                shifted_tags = V::loadu(position(tags, b - 1));
            }
        } else {
            constexpr intptr_t W = V::kLanes;
            const Vec lower_keys = V::prepare_shift(V::load(position(keys, b - W)));
            const Vec lower_tags = V::prepare_shift(T::load(position(tags, b - W)));
            shifted_keys = V::shift_prepared(upper_keys, lower_keys);
            shifted_tags = V::shift_prepared(upper_tags, lower_tags);
            upper_keys = lower_keys;
            upper_tags = lower_tags;
        }
    }
};

// The bulk of one insertion: the whole blocks from b down, while all their positions move and the
// positions they take from hold records (BlockShift::kLowestBlock). Each block takes what it would
// hold after the shift (BlockShift; cur_keys and cur_tags hold block b's contents on entry).
// Records 0..i-1 are sorted, so the lowest key a step takes from decides whether all its positions
// move: one key compared with the held one lets kChoices.insertion_blocks go at a time, and a
// block at a time after that; the block that holds the stop is finished by `finish`.
// Every load reads only positions below the blocks already stored. Calls finish(false, moving,
// all lanes, the block's keys, its tags, shifted keys, shifted tags) for the block that holds the
// stop and returns true; returns false, b at the first block these loops cannot take, when all
// moved. With T = SkewedTagBlocks, `tags` is the tag array displaced by the skew and `tag_lag` the
// positions its blocks lie below the keys' (0 for a skew above): a tag block moves only where all
// its positions do, and the blocks the loops take start a block higher (the tag block below the
// lowest then lies in the array, whichever way the skew goes).
template <class V, class T, class Finish>
bool shift_whole_blocks(uint32_t* keys, uint32_t* tags, intptr_t& b, uint32_t key,
                        typename V::Vec held_key, typename V::Vec cur_keys,
                        typename V::Vec cur_tags, const Finish& finish, intptr_t tag_lag = 0) {
    using L = Lanes<V>;
    using Vec = typename V::Vec;
    using Shift = BlockShift<V, T>;
    constexpr intptr_t W = V::kLanes;
    constexpr intptr_t kBlocks = V::kChoices.insertion_blocks;
    constexpr intptr_t kLowest = Shift::kLowestBlock + (T::kBulkOnly ? W : 0);
    if constexpr (!T::kBulkOnly) {
        tag_lag = 0;
    }
    Shift shift(cur_keys, cur_tags);
    while (b >= (kBlocks - 1) * W + kLowest) {  // hot loop: insertion shift, several blocks
        if (!(keys[b - (kBlocks - 1) * W - 1 - tag_lag] > key)) {
            break;  // the stop lies in one of them: the loop below finds it
        }
        for (intptr_t q = 0; q < kBlocks; ++q) {
            Vec k;
            Vec t;
            shift.next(keys, tags, b, k, t);
            V::store(position(keys, b), k);
            T::store(position(tags, b), t);
            b -= W;
        }
    }
    while (b >= kLowest) {  // hot loop: insertion shift, 1 block
        Vec k;
        Vec t;
        shift.next(keys, tags, b, k, t);
        if (!(keys[b - 1] > key)) {
            finish(false, V::gt_mask(k, held_key), L::kAll, V::load(position(keys, b)),
                   T::load(position(tags, b)), k, t);
            return true;
        }
        V::store(position(keys, b), k);
        if (!T::kBulkOnly || keys[b - 1 - tag_lag] > key) {
            T::store(position(tags, b), t);
        }
        b -= W;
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
// contents are built in registers from loads of the aligned blocks, masked where a block reaches
// beyond the array (0..n-1); the lanes above i are written back as they were. Every whole block
// between them takes its shifted contents the form's way (kChoices.insertion_shift, in
// shift_whole_blocks); kChoices.insertion_blocks go at a time while all their positions move.
// With T = NoTags only the keys move (and the held key is written). Returns the stop, j.
template <class V, class T>
uint32_t insert_record_vec(uint32_t* keys, uint32_t* tags, uint32_t n, uint32_t i, uint32_t key,
                           uint32_t tag) {
    using L = Lanes<V>;
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    // The tags of the blocks taken here rather than in shift_whole_blocks: none for
    // SkewedTagBlocks, whose tag blocks lie `skew` positions from the key blocks' (the tag block
    // holding i starts that far from the key block holding i).
    using PassTags = std::conditional_t<T::kBulkOnly, NoTags<V>, T>;
    const intptr_t skew = T::kBulkOnly ? static_cast<intptr_t>(lane_of<V::kLanes>(keys + i)) -
                                             static_cast<intptr_t>(lane_of<V::kLanes>(tags + i))
                                       : 0;
    const Vec held_key = V::splat(key);
    intptr_t b = static_cast<intptr_t>(i) - static_cast<intptr_t>(lane_of<V::kLanes>(keys + i));
    unsigned top = L::up_to(static_cast<intptr_t>(i) - b);
    // A block that lies wholly in the records (0..n-1) is loaded and stored whole, the lanes that
    // keep their records included: whole accesses to the same aligned blocks are what the next
    // insertion's loads can take their data from while the stores are still in flight.
    const intptr_t whole_end = static_cast<intptr_t>(n) - W;  // the highest whole block start
    uint32_t stop_position = 0;
    // The block at b holds the stop, which lies above its lane 0 or at it: the lanes above the
    // stop up to top take their lower neighbour (from the shifted contents), the stop takes the
    // held record, the rest keep theirs. In the block that holds i (scan_for_stop), the stop is
    // found as the straight form finds it, by a scan of the keys with a branch per lane: the lane
    // masks then come from the scan's count, which the processor predicts, and a short insertion
    // does not wait for a compare of the keys the insertion before has just stored. Further down,
    // where the insertions are long and their stops' lanes vary, a mispredicted scan would cost
    // more: there the lanes come from vector compares, `moving` those whose lower neighbour's key
    // is above the held one and the stop the one lane up to top that does not move and whose own
    // key is above the held one (its record moves up).
    auto finish = [&](bool scan_for_stop, unsigned moving, unsigned top_lanes, Vec cur_keys,
                      Vec cur_tags, Vec shifted_keys, Vec shifted_tags) {
        unsigned held_lanes = 0;
        if (scan_for_stop) {
            const unsigned lowest = b >= 0 ? 0u : static_cast<unsigned>(-b);  // position 0's
            unsigned stop = highest_lane(top_lanes);
            while (stop > lowest && keys[b + static_cast<intptr_t>(stop) - 1] > key) {
                --stop;
            }
            moving = top_lanes & ~((2u << stop) - 1u);
            held_lanes = 1u << stop;
        } else {
            held_lanes = V::gt_mask(cur_keys, held_key) & top_lanes & ~moving;
        }
        const Vec new_keys =
            V::blend(moving, V::blend(held_lanes, cur_keys, held_key), shifted_keys);
        const Vec new_tags =
            V::blend(moving, V::blend(held_lanes, cur_tags, V::splat(tag)), shifted_tags);
        stop_position = static_cast<uint32_t>(b) + highest_lane(top_lanes & ~moving);
        if (b >= 0 && b <= whole_end) {
            V::store(position(keys, b), kept_whole(new_keys));
            PassTags::store(position(tags, b), kept_whole(new_tags));
        } else {
            const unsigned records = top_lanes & L::from_zero(b);
            V::store_lanes(position(keys, b), new_keys, records);
            PassTags::store_lanes(position(tags, b), new_tags, records);
        }
    };
    for (;;) {
        // The block at b (the one holding i, or block 0) in registers: its records up to top, and
        // those of the block below it, which below block 0 holds none and is not read (what would
        // enter lane 0 from there does not matter, as lane 0 never moves there).
        const unsigned lanes = top & L::from_zero(b);
        const bool whole = b >= 0 && b <= whole_end;
        const Vec cur_keys =
            whole ? V::load(position(keys, b)) : V::load_lanes(position(keys, b), lanes);
        const Vec cur_tags = whole ? PassTags::load(position(tags, b))
                                   : PassTags::load_lanes(position(tags, b), lanes);
        const intptr_t lower_start = b - W;
        const unsigned lower_lanes = L::from_zero(lower_start);
        Vec lower_keys = cur_keys;
        Vec lower_tags = cur_tags;
        if (lower_lanes == L::kAll) {
            lower_keys = V::load(position(keys, lower_start));
            lower_tags = PassTags::load(position(tags, lower_start));
        } else if (lower_lanes != 0) {
            lower_keys = V::load_lanes(position(keys, lower_start), lower_lanes);
            lower_tags = PassTags::load_lanes(position(tags, lower_start), lower_lanes);
        }
        const Vec shifted_keys = V::shift_in(cur_keys, lower_keys);
        const Vec shifted_tags = V::shift_in(cur_tags, lower_tags);
        // Lanes whose lower neighbour has a greater key; position 0 has no neighbour. In a sorted
        // prefix these lanes are all those from the stop up to top.
        const unsigned moving = V::gt_mask(shifted_keys, held_key) & top & L::from_zero(b - 1);
        if ((moving & 1u) == 0) {
            finish(true, 0, top, cur_keys, cur_tags, shifted_keys, shifted_tags);
            return stop_position;
        }
        // The whole block (up to top) moves, lane 0 included: b > 0, and the block below holds
        // records.
        if (top == L::kAll) {
            V::store(position(keys, b), shifted_keys);
            PassTags::store(position(tags, b), shifted_tags);
        } else if (whole) {
            V::store(position(keys, b), kept_whole(V::blend(moving, cur_keys, shifted_keys)));
            PassTags::store(position(tags, b),
                            kept_whole(V::blend(moving, cur_tags, shifted_tags)));
        } else {
            V::store_lanes(position(keys, b), shifted_keys, moving);
            PassTags::store_lanes(position(tags, b), shifted_tags, moving);
        }
        b = lower_start;
        top = L::kAll;
        if constexpr (T::kBulkOnly) {
            // The bulk's first tag block, the one below the tag block holding i (or, further
            // down, skew positions from the key block below b), where it lies in the array.
            const Vec bulk_tags = lower_lanes == L::kAll && lower_start + skew >= 0
                                      ? T::load(position(tags, lower_start + skew))
                                      : V::splat(0);
            if (shift_whole_blocks<V, T>(keys, position(tags, skew), b, key, held_key, lower_keys,
                                         bulk_tags, finish, skew < 0 ? -skew : 0)) {
                return stop_position;
            }
        } else if (shift_whole_blocks<V, T>(keys, tags, b, key, held_key, lower_keys, lower_tags,
                                            finish)) {
            return stop_position;
        }
    }
}

// An end block of a tag shift at `at` (the block holding i, or j, or both): its lanes at positions
// j + 1..i take their lower neighbour's tag (lane 0's from `lower`'s top lane, which matters only
// where j lies below the block), lane j's takes `tag`, the others keep theirs. Stored whole where
// the block lies wholly in the array (0..n-1), as the keys' pass stores its blocks: whole stores
// are what the next insertion's loads of the same block can take their data from while they are
// in flight, which a masked store is not. Otherwise by lane mask, the selected lanes holding every
// neighbour a moved lane takes (positions j..i - 1 in the block).
template <class V>
[[gnu::always_inline]] inline void finish_tag_block(uint32_t* tags, uint32_t n, intptr_t at,
                                                    uint32_t j, uint32_t i, uint32_t tag,
                                                    typename V::Vec lower) {
    using L = Lanes<V>;
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    const intptr_t stop = static_cast<intptr_t>(j);
    const intptr_t first = stop + 1 > at ? stop + 1 - at : 0;
    const intptr_t last =
        static_cast<intptr_t>(i) - at < W - 1 ? static_cast<intptr_t>(i) - at : W - 1;
    const unsigned moving = first > last ? 0u : L::up_to(last) & ~((1u << first) - 1u);
    const unsigned held = stop >= at ? 1u << (stop - at) : 0u;
    const unsigned touched = moving | held;
    uint32_t* const block = position(tags, at);
    const bool whole = at >= 0 && at <= static_cast<intptr_t>(n) - W;
    const Vec cur = whole ? V::load(block) : V::load_lanes(block, touched);
    const Vec result =
        V::blend(moving, V::blend(held, cur, V::splat(tag)), V::shift_in(cur, lower));
    if (whole) {
        V::store(block, kept_whole(result));
    } else {
        V::store_lanes(block, result, touched);
    }
}

// The tags of positions j..i-1 each moved one position up (j <= i < n), and `tag` written at j:
// the tags' part of an insertion whose keys have moved, in blocks aligned to the tag array's own
// vector blocks, so that no access straddles two of its cache lines wherever the key array lies.
// The blocks between the one holding i and the one holding j move whole, from the top down, the
// form's way (kChoices.insertion_shift), kChoices.insertion_blocks at a time as the keys' pass
// goes; the two end blocks (one, if both lie in it) by finish_tag_block.
template <class V>
[[gnu::always_inline]] inline void shift_tags_up(uint32_t* tags, uint32_t n, uint32_t j, uint32_t i,
                                                 uint32_t tag) {
    using L = Lanes<V>;
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    constexpr bool kPrepared = V::kChoices.insertion_shift == InsertionShift::kAlignedBlocks;
    const intptr_t low =
        static_cast<intptr_t>(j) - static_cast<intptr_t>(lane_of<V::kLanes>(tags + j));  // holds j
    const intptr_t high =
        static_cast<intptr_t>(i) - static_cast<intptr_t>(lane_of<V::kLanes>(tags + i));  // holds i
    // A block below the one holding i: it ends below i, so only its start may lie outside the
    // array (below 0), where those lanes are not read.
    const auto load_below = [tags](intptr_t at) {
        return at >= 0 ? V::load(position(tags, at))
                       : V::load_lanes(position(tags, at), L::from_zero(at));
    };
    const auto prepared = [](Vec block) {
        if constexpr (kPrepared) {
            return V::prepare_shift(block);
        } else {
            return block;
        }
    };
    const auto shifted = [](Vec upper, Vec lower) {
        if constexpr (kPrepared) {
            return V::shift_prepared(upper, lower);
        } else {
            return V::shift_in(upper, lower);
        }
    };
    if (high == low) {
        finish_tag_block<V>(tags, n, high, j, i, tag, V::splat(0));  // lane 0 keeps its tag
        return;
    }
    const Vec below_high = load_below(high - W);
    finish_tag_block<V>(tags, n, high, j, i, tag, below_high);
    if (high - W > low) {
        constexpr intptr_t kBlocks = V::kChoices.insertion_blocks;
        Vec upper = prepared(below_high);
        intptr_t b = high - W;  // the next block to store, above low
        // The blocks whose lower neighbours lie above low, read whole.
        while (b - kBlocks * W > low) {  // hot loop: insertion shift, the tags' own blocks
            for (intptr_t q = 0; q < kBlocks; ++q) {
                const Vec lower = prepared(V::load(position(tags, b - W)));
                V::store(position(tags, b), shifted(upper, lower));
                upper = lower;
                b -= W;
            }
        }
        while (b - W > low) {  // hot loop: insertion shift, the tags' own blocks, 1 block
            const Vec lower = prepared(V::load(position(tags, b - W)));
            V::store(position(tags, b), shifted(upper, lower));
            upper = lower;
            b -= W;
        }
        V::store(position(tags, b), shifted(upper, prepared(load_below(low))));  // b == low + W
    }
    finish_tag_block<V>(tags, n, low, j, i, tag, V::splat(0));  // j lies in the block
}

// Inserts the record at i (key < keys[i - 1], records 0..i-1 sorted) where the tag array lies in
// its vector blocks unlike the key array, keys and tags in one pass (UnlikeTags::kSkewedBlocks):
// the bulk's whole key blocks each move a tag block aligned to the tag array's own
// (SkewedTagBlocks). The tags that pass leaves follow as shift_tags_up moves them: those of the
// tag block holding i (its lane 0 taking the tag below it as it was before the pass) and those
// from j up to the lowest tag block the pass moved.
template <class V>
void insert_record_skewed_tags(uint32_t* keys, uint32_t* tags, uint32_t n, uint32_t i, uint32_t key,
                               uint32_t tag) {
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    constexpr intptr_t kLowest = BlockShift<V, SkewedTagBlocks<V>>::kLowestBlock + W;
    const intptr_t key_top =
        static_cast<intptr_t>(i) - static_cast<intptr_t>(lane_of<V::kLanes>(keys + i));
    const intptr_t tag_top =
        static_cast<intptr_t>(i) - static_cast<intptr_t>(lane_of<V::kLanes>(tags + i));
    const intptr_t skew = tag_top - key_top;
    // The tag block below the one holding i as it was, whose top lane that block's lane 0 takes:
    // loaded whole, as the insertion before stored it (a scalar load could not take its data from
    // that store while it is in flight).
    const Vec below_top = tag_top >= W ? V::load(position(tags, tag_top - W)) : V::splat(0);
    const uint32_t j = insert_record_vec<V, SkewedTagBlocks<V>>(keys, tags, n, i, key, tag);
    // The pass moved the tag block of each key block b of its bulk (below key_top, from kLowest
    // up) whose positions all moved (j < b) and whose tag block's did (j < b + skew): the lowest
    // such b is the first above j + lag, from kLowest up, in line with key_top.
    const intptr_t above = static_cast<intptr_t>(j) + (skew < 0 ? -skew : 0) + 1;
    const intptr_t from = above > kLowest ? above : kLowest;
    const intptr_t lowest_bulk = from + ((key_top - from) % W + W) % W;
    if (lowest_bulk <= key_top - W) {
        finish_tag_block<V>(tags, n, tag_top, j, i, tag, below_top);
        shift_tags_up<V>(tags, n, j, static_cast<uint32_t>(lowest_bulk + skew - 1), tag);
    } else {
        shift_tags_up<V>(tags, n, j, i, tag);
    }
}

// Inserts the record at i (key < keys[i - 1], records 0..i-1 sorted) where the tag array lies in
// its vector blocks unlike the key array, the tags as kWay says: in the keys' pass with unaligned
// tag blocks, or the keys alone and then the tags in their own aligned blocks.
template <class V, UnlikeTags kWay>
[[gnu::always_inline]] inline void insert_record_tags_apart(uint32_t* keys, uint32_t* tags,
                                                            uint32_t n, uint32_t i, uint32_t key,
                                                            uint32_t tag) {
    if constexpr (kWay == UnlikeTags::kInKeysPass) {
        insert_record_vec<V, UnalignedTagBlocks<V>>(keys, tags, n, i, key, tag);
    } else if constexpr (kWay == UnlikeTags::kSkewedBlocks) {
        insert_record_skewed_tags<V>(keys, tags, n, i, key, tag);
    } else {
        const uint32_t j = insert_record_vec<V, NoTags<V>>(keys, tags, n, i, key, tag);
        shift_tags_up<V>(tags, n, j, i, tag);
    }
}

// As insert_record_tags_apart, the way chosen by the insertion's length (kChoices.unlike_tags): a
// long one where the key long_from positions below is above the held one (i at least
// straight_shifts, the insertion at least that long).
template <class V>
[[gnu::always_inline]] inline void insert_record_unlike_tags(uint32_t* keys, uint32_t* tags,
                                                             uint32_t n, uint32_t i, uint32_t key,
                                                             uint32_t tag) {
    constexpr UnlikeTagsByLength kWays = V::kChoices.unlike_tags;
    constexpr uint32_t kLongFrom = kWays.long_from;
    if constexpr (kWays.shorter.value == kWays.longer.value ||
                  kLongFrom <= V::kChoices.straight_shifts) {
        insert_record_tags_apart<V, kWays.longer.value>(keys, tags, n, i, key, tag);
    } else if (i >= kLongFrom && key < keys[i - kLongFrom]) {
        insert_record_tags_apart<V, kWays.longer.value>(keys, tags, n, i, key, tag);
    } else {
        insert_record_tags_apart<V, kWays.shorter.value>(keys, tags, n, i, key, tag);
    }
}

// Inserts the record at i (key < keys[i - 1], records 0..i-1 sorted, the insertion shifting
// fewer than kChoices.window_shifts_below records, i at least that many records and a register
// above them): the straight backward scan and shift a register window at a time, each window the
// positions just below the last one's, the first ending at i - 1. A window whose records all move
// is stored whole one position up; the window that holds the stop takes, one position up, its
// moved records above the stop, the held record at it and its own records below it, and is
// stored whole, the records that stay included. The windows lie where they lie relative to i, not
// to the vector blocks: the next insertion, one position up, loads each of its windows from the
// very positions this one stored a window to, which the loads can take from the stores in flight
// (a load that covers only part of a store, or several, waits until they reach the cache). The
// stop window's lanes come from compares in registers (vectors of all-ones lanes) and blends by
// them, never from a mask in a general register, and no branch depends on where the stop lies in
// the window: insertions of varying lengths mispredict only the loop's end, as the straight step
// does. Tag windows lie at the key windows' positions, wherever the tag array lies in its blocks.
template <class V>
[[gnu::always_inline]] inline void insert_record_windows(uint32_t* keys, uint32_t* tags, uint32_t i,
                                                         uint32_t key, uint32_t tag) {
    using Vec = typename V::Vec;
    constexpr uint32_t W = V::kLanes;
    const Vec held_key = V::splat(key);
    uint32_t* key_window = keys + (i - W);  // positions i - W..i - 1, stored at i - W + 1..i
    uint32_t* tag_window = tags + (i - W);
    for (;;) {
        const Vec window_keys = V::loadu(key_window);
        const Vec window_tags = V::loadu(tag_window);
        // Lanes whose record moves up (its key above the held one): from the stop up.
        const typename V::LaneSet moving = V::above(window_keys, held_key);
        if (!V::every_lane(moving)) {
            // The records each lane's position holds now (lane l: the window's lane l + 1), and the
            // lanes from the stop up: those whose own record is above the held key, and the top
            // lane (above the stop, or the stop itself where no record of the window moves).
            const Vec own_keys = V::down_one(window_keys);
            const Vec own_tags = V::down_one(window_tags);
            const typename V::LaneSet from_stop = V::with_top_lane(V::above(own_keys, held_key));
            V::storeu(key_window + 1,
                      V::pick(moving, V::pick(from_stop, own_keys, held_key), window_keys));
            V::storeu(tag_window + 1,
                      V::pick(moving, V::pick(from_stop, own_tags, V::splat(tag)), window_tags));
            return;
        }
        V::storeu(key_window + 1, window_keys);
        V::storeu(tag_window + 1, window_tags);
        key_window -= W;
        tag_window -= W;
    }
}

// The records above i that stay where they are, a block of W keys at a time: returns the highest q
// (i <= q < n) such that no record of i + 1..q has a key below its lower neighbour's, so that their
// insertions move nothing. Their insertions are the straight form's, each key compared with the one
// below it, W compares to a vector compare: on nearly sorted input, where most insertions move
// nothing, the one compare and branch a record cost more than the few long insertions' shifts. The
// loads take positions p - 1..p + W - 1 only while p + W <= n, so none reaches beyond the records;
// the last records below a block's width are left to the caller's loop.
template <class V>
[[gnu::always_inline]] inline uint32_t last_staying(const uint32_t* keys, uint32_t n, uint32_t i) {
    constexpr uint32_t W = V::kLanes;
    uint32_t p = i + 1;   // the lowest record not yet known to stay
    while (n - p >= W) {  // hot loop: insertion, records that stay
        if (V::gt_mask(V::loadu(keys + p - 1), V::loadu(keys + p)) != 0) {
            break;
        }
        p += W;
    }
    return p - 1;
}

// insert_sort_vec's loop for one placement of the tag array (kTagsAlike: in its vector blocks as
// the key array does). A loop of its own for each, so that neither's code and registers are laid
// out for the other's: the compiler had made the one loop, which tested the placement at each
// vector insertion, into a copy per placement itself, and stopped doing so when the loop grew.
template <class V, bool kTagsAlike>
[[gnu::always_inline]] inline void insert_records(uint32_t* keys, uint32_t* tags, uint32_t n) {
    constexpr uint32_t kStraight = V::kChoices.straight_shifts;
    constexpr uint32_t kWindowsBelow = V::kChoices.window_shifts_below;
    using Windows = typename V::InsertionWindows;
    // Whether any insertion takes the register windows.
    constexpr bool kWindows = kWindowsBelow > kStraight;
    static_assert(kStraight >= 1, "straight_shifts counts from 1");
    // After a vector insertion at i - 1, the keys the next one compares first are known without
    // reading them: keys[i - 1] took the record from i - 2 and keys[i - kStraight] the one from
    // i - 1 - kStraight (the stop lies below it), the two keys that insertion compared. Read
    // instead, they would come from the vector stores just made, which scalar loads cannot take
    // their data from while those are in flight.
    bool after_vector = false;
    uint32_t below_key = 0;     // keys[i - 1], when after_vector
    uint32_t straight_key = 0;  // keys[i - kStraight], when after_vector
    // The records one at a time in an inner loop, left for last_staying where a record stays: in
    // the inner loop i moves by one record a step, which the compiler's addressing in the vector
    // path relies on (with i moved by last_staying in the same loop, the AVX-512 form's medium
    // insertions ran slower).
    uint32_t i = 1;
    while (i < n) {
        for (; i < n; ++i) {
            const uint32_t key = keys[i];
            const uint32_t below = __builtin_expect(after_vector, false) ? below_key : keys[i - 1];
            if (!(key < below)) {
                // Nothing moves: the record stays where it is, and so may those above it, which
                // last_staying passes over. Not after a vector insertion, whose whole-block store
                // may hold the keys above i: a vector load overlapping a store in flight waits
                // until it is written.
                if (!after_vector) {
                    break;
                }
                after_vector = false;
                continue;
            }
            const uint32_t tag = tags[i];
            // The hints place code, they do not say how often each path runs: with them the
            // compiler lays the straight step out as the loop's fall-through, its loop aligned as
            // the straight form's is. Without them it went to the function's end, with a taken
            // branch there and back, its loop unaligned, and ran slower than the same instructions
            // in the straight form.
            if (i >= kStraight && key < (after_vector ? straight_key : keys[i - kStraight]))
                [[unlikely]] {
                // kStraight records or more pass: the vector path.
                straight_key = after_vector ? straight_key : keys[i - kStraight];
                below_key = below;
                after_vector = true;
                if (kWindows && i >= kWindowsBelow + Windows::kLanes &&
                    !(key < keys[i - kWindowsBelow])) {
                    // Fewer than kWindowsBelow records pass: the register windows.
                    insert_record_windows<Windows>(keys, tags, i, key, tag);
                } else if constexpr (kTagsAlike) {
                    insert_record_vec<V, TagBlocks<V>>(keys, tags, n, i, key, tag);
                } else {
                    insert_record_unlike_tags<V>(keys, tags, n, i, key, tag);
                }
                continue;
            }
            // The straight step: fewer than kStraight records pass. Written with pointers to the
            // positions: with a 32-bit index j, which the compiler must let wrap, the addresses of
            // keys[j - 1] and tags[j] were rebuilt from j on every record, wherever the rest of the
            // loop's code left the registers.
            after_vector = false;
            uint32_t* key_at = keys + i;  // keys[j], tags[j] of the straight form
            uint32_t* tag_at = tags + i;
            while (key_at > keys && key < key_at[-1]) {
                *key_at = key_at[-1];
                *tag_at = tag_at[-1];
                --key_at;
                --tag_at;
            }
            *key_at = key;
            *tag_at = tag;
        }
        if (i < n) {
            i = last_staying<V>(keys, n, i) + 1;
        }
    }
}

// insert_sort_straight with the shift of each record done a vector block at a time, keys and tags
// in one pass where the two arrays lie alike in their vector blocks, else as the form's
// kChoices.unlike_tags says: in the same pass with unaligned tag blocks, or the keys and then the
// tags, each in its own aligned blocks. An insertion that would shift fewer than
// kChoices.straight_shifts records (the key that many positions below is not above the held one)
// takes the straight step in place: the vector path's set-up costs more than it saves there.
template <class V>
void insert_sort_vec(uint32_t* keys, uint32_t* tags, uint32_t n) {
    if (lane_of<V::kLanes>(keys) == lane_of<V::kLanes>(tags)) {
        insert_records<V, true>(keys, tags, n);
    } else {
        insert_records<V, false>(keys, tags, n);
    }
}

}  // namespace
