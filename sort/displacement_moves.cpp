// The straight displacement moves, replace_left_straight and replace_right_straight (sort.h): two
// plain loops, the reference every vector form's moves are tested against.
#include "sort.h"

void swap_cell(uint32_t& a, uint32_t& b) {
    const uint32_t held = a;
    a = b;
    b = held;
}

void replace_left_straight(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    const uint32_t carried_key = keys[last];
    const uint32_t carried_tag = tags[last];
    const uint32_t chain_key = keys[first];
    uint32_t hole = last;
    // Walks down to and including `first`, which always holds the chain key.
    for (uint32_t j = last; j-- > first;) {
        if (keys[j] == chain_key) {
            keys[hole] = keys[j];
            tags[hole] = tags[j];
            hole = j;
        }
    }
    keys[first] = carried_key;
    tags[first] = carried_tag;
}

void replace_right_straight(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    const uint32_t carried_key = keys[first];
    const uint32_t carried_tag = tags[first];
    const uint32_t chain_key = keys[last];
    uint32_t hole = first;
    // Walks up to and including `last`, which always holds the chain key.
    for (uint32_t j = first; j < last;) {
        ++j;
        if (keys[j] == chain_key) {
            keys[hole] = keys[j];
            tags[hole] = tags[j];
            hole = j;
        }
    }
    keys[last] = carried_key;
    tags[last] = carried_tag;
}
