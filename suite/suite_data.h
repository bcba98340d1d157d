// Inputs shared by the benchmark programs: the seeded input patterns (input_patterns.h) and the
// kept found inputs (found_inputs.h) as test sets, and key comparison counts of the straight forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "found_inputs.h"
#include "input_patterns.h"

struct TestSet {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;
};

// Makes `work` (of the same size) a fresh copy of `set`.
void copy_set(const TestSet& set, TestSet& work);

// The arrays a sort is timed on, placed on purpose rather than where the heap puts them: the key
// array at the start of a 64-byte cache line, the tag array `tag_offset_bytes` (a multiple of 4
// below 64) past the start of one. The heaps differ here (glibc's large blocks lie alike, Wine's
// 24 or 48 bytes apart), and a form's speed must not.
class PlacedSet {
public:
    PlacedSet(uint32_t n, uint32_t tag_offset_bytes);
    uint32_t* keys() { return keys_; }
    uint32_t* tags() { return tags_; }
    uint32_t size() const { return n_; }
    // A fresh copy of `set` (of this size) in the placed arrays.
    void copy_from(const TestSet& set);
    // The placed arrays' records.
    TestSet records() const;

private:
    uint32_t n_;
    std::vector<uint32_t> key_storage_;
    std::vector<uint32_t> tag_storage_;
    uint32_t* keys_;
    uint32_t* tags_;
};

// The suite's tag array placement: SORTBENCH_TAG_OFFSET, bytes past a cache line's start (a
// multiple of 4 below 64), or 0, the key array's own, where it is not set. A value that is not one
// of these stops the program (status 2), before anything is timed.
uint32_t suite_tag_offset_bytes();

// The seed of every set of this process: SORTBENCH_SEED, or the default seed where it is not set
// (pattern_seed_from_environment), read once.
uint64_t suite_seed();

// The pattern's n records made from suite_seed(), once per pattern, n and process, so that every
// sort timed on them sorts the same records, in this process and in any other with the same seed.
const TestSet& test_set(InputPattern pattern, uint32_t n);

// The set stably sorted by key with std::stable_sort: the result every sort must leave. Made once
// per pattern, n and process.
const TestSet& sorted_set(InputPattern pattern, uint32_t n);

// The set stably sorted by key with std::stable_sort.
TestSet stably_sorted(const TestSet& set);

// The thread's CPU time in ms. Sorts and floors are compared on it: on a shared machine the wall
// clock also counts the time the thread waits for a core, which falls on one side of a pair or the
// other at random.
double thread_cpu_ms();

// The median of the values; 0 for none.
double median(std::vector<double> values);

// A found input's records (found_inputs.h), made from its line alone (SORTBENCH_SEED does not
// change them).
TestSet found_input_set(const FoundInput& input);

// The kept found input `index` of kept_found_inputs() as a set, and stably sorted; each made once
// per process.
const TestSet& found_test_set(size_t index);
const TestSet& found_sorted_set(size_t index);

// Key comparisons the displacement moves make while the replace sort sorts the set: the scans of
// the stretches for the chain key, the replace sort's dominant cost (about n * n / 8 on the
// program's data).
uint64_t replace_move_compares(const TestSet& set);

// Key comparisons the insertion sort makes on the set: one per shift plus one for each record
// whose shift is stopped by a smaller or equal key.
uint64_t insert_compares(const TestSet& set);

// The instruction-set features that the C library itself treats as usable, which pick the memmove
// the insertion sort's floor runs: "AVX512F=1 AVX512VL=1 AVX2=1 ..." ("unknown" off glibc x86).
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,... takes some away to time the floor as a CPU of a
// lower level would run it.
std::string c_library_copy_features();

// Whether the C library's copies use no vector wider than the form's ("sse2", "avx2", "avx512";
// any other form passes): for sse2 neither AVX, AVX2 nor AVX-512 may be in use, for avx2 no
// AVX-512. Where it is not so, `in_use` names the features that are. Where the C library does not
// say, the answer is true.
bool c_library_copies_within(const std::string& form, std::string& in_use);
