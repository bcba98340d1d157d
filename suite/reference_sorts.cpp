/*
 * Packs key and tag arrays into single 64-bit numbers, sorts those in place and splits them again;
 * plain integer comparison orders them by key, then by tag, so no sort needs a comparator.
 */
#include "reference_sorts.h"

#include <algorithm>

#if SORTBENCH_HAVE_VQSORT
#include <hwy/contrib/sort/vqsort.h>
#endif

void pack_records(const uint32_t* keys, const uint32_t* tags, uint64_t* packed, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        // The key is widened first, since shifting a 32-bit value by 32 is undefined: key 2 with
        // tag 5 gives 0x200000005.
        packed[i] = uint64_t{keys[i]} << 32 | tags[i];
    }
}

void unpack_records(const uint64_t* packed, uint32_t* keys, uint32_t* tags, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        keys[i] = static_cast<uint32_t>(packed[i] >> 32);
        tags[i] = static_cast<uint32_t>(packed[i]);
    }
}

void std_stable_sort_packed(uint64_t* packed, uint32_t n) {
    std::stable_sort(packed, packed + n);
}

void std_sort_packed(uint64_t* packed, uint32_t n) {
    std::sort(packed, packed + n);
}

#if SORTBENCH_HAVE_VQSORT
bool vqsort_built() {
    return true;
}

void vqsort_packed(uint64_t* packed, uint32_t n) {
    // The sorter holds its buffers between calls: made once, as a user of the library would.
    static const hwy::Sorter sorter;
    sorter(packed, n, hwy::SortAscending());
}
#else
bool vqsort_built() {
    return false;
}

// Without the library the records are left in the order they came.
void vqsort_packed(uint64_t*, uint32_t) {}
#endif
