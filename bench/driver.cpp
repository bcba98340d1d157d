#include "driver.h"

#include <atomic>

#include "extended_arithmetic.h"
#include "results_table.h"
#include "sort.h"
#include "texts.h"

namespace {

constexpr uint32_t kRunsPerTrial = 3;
constexpr int64_t kStopThresholdMs = 15000;
constexpr int64_t kMillisecondsPerSecond = 1000;

// The four arrays of one data count, in their order of allocation and release.
struct Arrays {
    uint32_t* work_keys;
    uint32_t* work_tags;
    uint32_t* source_keys;
    uint32_t* source_tags;
};

void release_arrays(const BenchEnvironment& env, const Arrays& a) {
    env.release(a.work_keys);
    env.release(a.work_tags);
    env.release(a.source_keys);
    env.release(a.source_tags);
}

// Allocates the four arrays of n words in order. On failure reports it on env.err, releases what
// was obtained and returns false.
bool allocate_arrays(const BenchEnvironment& env, uint32_t n, Arrays& a) {
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(uint32_t);
    a = Arrays{nullptr, nullptr, nullptr, nullptr};
    uint32_t** slots[] = {&a.work_keys, &a.work_tags, &a.source_keys, &a.source_tags};
    for (uint32_t** slot : slots) {
        *slot = static_cast<uint32_t*>(env.allocate(bytes));
        if (*slot == nullptr) {
            std::fprintf(env.err,
                         "sortbench: out of memory: cannot allocate %lu bytes for %lu records\n",
                         static_cast<unsigned long>(bytes), static_cast<unsigned long>(n));
            release_arrays(env, a);
            return false;
        }
    }
    return true;
}

// Times one call of sort_call. The signal fences keep the compiler from moving memory accesses (the
// copy before, the check after) across the counter reads into the timed interval; they emit no
// instruction, unlike a hardware fence, which would itself take time. The counter reads and the
// sort are calls the compiler cannot see through in any case; the fences make the intent explicit
// and also hold when those calls get inlined (link-time optimisation).
template <typename SortCall>
double timed_run(const BenchEnvironment& env, SortCall sort_call) {
    int64_t frequency = 0;
    int64_t start = 0;
    int64_t end = 0;
    env.query_frequency(&frequency);
    env.query_counter(&start);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    sort_call();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    env.query_counter(&end);
    return run_time_ms(start, end, frequency);
}

// Three runs of one sort on fresh copies of the source pair: each time printed, each result
// checked (a failure shown in the box with failure_text) and each time added into total_ms, a
// failed run's included. Returns true when any result failed its check.
template <typename SortCall>
bool run_trial(const BenchEnvironment& env, const Arrays& a, uint32_t n, SortCall sort_call,
               const char* failure_text, double& total_ms) {
    bool failed = false;
    for (uint32_t run = 0; run < kRunsPerTrial; ++run) {
        env.copy(a.source_keys, a.source_tags, a.work_keys, a.work_tags, n);
        const double t = timed_run(env, sort_call);
        std::fprintf(env.out, kTimeFormat, t);
        if (env.check(a.work_keys, a.work_tags, n) == 1) {
            failed = true;
            env.message_box(failure_text, kBoxCaption);
        }
        total_ms = add_time(total_ms, t);
    }
    return failed;
}

// Flushes the output and turns a write error into kWriteFailed, unless a weightier status stands.
int finish(const BenchEnvironment& env, int status) {
    const bool flush_failed = std::fflush(env.out) != 0;
    if (flush_failed || std::ferror(env.out) != 0) {
        std::fputs("sortbench: standard output could not be written; the results are incomplete\n",
                   env.err);
        if (status == kAllChecksPassed) {
            status = kWriteFailed;
        }
    }
    return status;
}

}  // namespace

void copy_records(const uint32_t* source_keys, const uint32_t* source_tags, uint32_t* work_keys,
                  uint32_t* work_tags, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) {
        work_keys[j] = source_keys[j];
        work_tags[j] = source_tags[j];
    }
}

double run_time_ms(int64_t start, int64_t end, int64_t frequency) {
    // Unsigned subtraction wraps instead of overflowing; the conversion back is two's complement.
    const auto ticks =
        static_cast<int64_t>(static_cast<uint64_t>(end) - static_cast<uint64_t>(start));
    // A frequency of 0 is divided by like any other: the time becomes an infinity or a NaN.
    const Extended seconds =
        extended_divide(extended_from_int64(ticks), extended_from_int64(frequency));
    return extended_to_double(
        extended_multiply(seconds, extended_from_int64(kMillisecondsPerSecond)));
}

double add_time(double total_ms, double t_ms) {
    return extended_to_double(
        extended_add(extended_from_double(t_ms), extended_from_double(total_ms)));
}

Standing early_stop_test(double replace_total, double insert_total) {
    const Extended r = extended_from_double(replace_total);
    const Extended i = extended_from_double(insert_total);
    const Extended threshold = extended_from_int64(kStopThresholdMs);
    if (extended_greater(r, i) && extended_greater(extended_subtract(r, i), threshold)) {
        return Standing::kInsertFaster;
    }
    if (extended_greater(i, r) && extended_greater(extended_subtract(i, r), threshold)) {
        return Standing::kReplaceFaster;
    }
    return Standing::kGoOn;
}

Standing final_verdict(double replace_total, double insert_total) {
    return replace_total > insert_total ? Standing::kInsertFaster : Standing::kReplaceFaster;
}

int run_benchmark(const BenchEnvironment& env) {
    for (uint32_t k = 0; k < kTableRows; ++k) {
        data_counts[k] = (k + 1) * 10000;
    }
    rows_done = 0;
    bool check_failed = false;

    for (uint32_t i = 0; i < kTableRows; ++i) {
        const uint32_t n = data_counts[i];
        Arrays a;
        if (!allocate_arrays(env, n, a)) {
            return finish(env, kOutOfMemory);
        }
        env.print_text(kInsertHeading);
        insert_total_ms[i] = 0.0;
        replace_total_ms[i] = 0.0;
        fill_test_data(a.source_keys, a.source_tags, n);

        check_failed |= run_trial(
            env, a, n, [&] { env.insert(a.work_keys, a.work_tags, n); }, kInsertFailed,
            insert_total_ms[i]);
        env.print_text(kEndOfTimes);
        env.print_text(kReplaceHeading);
        check_failed |= run_trial(
            env, a, n, [&] { env.replace(a.work_keys, a.work_tags, 0, n - 1); }, kReplaceFailed,
            replace_total_ms[i]);
        env.print_text(kEndOfTimes);

        release_arrays(env, a);
        ++rows_done;
        print_results(env.out);

        const Standing standing = early_stop_test(replace_total_ms[i], insert_total_ms[i]);
        if (standing != Standing::kGoOn) {
            env.print_text(kBigDifference);
            env.print_text(standing == Standing::kInsertFaster ? kInsertFaster : kReplaceFaster);
            return finish(env, check_failed ? kCheckFailed : kAllChecksPassed);
        }
    }

    const Standing verdict =
        final_verdict(replace_total_ms[kTableRows - 1], insert_total_ms[kTableRows - 1]);
    env.print_text(verdict == Standing::kInsertFaster ? kInsertFaster : kReplaceFaster);
    return finish(env, check_failed ? kCheckFailed : kAllChecksPassed);
}
