// The straight insertion sort (sort.h), the reference every vector form's insertion sort is
// tested against.
#include "sort.h"

void insert_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t key = keys[i];
        const uint32_t tag = tags[i];
        uint32_t j = i;
        // Strictly less: a record never passes one with an equal key, which keeps the sort stable.
        while (j > 0 && key < keys[j - 1]) {
            keys[j] = keys[j - 1];
            tags[j] = tags[j - 1];
            --j;
        }
        keys[j] = key;
        tags[j] = tag;
    }
}
