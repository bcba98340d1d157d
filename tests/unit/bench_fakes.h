// Test doubles for whole benchmark runs: a scripted counter, captured output and error streams,
// recorded message boxes, a heap that can fail on purpose, and fast sorts that are right or wrong
// on purpose. Every call the run makes through its environment is logged as a step, with the
// output written so far, and every sort call notes whether it started from a fresh copy of the
// generated data. One run at a time: the doubles keep their state in globals, as the run reaches
// them through plain function pointers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "driver.h"
#include "records.h"
#include "sort.h"

namespace fakes {

// Ticks each run lasts, by data count row (0..9), sort and run (0..2).
using RunTicks = int64_t (*)(uint32_t row, bool replace, uint32_t run);

// A call the run made through its environment.
enum class Step {
    kFrequency,
    kCounter,
    kCopy,
    kInsert,
    kReplace,
    kCheck,
    kBox,
    kPrintText,
    kAllocate,
    kRelease
};

struct StepSeen {
    Step step;
    long out_bytes;  // bytes written to the output stream before the step
    long err_bytes;  // and to the error stream
};

struct Box {
    std::string text;
    std::string caption;
    std::string output_before;  // everything printed when the box was shown
    std::size_t step;           // its index in `steps`
};

// How a stand-in sort spoils one record of its otherwise right result.
enum class Spoil {
    kNone,
    kKeyOrder,  // the record's key above its right neighbour's (the last record: below its left's)
    kTagOrder,  // the record's key equal to its neighbour's, with the tags in the wrong order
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
inline std::FILE* err = nullptr;
inline std::vector<StepSeen> steps;
inline std::vector<uint32_t*> blocks;  // every block handed out, in order: four per data count
inline std::vector<uint32_t> block_words;
// Per sort call, in order: "" when it started from a fresh copy of the data count's generated
// data, otherwise what was wrong.
inline std::vector<std::string> sort_inputs;
inline std::vector<uint32_t> first_run_keys;  // the keys the data count's first run started from
inline uint32_t first_run_allocations = 0;    // `allocations` when those were taken
// The sort call (0-based, over the whole run; or every call) whose result gets one record spoilt,
// which record, and how; and the pairs (i, i + 1) out of order in the last spoilt result, by i.
inline constexpr uint32_t kEveryCall = UINT32_MAX;
inline uint32_t spoil_call = 0;
inline uint32_t spoil_record = 0;  // 0-based; clipped to the last record
inline Spoil spoil = Spoil::kNone;
inline std::vector<uint32_t> spoilt_pairs;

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

inline void record(Step step) {
    steps.push_back(StepSeen{step, std::ftell(out), err != nullptr ? std::ftell(err) : 0});
}

inline bool query_frequency(int64_t* counts_per_second) {
    record(Step::kFrequency);
    *counts_per_second = frequency;
    return true;
}

// Even reads start a run, odd reads end it; runs come in the order row by row, three insert runs
// then three replace runs. Between runs the counter moves on by an arbitrary gap.
inline bool query_counter(int64_t* count) {
    record(Step::kCounter);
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
    record(Step::kBox);
    boxes.push_back(Box{text, caption, contents_of(out), steps.size() - 1});
}

inline void print_text(const char* text) {
    record(Step::kPrintText);
    std::fputs(text, out);
}

// Hands out blocks filled with 0xA5 bytes, so that a run which sorts or copies memory it never
// wrote sees keys no generated data has.
inline void* allocate(std::size_t bytes) {
    record(Step::kAllocate);
    if (++allocations == fail_allocation_number) {
        return nullptr;
    }
    void* block = std::malloc(bytes);
    std::memset(block, 0xA5, bytes);
    live_blocks.insert(block);
    blocks.push_back(static_cast<uint32_t*>(block));
    block_words.push_back(static_cast<uint32_t>(bytes / sizeof(uint32_t)));
    return block;
}

inline void release(void* block) {
    record(Step::kRelease);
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

// Stable counting sort by key when every key is at most 32767, as in generated data (fast enough
// for many whole runs); the reference sort otherwise.
inline void fast_stable_sort(uint32_t* keys, uint32_t* tags, uint32_t n) {
    constexpr uint32_t kKeys = 32768;
    if (std::any_of(keys, keys + n, [](uint32_t key) { return key >= kKeys; })) {
        stable_sort_records(keys, tags, n);
        return;
    }
    std::vector<uint32_t> start(kKeys + 1, 0);
    for (uint32_t i = 0; i < n; ++i) {
        ++start[keys[i] + 1];
    }
    for (uint32_t k = 1; k <= kKeys; ++k) {
        start[k] += start[k - 1];
    }
    std::vector<uint32_t> sorted_keys(n);
    std::vector<uint32_t> sorted_tags(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t to = start[keys[i]]++;
        sorted_keys[to] = keys[i];
        sorted_tags[to] = tags[i];
    }
    std::copy(sorted_keys.begin(), sorted_keys.end(), keys);
    std::copy(sorted_tags.begin(), sorted_tags.end(), tags);
}

// What is wrong with the pair a sort call starts from, or "" when it is a fresh copy of the
// current data count's generated data: the work pair (the count's first two blocks), all n
// records, tags 0 .. n-1 in order, and keys drawn from 1 .. 32767 that equal the source keys (the
// count's third block) and those the count's first run started from. The source tags (fourth
// block) must still be 0 .. n-1 too.
inline std::string judge_sort_input(const uint32_t* keys, const uint32_t* tags, uint32_t lo,
                                    uint32_t count) {
    if (blocks.size() < 4 || blocks.size() % 4 != 0) {
        return "sorted before all four arrays were allocated";
    }
    const std::size_t base = blocks.size() - 4;
    const uint32_t n = block_words[base];
    const uint32_t* source_keys = blocks[base + 2];
    const uint32_t* source_tags = blocks[base + 3];
    if (keys != blocks[base] || tags != blocks[base + 1] || lo != 0 || count != n) {
        return "not the whole work pair";
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (tags[i] != i || source_tags[i] != i) {
            return "tags not 0 .. n-1 in order at " + std::to_string(i);
        }
        if (keys[i] < 1 || keys[i] > 32767 || keys[i] != source_keys[i]) {
            return "keys not the generated ones at " + std::to_string(i);
        }
    }
    if (first_run_allocations != allocations) {
        first_run_keys.assign(keys, keys + n);
        first_run_allocations = allocations;
    } else if (!std::equal(keys, keys + n, first_run_keys.begin(), first_run_keys.end())) {
        return "keys differ from those of the first run of this data count";
    }
    return "";
}

// Makes record r of a right result of n >= 2 records wrong, and only the one pair it forms with
// its neighbour (right, or left for the last record).
inline void spoil_record_of(uint32_t* keys, uint32_t* tags, uint32_t n, uint32_t r, Spoil how) {
    r = std::min(r, n - 1);
    const uint32_t neighbour = r + 1 < n ? r + 1 : r - 1;
    if (how == Spoil::kKeyOrder) {
        keys[r] = r + 1 < n ? keys[neighbour] + 1 : keys[neighbour] - 1;
    } else {
        keys[r] = keys[neighbour];
        // Tags run upwards within equal keys; r's must now be above its right neighbour's, or
        // below its left neighbour's (0 there leaves them equal, which is wrong as well).
        tags[r] = r + 1 < n ? tags[neighbour] + 1 : (tags[neighbour] > 0 ? tags[neighbour] - 1 : 0);
    }
}

// The sorts of every test run: note the input, sort it right, and spoil the chosen call's result.
inline void sort_call(Step step, uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t count) {
    record(step);
    const auto call = static_cast<uint32_t>(sort_inputs.size());
    sort_inputs.push_back(judge_sort_input(keys, tags, lo, count));
    fast_stable_sort(keys + lo, tags + lo, count);
    if (spoil != Spoil::kNone && (call == spoil_call || spoil_call == kEveryCall)) {
        spoil_record_of(keys + lo, tags + lo, count, spoil_record, spoil);
        spoilt_pairs.clear();
        for (uint32_t i = lo; i + 1 < lo + count; ++i) {
            if (keys[i] > keys[i + 1] || (keys[i] == keys[i + 1] && tags[i] >= tags[i + 1])) {
                spoilt_pairs.push_back(i - lo);
            }
        }
    }
}

inline void insert_stand_in(uint32_t* keys, uint32_t* tags, uint32_t n) {
    sort_call(Step::kInsert, keys, tags, 0, n);
}

inline void replace_stand_in(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    sort_call(Step::kReplace, keys, tags, lo, lo <= hi ? hi - lo + 1 : 0);
}

inline void copy(const uint32_t* source_keys, const uint32_t* source_tags, uint32_t* work_keys,
                 uint32_t* work_tags, uint32_t n) {
    record(Step::kCopy);
    copy_records(source_keys, source_tags, work_keys, work_tags, n);
}

inline int check(const uint32_t* keys, const uint32_t* tags, uint32_t n) {
    record(Step::kCheck);
    return check_order(keys, tags, n);
}

// Leave the (random) test data as it is, so that the check fails.
inline void leave_unsorted(uint32_t*, uint32_t*, uint32_t) {}
inline void leave_range_unsorted(uint32_t*, uint32_t*, uint32_t, uint32_t) {}

// Resets every double and returns an environment of them, writing to `output` and `errors`, with
// the fast stand-in sorts (right unless `spoil` says otherwise).
inline BenchEnvironment fresh_environment(std::FILE* output, std::FILE* errors, RunTicks ticks,
                                          int64_t counts_per_second) {
    frequency = counts_per_second;
    run_ticks = ticks;
    counter_reads = 0;
    counter_now = -5000;  // crosses zero, as a raw counter may
    out = output;
    err = errors;
    steps.clear();
    blocks.clear();
    block_words.clear();
    sort_inputs.clear();
    first_run_keys.clear();
    first_run_allocations = 0;
    spoil = Spoil::kNone;
    spoilt_pairs.clear();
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
    env.insert = insert_stand_in;
    env.replace = replace_stand_in;
    env.copy = copy;
    env.check = check;
    return env;
}

}  // namespace fakes
