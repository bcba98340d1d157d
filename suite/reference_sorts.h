// The reference lines the two sorts are judged beside: the standard library's sorts and, where it
// was found at build time, the vectorised quicksort of the Highway library (Debian's libhwy-dev),
// all on the records packed into 64-bit numbers key << 32 | tag. Where the tags rise with the
// records' places (tags 0..n-1, as every generated set has them), the packed numbers' ascending
// order is the records' stable order by key, so even an unstable sort of them gives the result
// both sorts must leave.
#pragma once

#include <cstdint>

// Packs record i into packed[i] = keys[i] << 32 | tags[i].
void pack_records(const uint32_t* keys, const uint32_t* tags, uint64_t* packed, uint32_t n);

// Unpacks packed[i] into keys[i] (its high half) and tags[i] (its low half).
void unpack_records(const uint64_t* packed, uint32_t* keys, uint32_t* tags, uint32_t n);

void std_stable_sort_packed(uint64_t* packed, uint32_t n);
void std_sort_packed(uint64_t* packed, uint32_t n);

// Whether this build has the Highway library's sort; vqsort_packed may be called only if so.
bool vqsort_built();
void vqsort_packed(uint64_t* packed, uint32_t n);
