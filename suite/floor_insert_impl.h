// The insertion sort's data movement replayed a vector block at a time, written once over a
// lane-operations type V and compiled once per instruction set (floor_insert_*.cpp), as the floor
// scans are. Internal linkage for the same reason as theirs: the linker must not pick a copy built
// for a wider set.
//
// V provides, for vectors of V::kLanes 32-bit lanes: Vec; Mask; splat(uint32_t); load/store
// (aligned) and loadu/storeu (any 32-bit word's address); shift_in(cur, lower) -- each lane the one
// below it, lane 0 lower's top lane; kByLoad -- whole blocks take their shifted contents from one
// load at an offset of one position below (true) or from the aligned block below, each block
// prepared once (false: prepare_shift(v), shift_prepared(cur, lower)); kBlocksFrom -- the shortest
// shift moved in blocks (shorter ones go by the C library's memmove); moving(above, up_to) --
// the lanes l with above < l <= up_to; lane(l) -- lane l alone (none if l < 0); blend(mask, a, b)
// -- b's lanes in mask, a's elsewhere; falling(keys, below) -- the lanes (a bit each) whose key
// lies below below's, unsigned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "floor.h"

namespace {

// Words first..first+count-1 moved one place up, for count from kWords to 2 * kWords: the head
// and the tail of the range as two copies of kWords words, both read before either is written.
template <uint32_t kWords>
[[gnu::always_inline]] inline void shift_up_two_copies(uint32_t* a, uint32_t first,
                                                       uint32_t count) {
    uint32_t head[kWords];
    uint32_t tail[kWords];
    std::memcpy(head, a + first, sizeof(head));
    std::memcpy(tail, a + first + count - kWords, sizeof(tail));
    std::memcpy(a + first + count - kWords + 1, tail, sizeof(tail));
    std::memcpy(a + first + 1, head, sizeof(head));
}

// Words first..first+count-1 moved one place up, for count from 1 to kShortShift: written out, as
// a loop here may be turned into a memmove call.
constexpr uint32_t kShortShift = 8;
[[gnu::always_inline]] inline void shift_up_short(uint32_t* a, uint32_t first, uint32_t count) {
    const uint32_t last = first + count - 1;
    if (count >= 4) {
        shift_up_two_copies<4>(a, first, count);
    } else if (count == 3) {
        a[last + 1] = a[last];
        a[last] = a[last - 1];
        a[last - 1] = a[first];
    } else if (count == 2) {
        a[last + 1] = a[last];
        a[last] = a[first];
    } else {
        a[first + 1] = a[first];
    }
}

// Tag blocks at the key blocks' positions: aligned where the tag array lies in its vector blocks
// as the key array does, else unaligned (as the kernels' pass of keys and tags takes them).
template <class V, bool kAligned>
struct TagAccess {
    using Vec = typename V::Vec;
    static Vec load(const uint32_t* p) {
        if constexpr (kAligned) {
            return V::load(p);
        } else {
            return V::loadu(p);
        }
    }
    static void store(uint32_t* p, Vec v) {
        if constexpr (kAligned) {
            V::store(p, v);
        } else {
            V::storeu(p, v);
        }
    }
};

// One shift of records j..i-1 one place up and the held record (key, tag) written at j, in one
// pass over the key array's aligned blocks from the block holding i down to the block holding j,
// the tags of the same positions alongside: the blocks at the two ends blended (the positions above
// i and below j keep their records, j takes the held one) and stored whole, the blocks between
// stored with their shifted contents. A block that does not lie wholly in the records (0..n-1),
// or whose shifted contents would come from below position 0, moves its positions one at a time.
// Keys and tags of a block are loaded before either is stored (as the kernels load them).
template <class V, bool kTagsAligned>
[[gnu::always_inline]] inline void shift_in_blocks(uint32_t* keys, uint32_t* tags, uint32_t n,
                                                   uint32_t i, uint32_t j, uint32_t key,
                                                   uint32_t tag) {
    using Vec = typename V::Vec;
    using T = TagAccess<V, kTagsAligned>;
    constexpr intptr_t W = V::kLanes;
    // The lowest block start (other than 0) whose shifted contents come from records alone.
    constexpr intptr_t kLowestShifted = V::kByLoad ? 1 : W;
    // Eight blocks per loop step, as the kernels' shifts go while one key says all of them move:
    // a loop of one block per step measured slower than the AVX2 kernel's own shift.
    constexpr intptr_t kUnrolled = 8;
    const intptr_t lane_i =
        static_cast<intptr_t>((reinterpret_cast<uintptr_t>(keys + i) / sizeof(uint32_t)) % W);
    const intptr_t lane_j =
        static_cast<intptr_t>((reinterpret_cast<uintptr_t>(keys + j) / sizeof(uint32_t)) % W);
    const intptr_t top = static_cast<intptr_t>(i) - lane_i;
    const intptr_t bottom = static_cast<intptr_t>(j) - lane_j;
    const intptr_t si = static_cast<intptr_t>(i);
    const intptr_t sj = static_cast<intptr_t>(j);
    const auto in_vectors = [&](intptr_t b) {
        return (b == 0 || b >= kLowestShifted) && b + W <= static_cast<intptr_t>(n);
    };
    // An end block: its moving positions (j < p <= i) take their lower neighbour, j the held
    // record, the rest keep theirs.
    const auto end_block = [&](intptr_t b) {
        if (!in_vectors(b)) {
            const intptr_t high = si < b + W - 1 ? si : b + W - 1;
            const intptr_t low = sj + 1 > b ? sj + 1 : b;
            for (intptr_t p = high; p >= low; --p) {
                keys[p] = keys[p - 1];
                tags[p] = tags[p - 1];
            }
            if (sj >= b) {
                keys[j] = key;
                tags[j] = tag;
            }
            return;
        }
        const Vec cur_keys = V::load(keys + b);
        const Vec cur_tags = T::load(tags + b);
        Vec shifted_keys;
        Vec shifted_tags;
        if (b == 0) {
            // Lane 0 (position 0) never moves: what enters it does not matter.
            shifted_keys = V::shift_in(cur_keys, cur_keys);
            shifted_tags = V::shift_in(cur_tags, cur_tags);
        } else if constexpr (V::kByLoad) {
            shifted_keys = V::loadu(keys + b - 1);
            shifted_tags = V::loadu(tags + b - 1);
        } else {
            shifted_keys = V::shift_in(cur_keys, V::load(keys + b - W));
            shifted_tags = V::shift_in(cur_tags, T::load(tags + b - W));
        }
        const auto moving = V::moving(static_cast<int>(sj - b), static_cast<int>(si - b));
        const auto held = V::lane(static_cast<int>(sj - b));
        V::store(keys + b, V::blend(held, V::blend(moving, cur_keys, shifted_keys), V::splat(key)));
        T::store(tags + b, V::blend(held, V::blend(moving, cur_tags, shifted_tags), V::splat(tag)));
    };
    end_block(top);
    if (bottom == top) {
        return;
    }
    // The blocks between, all of whose positions move: first those whose shifted contents come
    // from records alone, then (near position 0 of an array not aligned to the vectors) the rest.
    intptr_t b = top - W;
    const intptr_t lowest_between = bottom + W;
    const intptr_t lowest_in_vectors =
        lowest_between > kLowestShifted ? lowest_between : kLowestShifted;
    if (b >= lowest_in_vectors) {
        if constexpr (V::kByLoad) {
            const auto step = [&](intptr_t at) {
                const Vec k = V::loadu(keys + at - 1);
                const Vec t = V::loadu(tags + at - 1);
                V::store(keys + at, k);
                T::store(tags + at, t);
            };
            for (; b - (kUnrolled - 1) * W >= lowest_in_vectors; b -= kUnrolled * W) {
                for (intptr_t q = 0; q < kUnrolled; ++q) {
                    step(b - q * W);
                }
            }
            for (; b >= lowest_in_vectors; b -= W) {
                step(b);
            }
        } else {
            Vec upper_keys = V::prepare_shift(V::load(keys + b));
            Vec upper_tags = V::prepare_shift(T::load(tags + b));
            const auto step = [&](intptr_t at) {
                const Vec lower_keys = V::prepare_shift(V::load(keys + at - W));
                const Vec lower_tags = V::prepare_shift(T::load(tags + at - W));
                V::store(keys + at, V::shift_prepared(upper_keys, lower_keys));
                T::store(tags + at, V::shift_prepared(upper_tags, lower_tags));
                upper_keys = lower_keys;
                upper_tags = lower_tags;
            };
            for (; b - (kUnrolled - 1) * W >= lowest_in_vectors; b -= kUnrolled * W) {
                for (intptr_t q = 0; q < kUnrolled; ++q) {
                    step(b - q * W);
                }
            }
            for (; b >= lowest_in_vectors; b -= W) {
                step(b);
            }
        }
    }
    for (; b >= lowest_between; b -= W) {
        for (intptr_t p = b + W - 1; p >= b; --p) {
            keys[p] = keys[p - 1];
            tags[p] = tags[p - 1];
        }
    }
    end_block(bottom);
}

// The records first..last, which stay where they are, each compared with its lower neighbour as
// every insertion sort's insertion of it compares it: V::kLanes at a time from unaligned loads
// while a block lies in them, the rest one at a time. Nothing depends on the answer but the
// compiler, which is told it is used. 1 <= first.
template <class V>
[[gnu::always_inline]] inline void compare_staying(const uint32_t* keys, uint32_t first,
                                                   uint32_t last) {
    unsigned falling = 0;
    uint32_t p = first;
    for (; p + V::kLanes <= last + 1; p += V::kLanes) {
        falling |= V::falling(V::loadu(keys + p), V::loadu(keys + p - 1));
    }
    for (; p <= last; ++p) {
        falling |= keys[p] < keys[p - 1] ? 1u : 0u;
    }
    asm volatile("" : : "r"(falling));
}

// Every shift in order: up to kShortShift records as the fixed-size copies (the kernels' straight
// step moves so few one at a time); up to V::kBlocksFrom by the C library's memmove of each array,
// which costs less there than the blocks' two blended ends; longer ones in the width's blocks.
// The records between the shifts' and after the last, which stay, compared as compare_staying
// compares them (from record 1 where the first shift is the first of the set's).
template <class V, bool kTagsAligned>
void replay_shifts(uint32_t* keys, uint32_t* tags, uint32_t n, const InsertShift* shifts,
                   size_t count) {
    uint32_t staying = 1;  // the lowest record not compared yet
    for (size_t s = 0; s < count; ++s) {
        const uint32_t i = shifts[s].from;
        const uint32_t j = shifts[s].to;
        if (i > staying) {
            compare_staying<V>(keys, staying, i - 1);
        }
        staying = i + 1;
        const uint32_t key = keys[i];
        const uint32_t tag = tags[i];
        if (i - j <= kShortShift) {
            shift_up_short(keys, j, i - j);
            shift_up_short(tags, j, i - j);
            keys[j] = key;
            tags[j] = tag;
        } else if (i - j < V::kBlocksFrom) {
            std::memmove(keys + j + 1, keys + j, (i - j) * sizeof(uint32_t));
            std::memmove(tags + j + 1, tags + j, (i - j) * sizeof(uint32_t));
            keys[j] = key;
            tags[j] = tag;
        } else {
            shift_in_blocks<V, kTagsAligned>(keys, tags, n, i, j, key, tag);
        }
    }
    if (n > staying) {
        compare_staying<V>(keys, staying, n - 1);
    }
}

// The replay with the tag blocks the two arrays' placement gives.
template <class V>
void replay_insert_shifts_in_blocks(uint32_t* keys, uint32_t* tags, uint32_t n,
                                    const InsertShift* shifts, size_t count) {
    constexpr uintptr_t kBlockBytes = V::kLanes * sizeof(uint32_t);
    if (reinterpret_cast<uintptr_t>(keys) % kBlockBytes ==
        reinterpret_cast<uintptr_t>(tags) % kBlockBytes) {
        replay_shifts<V, true>(keys, tags, n, shifts, count);
    } else {
        replay_shifts<V, false>(keys, tags, n, shifts, count);
    }
}

}  // namespace
