// Inputs shared by the benchmark programs: the benchmark's own generated test data, and key
// comparison counts of the straight forms.
#pragma once

#include <cstdint>
#include <vector>

struct TestSet {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;
};

// Makes `work` (of the same size) a fresh copy of `set`.
void copy_set(const TestSet& set, TestSet& work);

// The generated test data of n records (fill_test_data), made once per n and process, so that every
// sort timed at n sorts the same records.
const TestSet& test_set(uint32_t n);

// Key comparisons the displacement moves make while the replace sort sorts the set: the scans of
// the stretches for the chain key, the replace sort's dominant cost (about n * n / 8 on the
// generated data).
uint64_t replace_move_compares(const TestSet& set);

// Key comparisons the insertion sort makes on the set: one per shift plus one for each record
// whose shift is stopped by a smaller or equal key.
uint64_t insert_compares(const TestSet& set);
