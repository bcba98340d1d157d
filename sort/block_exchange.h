// Library-internal: the replace sort's exchange of the two gathered blocks across the pivot
// record, a register at a time, to the arrangement the straight exchange (exchange_blocks_straight
// in sort.h) leaves. Lane contract: vector_lanes.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "form_choices.h"
#include "vector_lanes.h"

namespace {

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
    constexpr uint32_t kHeldRecords = V::kChoices.held_records;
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

}  // namespace
