// The straight insertion sort (sort.h), the reference every vector form's insertion sort is
// tested against.
#include <cstddef>

#include "sort.h"

void insert_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t key = keys[i];
        // Strictly less: a record never passes one with an equal key, which keeps the sort stable.
        // A record not below its neighbour stays where it is.
        if (!(key < keys[i - 1])) {
            continue;
        }
        // The records before i are in key order, so a key below keys[j - 2] is below keys[j - 1]
        // too: one compare lets two records move up, each by its own move. The loop's branch, the
        // one that depends on the keys, is then taken once per two records: taken once per record,
        // it ran at one of two speeds on one CPU, changing from process to process and within one
        // (docs/journal/2027-01-03-straight-loops-placed.md).
        // A pointer-sized position, as 32-bit positions made GCC recompute every address.
        const uint32_t tag = tags[i];
        size_t j = i;
        while (j > 1 && key < keys[j - 2]) {
            keys[j] = keys[j - 1];
            tags[j] = tags[j - 1];
            keys[j - 1] = keys[j - 2];
            tags[j - 1] = tags[j - 2];
            j -= 2;
        }
        if (j > 0 && key < keys[j - 1]) {
            keys[j] = keys[j - 1];
            tags[j] = tags[j - 1];
            --j;
        }
        keys[j] = key;
        tags[j] = tag;
    }
}
