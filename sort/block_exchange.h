// Library-internal: the replace sort's exchange of the two gathered blocks across the pivot
// record, a register at a time, to the arrangement the straight exchange (exchange_blocks_straight
// in sort.h) leaves. Lane contract: vector_lanes.h.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "form_choices.h"
#include "vector_lanes.h"

namespace {

// Copies `count` (up to 16) consecutive 32-bit words from `from` to `to`, the two not overlapping,
// by two copies of a fixed size that may overlap each other: inline loads and stores, not a call
// of the C library's copy, whose entry costs more than the copy of so few records.
inline void copy_few_words(uint32_t* to, const uint32_t* from, uint32_t count) {
    auto copy_pair = [&](auto piece) {
        constexpr uint32_t kWords = decltype(piece)::value;
        std::memcpy(to, from, kWords * sizeof(uint32_t));
        std::memcpy(to + count - kWords, from + count - kWords, kWords * sizeof(uint32_t));
    };
    if (count >= 8) {
        copy_pair(std::integral_constant<uint32_t, 8>{});
    } else if (count >= 4) {
        copy_pair(std::integral_constant<uint32_t, 4>{});
    } else if (count >= 2) {
        copy_pair(std::integral_constant<uint32_t, 2>{});
    } else if (count == 1) {
        *to = *from;
    }
}

// Exchanges `kWords` 32-bit words at p with those at q (not overlapping), loaded before stored.
template <uint32_t kWords>
[[gnu::always_inline]] inline void swap_words(uint32_t* p, uint32_t* q) {
    uint32_t at_p[kWords];
    uint32_t at_q[kWords];
    std::memcpy(at_p, p, sizeof(at_p));
    std::memcpy(at_q, q, sizeof(at_q));
    std::memcpy(p, at_q, sizeof(at_q));
    std::memcpy(q, at_p, sizeof(at_p));
}

// Exchanges the first `count` (below 16) words at p with those at q (not overlapping), in pieces
// of 8, 4, 2 and 1 words by the bits of count: a few fixed-size exchanges, where a loop of its
// own for a count below a register's lanes was vectorized with tests of the arrays' overlap.
[[gnu::always_inline]] inline void swap_few_words(uint32_t* p, uint32_t* q, uint32_t count) {
    if (count & 8u) {
        swap_words<8>(p, q);
        p += 8;
        q += 8;
    }
    if (count & 4u) {
        swap_words<4>(p, q);
        p += 4;
        q += 4;
    }
    if (count & 2u) {
        swap_words<2>(p, q);
        p += 2;
        q += 2;
    }
    if (count & 1u) {
        swap_words<1>(p, q);
    }
}

// Moves `count` (below 16) words from `from` to `to`, the two possibly overlapping, in pieces of
// 8, 4, 2 and 1 words by the bits of count, each loaded before it is stored: with kUp (to below
// from) from the first words up, else from the last ones down, so that no piece reads a word an
// earlier one has overwritten.
template <bool kUp>
[[gnu::always_inline]] inline void move_few_words(uint32_t* to, const uint32_t* from,
                                                  uint32_t count) {
    auto piece = [&](auto words) {
        constexpr uint32_t kWords = decltype(words)::value;
        if ((count & kWords) == 0) {
            return;
        }
        uint32_t held[kWords];
        if constexpr (kUp) {
            std::memcpy(held, from, sizeof(held));
            std::memcpy(to, held, sizeof(held));
            to += kWords;
            from += kWords;
        } else {
            to -= kWords;
            from -= kWords;
            std::memcpy(held, from, sizeof(held));
            std::memcpy(to, held, sizeof(held));
        }
    };
    if constexpr (!kUp) {
        to += count;
        from += count;
    }
    piece(std::integral_constant<uint32_t, 8>{});
    piece(std::integral_constant<uint32_t, 4>{});
    piece(std::integral_constant<uint32_t, 2>{});
    piece(std::integral_constant<uint32_t, 1>{});
}

// Exchanges records a..a+count-1 with records b..b+count-1 (a + count <= b) of both arrays, a
// register from each at a time, on pointers that step (with eight general registers the loop
// keeps its four addresses and its end). A count of at least W ends with the last W records of
// each side, loaded before the loop and stored after it: lanes the loop has exchanged already are
// stored again with the values they hold. Fewer than W go in pieces (swap_few_words).
template <class V>
void swap_blocks(uint32_t* keys, uint32_t* tags, uint32_t a, uint32_t b, uint32_t count) {
    constexpr uint32_t W = V::kLanes;
    static_assert(W <= 16, "fewer than W records are exchanged in pieces of up to 8 words");
    uint32_t* low_key = keys + a;
    uint32_t* low_tag = tags + a;
    uint32_t* high_key = keys + b;
    uint32_t* high_tag = tags + b;
    if (count < W) {
        swap_few_words(low_key, high_key, count);
        swap_few_words(low_tag, high_tag, count);
        return;
    }
    const uint32_t last = count - W;
    const typename V::Vec last_low_keys = V::loadu(low_key + last);
    const typename V::Vec last_low_tags = V::loadu(low_tag + last);
    const typename V::Vec last_high_keys = V::loadu(high_key + last);
    const typename V::Vec last_high_tags = V::loadu(high_tag + last);
    uint32_t* const whole_end = low_key + (count - count % W);
    for (; low_key != whole_end; low_key += W, low_tag += W, high_key += W, high_tag += W) {
        const typename V::Vec low_keys = V::loadu(low_key);
        const typename V::Vec low_tags = V::loadu(low_tag);
        V::storeu(low_key, V::loadu(high_key));
        V::storeu(low_tag, V::loadu(high_tag));
        V::storeu(high_key, low_keys);
        V::storeu(high_tag, low_tags);
    }
    V::storeu(keys + a + last, last_high_keys);
    V::storeu(tags + a + last, last_high_tags);
    V::storeu(keys + b + last, last_low_keys);
    V::storeu(tags + b + last, last_low_tags);
}

// Moves records from..from+count-1 of both arrays to to..to+count-1, the two ranges possibly
// overlapping: a register at a time, from the end that is read before it is overwritten. A count
// of at least W ends with the W records at the other end, loaded before the loop and stored after
// it (lanes the loop has moved already are stored again with the values they hold); fewer than W
// go in pieces (move_few_words).
template <class V>
void move_records(uint32_t* keys, uint32_t* tags, uint32_t from, uint32_t to, uint32_t count) {
    constexpr uint32_t W = V::kLanes;
    static_assert(W <= 16, "fewer than W records are moved in pieces of up to 8 words");
    const bool up = to < from;
    if (count < W) {
        if (up) {
            move_few_words<true>(keys + to, keys + from, count);
            move_few_words<true>(tags + to, tags + from, count);
        } else {
            move_few_words<false>(keys + to, keys + from, count);
            move_few_words<false>(tags + to, tags + from, count);
        }
        return;
    }
    const uint32_t last = up ? count - W : 0;  // the W records moved after the loop
    const typename V::Vec last_keys = V::loadu(keys + from + last);
    const typename V::Vec last_tags = V::loadu(tags + from + last);
    if (up) {
        const uint32_t* from_key = keys + from;
        const uint32_t* from_tag = tags + from;
        uint32_t* to_key = keys + to;
        uint32_t* to_tag = tags + to;
        uint32_t* const whole_end = to_key + (count - count % W);
        for (; to_key != whole_end; to_key += W, to_tag += W, from_key += W, from_tag += W) {
            V::storeu(to_key, V::loadu(from_key));
            V::storeu(to_tag, V::loadu(from_tag));
        }
    } else {
        const uint32_t* from_key = keys + from + count;
        const uint32_t* from_tag = tags + from + count;
        uint32_t* to_key = keys + to + count;
        uint32_t* to_tag = tags + to + count;
        uint32_t* const whole_end = to_key - (count - count % W);
        while (to_key != whole_end) {
            to_key -= W;
            to_tag -= W;
            from_key -= W;
            from_tag -= W;
            V::storeu(to_key, V::loadu(from_key));
            V::storeu(to_tag, V::loadu(from_tag));
        }
    }
    V::storeu(keys + to + last, last_keys);
    V::storeu(tags + to + last, last_tags);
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
    static_assert(kHeldRecords <= 16, "held records are copied in pieces of up to 8 words");
    copy_few_words(held_keys, keys + held_from, held);
    copy_few_words(held_tags, tags + held_from, held);
    if (x_held) {
        move_records<V>(keys, tags, first + a, first, b);
    } else {
        move_records<V>(keys, tags, first, first + b, a);
    }
    copy_few_words(keys + held_to, held_keys, held);
    copy_few_words(tags + held_to, held_tags, held);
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
