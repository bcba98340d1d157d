// The benchmark run: ten data counts, three timed runs of each sort per count on fresh copies of
// one test set, every result checked, the results table after each count, the early stop and the
// final verdict.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Exit statuses of the run. When several apply, the lower-numbered failure below wins, in this
// order: kOutOfMemory (the run was cut short), then kCheckFailed, then kWriteFailed.
enum ExitStatus : int {
    kAllChecksPassed = 0,  // every sorted result passed its check and all output was written
    kCheckFailed = 1,      // at least one sorted result failed its check; the run still went on
    kOutOfMemory = 2,      // an array could not be allocated; the run stopped at that data count
    kWriteFailed = 3,      // standard output could not be written (e.g. a full device)
};

// Everything the run reaches outside itself, so that a test can script the counter, fail a sort
// on purpose, capture the output and see every step a run takes, the copy and the check included.
// main() passes the real ones (platform_environment()).
struct BenchEnvironment {
    bool (*query_frequency)(int64_t* counts_per_second);
    bool (*query_counter)(int64_t* count);
    void (*message_box)(const char* text, const char* caption);
    // Writes one of the fixed code page 932 texts; it must write to `out`, in order with the
    // numbers.
    void (*print_text)(const char* text);
    std::FILE* out;  // run times and the results table (ASCII), checked for write errors at the end
    std::FILE* err;  // reports of an allocation or write failure
    void* (*allocate)(std::size_t bytes);
    void (*release)(void* block);
    void (*insert)(uint32_t* keys, uint32_t* tags, uint32_t n);
    void (*replace)(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi);
    // Makes the work pair a fresh copy of the source pair before each run (copy_records).
    void (*copy)(const uint32_t* source_keys, const uint32_t* source_tags, uint32_t* work_keys,
                 uint32_t* work_tags, uint32_t n);
    // Judges each sorted result: exactly 1 means a bad one (check_order).
    int (*check)(const uint32_t* keys, const uint32_t* tags, uint32_t n);
};

// The environment of a real run: the platform layer, standard output and error, the heap and the
// two sorts of the sorting kernels.
BenchEnvironment platform_environment();

// Runs the whole benchmark and returns its ExitStatus. Writes the results table's globals.
int run_benchmark(const BenchEnvironment& env);

// Copies records 0 .. n-1 of the source pair into the work pair, in ascending order.
void copy_records(const uint32_t* source_keys, const uint32_t* source_tags, uint32_t* work_keys,
                  uint32_t* work_tags, uint32_t n);

// Milliseconds between two counter readings: (end - start) as a wrapping 64-bit difference,
// divided by the frequency and multiplied by 1000 in extended precision, rounded once to double.
double run_time_ms(int64_t start, int64_t end, int64_t frequency);

// total + t formed in extended precision and rounded to double.
double add_time(double total_ms, double t_ms);

enum class Standing { kGoOn, kInsertFaster, kReplaceFaster };

// The early-stop test on the totals of the data count just finished: a stop needs the slower
// sort's total to exceed the other's by strictly more than 15000 ms.
Standing early_stop_test(double replace_total, double insert_total);

// The final verdict on the last data count's totals; equal totals favour the replace sort.
Standing final_verdict(double replace_total, double insert_total);
