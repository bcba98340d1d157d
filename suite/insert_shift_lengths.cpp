// The insertion sort's cost by the length of its insertions: each form on inputs where every
// insertion shifts exactly S records (S keys above all others first, then ascending keys below
// them), S = 0..64 and longer ones up to 4096, named insert_sort_FORM/shift_S/RECORDS. The counter
// ns_per_insertion is the time per record; a vector form against the straight one at each S shows
// where its vector path starts to pay, the figure each form's straight_shifts choice is measured
// by. The tag array lies as the suite's (SORTBENCH_TAG_OFFSET, in the JSON's context as
// tag_offset_bytes); at an offset unlike the keys', the lengths where the tags' own blocks start to
// pay (own_tag_blocks_from).
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sort.h"
#include "sort_forms.h"
#include "suite_data.h"

namespace {

// Every length up to kMostShift, then these longer ones.
constexpr uint32_t kMostShift = 64;
constexpr uint32_t kLongShifts[] = {80, 96, 128, 192, 256, 384, 512, 1024, 2048, 4096};

TestSet every_insertion_shifts(uint32_t shift, uint32_t n) {
    TestSet set{std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
    for (uint32_t i = 0; i < n; ++i) {
        set.keys[i] = i < shift ? 0x80000000u + i : i;  // records below 2^31
        set.tags[i] = i;
    }
    return set;
}

void time_shifts(benchmark::State& state, InsertSortFn sort, uint32_t shift) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet set = every_insertion_shifts(shift, n);
    const TestSet expected = stably_sorted(set);
    PlacedSet work(n, suite_tag_offset_bytes());
    for (auto _ : state) {
        state.PauseTiming();
        work.copy_from(set);
        state.ResumeTiming();
        sort(work.keys(), work.tags(), n);
        benchmark::DoNotOptimize(work.keys());
        benchmark::DoNotOptimize(work.tags());
        benchmark::ClobberMemory();
    }
    const TestSet result = work.records();
    if (result.keys != expected.keys || result.tags != expected.tags) {
        state.SkipWithError("the sorted result differs from std::stable_sort's");
    }
    state.counters["ns_per_insertion"] = benchmark::Counter(
        static_cast<double>(n) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("tag_offset_bytes", std::to_string(suite_tag_offset_bytes()));
    for (const SortForm& form : built_sort_forms()) {
        if (!cpu_runs(form)) {
            continue;
        }
        const InsertSortFn sort = form.insert_sort;
        std::vector<uint32_t> shifts;
        for (uint32_t shift = 0; shift <= kMostShift; ++shift) {
            shifts.push_back(shift);
        }
        shifts.insert(shifts.end(), std::begin(kLongShifts), std::end(kLongShifts));
        for (const uint32_t shift : shifts) {
            benchmark::RegisterBenchmark(
                (std::string("insert_sort_") + form.name + "/shift_" + std::to_string(shift))
                    .c_str(),
                [sort, shift](benchmark::State& state) { time_shifts(state, sort, shift); })
                ->Arg(10000)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
