// Micro-benchmarks of the two sorts, fast and straight forms and each built vector form the CPU
// runs, against std::stable_sort and std::sort of (key, tag) records, on the generated test data.
//
// Counters: records_per_second (records sorted per second of one sort) and, for the replace sort,
// move_compares_per_second (the key comparisons of its displacement moves, counted once on the
// straight form, per second).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "sort.h"
#include "sort_variants.h"

namespace {

const std::vector<int64_t> kCounts = {10000, 20000, 50000, 100000};

using WholeSort = std::function<void(uint32_t* keys, uint32_t* tags, uint32_t n)>;

void run_replace_sort(uint32_t* keys, uint32_t* tags, uint32_t n) {
    replace_sort(keys, tags, 0, n - 1);
}

void run_replace_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t n) {
    replace_sort_straight(keys, tags, 0, n - 1);
}

// Times `sort` on fresh copies of the test set; the copy is outside the timed region.
void time_kernel(benchmark::State& state, const WholeSort& sort, bool count_move_compares) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = test_set(n);
    TestSet work = set;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(set.keys.begin(), set.keys.end(), work.keys.begin());
        std::copy(set.tags.begin(), set.tags.end(), work.tags.begin());
        state.ResumeTiming();
        sort(work.keys.data(), work.tags.data(), n);
        benchmark::DoNotOptimize(work.keys.data());
        benchmark::DoNotOptimize(work.tags.data());
        benchmark::ClobberMemory();
    }
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    if (count_move_compares) {
        state.counters["move_compares_per_second"] =
            benchmark::Counter(static_cast<double>(replace_move_compares(set)),
                               benchmark::Counter::kIsIterationInvariantRate);
    }
}

struct Record {
    uint32_t key;
    uint32_t tag;
};

template <bool kStable>
void time_std_sort(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = test_set(n);
    std::vector<Record> records(n);
    std::vector<Record> work(n);
    for (uint32_t i = 0; i < n; ++i) {
        records[i] = {set.keys[i], set.tags[i]};
    }
    auto by_key = [](const Record& a, const Record& b) { return a.key < b.key; };
    for (auto _ : state) {
        state.PauseTiming();
        work = records;
        state.ResumeTiming();
        if (kStable) {
            std::stable_sort(work.begin(), work.end(), by_key);
        } else {
            std::sort(work.begin(), work.end(), by_key);
        }
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

void add(const std::string& name, WholeSort sort, bool count_move_compares) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [sort, count_move_compares](benchmark::State& state) {
                                     time_kernel(state, sort, count_move_compares);
                                 })
        ->ArgsProduct({kCounts})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void register_all() {
    add("insert_sort", insert_sort, false);
    add("insert_sort_straight", insert_sort_straight, false);
    add("replace_sort", run_replace_sort, true);
    add("replace_sort_straight", run_replace_sort_straight, true);
    for (const SortVariant& variant : built_sort_variants()) {
        if (variant.isa == InstructionSet::kStraight || !cpu_runs(variant)) {
            continue;
        }
        add(std::string("insert_sort_") + variant.name, variant.insert_sort, false);
        const RangeSortFn range_sort = variant.replace_sort;
        add(
            std::string("replace_sort_") + variant.name,
            [range_sort](uint32_t* keys, uint32_t* tags, uint32_t n) {
                range_sort(keys, tags, 0, n - 1);
            },
            true);
    }
    for (auto* b : {benchmark::RegisterBenchmark("std_stable_sort", time_std_sort<true>),
                    benchmark::RegisterBenchmark("std_sort", time_std_sort<false>)}) {
        b->ArgsProduct({kCounts})->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
