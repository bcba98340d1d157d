// Library-internal: the insertion sort a register of keys and of tags at a time, writing the
// records the straight insertion sort (insert_sort_straight.cpp) writes, to the same places. Lane
// contract: vector_lanes.h; the form contract: sort_forms.h.
#pragma once

#include <cstdint>

#include "form_choices.h"
#include "vector_lanes.h"

namespace {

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
// lower neighbour): with InsertionShift::kLoadOffByOne one load at an offset of one position below
// it, as a memory copy shifts, else built in registers from the aligned block below (cur_keys and
// cur_tags hold block b's contents on entry). Records 0..i-1 are sorted, so the lowest key a step
// takes from decides whether all its positions move: one key compared with the held one lets
// kChoices.insertion_blocks go at a time, and a block at a time after that; only the block that
// holds the stop compares its keys as a vector. Every load reads only positions below the blocks
// already stored. Calls finish(moving, all lanes, shifted keys, shifted tags) for the block that
// holds the stop and returns true; returns false, b at the first block these loops cannot take,
// when all moved.
template <class V, bool kTagsAligned, class Finish>
bool shift_whole_blocks(uint32_t* keys, uint32_t* tags, intptr_t& b, uint32_t key,
                        typename V::Vec held_key, typename V::Vec cur_keys,
                        typename V::Vec cur_tags, const Finish& finish) {
    using L = Lanes<V>;
    using T = TagBlocks<V, kTagsAligned>;
    using Vec = typename V::Vec;
    constexpr intptr_t W = V::kLanes;
    constexpr intptr_t kBlocks = V::kChoices.insertion_blocks;
    if constexpr (V::kChoices.insertion_shift == InsertionShift::kLoadOffByOne) {
        // Keys and tags are loaded before either is stored: arrays that lie alike within their
        // pages would otherwise have loads wait for stores to the other array's same page offset.
        while (b > (kBlocks - 1) * W) {  // hot loop: insertion shift, several blocks
            if (!(keys[b - (kBlocks - 1) * W - 1] > key)) {
                break;  // the stop lies in one of them: the loop below finds it
            }
            for (intptr_t q = 0; q < kBlocks; ++q) {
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
        while (b >= kBlocks * W) {  // hot loop: insertion shift, several blocks
            if (!(keys[b - (kBlocks - 1) * W - 1] > key)) {
                break;  // the stop lies in one of them: the loop below finds it
            }
            for (intptr_t q = 0; q < kBlocks; ++q) {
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
// between them takes its shifted contents the form's way (kChoices.insertion_shift, in
// shift_whole_blocks); kChoices.insertion_blocks go at a time while all their positions move.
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
