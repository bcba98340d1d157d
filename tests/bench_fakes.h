// Test doubles for whole benchmark runs: a scripted counter, captured output and error streams,
// recorded message boxes, a heap that can fail on purpose, and fast sorts that are right or wrong
// on purpose. One run at a time: the doubles keep their state in globals, as the run reaches them
// through plain function pointers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "records.h"

namespace fakes {

// Ticks each run lasts, by data count row (0..9), sort and run (0..2).
using RunTicks = int64_t (*)(uint32_t row, bool replace, uint32_t run);

struct Box {
    std::string text;
    std::string caption;
    std::string output_before;  // everything printed when the box was shown
};

inline int64_t frequency = 1000;
inline RunTicks run_ticks = nullptr;
inline uint64_t counter_reads = 0;
inline int64_t counter_now = 0;
inline std::FILE* out = nullptr;
inline std::vector<Box> boxes;
inline uint32_t allocations = 0;
inline uint32_t fail_allocation_number = 0;  // 1-based; 0 never fails
inline std::set<void*> live_blocks;
inline uint32_t bad_releases = 0;

// Everything written to the stream so far; the position is left at the end.
inline std::string contents_of(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        text.append(buffer, got);
    }
    std::fseek(stream, 0, SEEK_END);
    return text;
}

inline bool query_frequency(int64_t* counts_per_second) {
    *counts_per_second = frequency;
    return true;
}

// Even reads start a run, odd reads end it; runs come in the order row by row, three insert runs
// then three replace runs. Between runs the counter moves on by an arbitrary gap.
inline bool query_counter(int64_t* count) {
    const uint64_t run = counter_reads / 2;
    if (counter_reads % 2 == 0) {
        counter_now += 777;
    } else {
        counter_now +=
            run_ticks(static_cast<uint32_t>(run / 6), run % 6 >= 3, static_cast<uint32_t>(run % 3));
    }
    ++counter_reads;
    *count = counter_now;
    return true;
}

inline void message_box(const char* text, const char* caption) {
    boxes.push_back(Box{text, caption, contents_of(out)});
}

inline void print_text(const char* text) {
    std::fputs(text, out);
}

inline void* allocate(std::size_t bytes) {
    if (++allocations == fail_allocation_number) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    live_blocks.insert(block);
    return block;
}

inline void release(void* block) {
    if (block == nullptr) {
        return;
    }
    if (live_blocks.erase(block) != 1) {
        ++bad_releases;
    }
    std::free(block);
}

// The right result at once: the tests' stable reference sort, in place on raw arrays.
inline void stable_sort_records(uint32_t* keys, uint32_t* tags, uint32_t n) {
    const Records sorted = stable_reference(Records{{keys, keys + n}, {tags, tags + n}});
    std::copy(sorted.keys.begin(), sorted.keys.end(), keys);
    std::copy(sorted.tags.begin(), sorted.tags.end(), tags);
}

inline void stable_sort_range(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    if (lo < hi) {
        stable_sort_records(keys + lo, tags + lo, hi - lo + 1);
    }
}

// Leave the (random) test data as it is, so that the check fails.
inline void leave_unsorted(uint32_t*, uint32_t*, uint32_t) {}
inline void leave_range_unsorted(uint32_t*, uint32_t*, uint32_t, uint32_t) {}

// Resets every double and returns an environment of them, writing to `output` and `errors`, with
// the fast correct sorts.
inline BenchEnvironment fresh_environment(std::FILE* output, std::FILE* errors, RunTicks ticks,
                                          int64_t counts_per_second) {
    frequency = counts_per_second;
    run_ticks = ticks;
    counter_reads = 0;
    counter_now = -5000;  // crosses zero, as a raw counter may
    out = output;
    boxes.clear();
    allocations = 0;
    fail_allocation_number = 0;
    live_blocks.clear();
    bad_releases = 0;
    BenchEnvironment env{};
    env.query_frequency = query_frequency;
    env.query_counter = query_counter;
    env.message_box = message_box;
    env.print_text = print_text;
    env.out = output;
    env.err = errors;
    env.allocate = allocate;
    env.release = release;
    env.insert = stable_sort_records;
    env.replace = stable_sort_range;
    return env;
}

}  // namespace fakes
