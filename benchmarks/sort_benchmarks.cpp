// Micro-benchmarks of the two sorts, fast and straight forms and each built vector form the CPU
// runs, against std::stable_sort and std::sort of (key, tag) records, on the generated test data.
//
// Counters: records_per_second (records sorted per second of one sort) and, for the replace sort,
// move_compares_per_second (the key comparisons of its displacement moves, counted once on the
// straight form, per second).
//
// The floors (floor.h): insert_floor times the insertion sort's shifts of both arrays alone, as
// memmoves, and replace_floor the read-only vector scan of the stretches the replace sort's moves
// compare. Each insertion and replace sort benchmark also times its floor in every iteration,
// right before the sort (outside the sort's timing), and reports floor_ms (the floor's median time)
// and efficiency: the median over its iterations of floor time / sort time, both in thread CPU
// time; 1 when the sort takes no longer than the floor's work alone.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__)) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define SORTBENCH_GLIBC_X86_FEATURES 1
#endif

#include "bench_data.h"
#include "floor.h"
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.empty() ? 0.0 : v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// What the floors of the test set of n records replay, recorded once per n (untimed), and checked:
// replaying the shifts must give the insertion sort's result, and the stretches must hold as many
// keys as the straight moves compare.
struct FloorWork {
    std::vector<uint32_t> insert_positions;
    std::vector<MoveStretch> move_stretches;
    uint64_t move_compares;
};

const FloorWork& floor_work(uint32_t n) {
    static std::map<uint32_t, FloorWork> made;
    auto found = made.find(n);
    if (found != made.end()) {
        return found->second;
    }
    const TestSet& set = test_set(n);
    FloorWork work{insert_positions(set), replace_move_stretches(set), replace_move_compares(set)};

    TestSet sorted = set;
    TestSet replayed = set;
    insert_sort(sorted.keys.data(), sorted.tags.data(), n);
    replay_insert_shifts(replayed.keys.data(), replayed.tags.data(), work.insert_positions.data(),
                         n);
    uint64_t stretch_keys = 0;
    for (const MoveStretch& s : work.move_stretches) {
        stretch_keys += s.high - s.low + 1u;
    }
    if (sorted.keys != replayed.keys || sorted.tags != replayed.tags ||
        stretch_keys != work.move_compares) {
        std::fprintf(stderr, "the floor's recorded work at %u records does not match the sorts'\n",
                     n);
        std::exit(1);
    }
    return made.emplace(n, std::move(work)).first->second;
}

enum class Floor { kNone, kInsertShifts, kMoveScans };

// The floor and the sort are compared on the thread's CPU time: on a shared machine the wall clock
// also counts the time the thread waits for a core, which falls on one side of a pair or the
// other at random.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// The floor's work on `work`, a fresh copy of the set the work was recorded on; `scan` is the move
// scan of the scans' floor.
void run_floor(Floor floor, const MoveScan& scan, const FloorWork& recorded, TestSet& work) {
    if (floor == Floor::kInsertShifts) {
        replay_insert_shifts(work.keys.data(), work.tags.data(), recorded.insert_positions.data(),
                             static_cast<uint32_t>(work.keys.size()));
    } else {
        benchmark::DoNotOptimize(scan.scan(work.keys.data(), recorded.move_stretches.data(),
                                           recorded.move_stretches.size()));
    }
    benchmark::DoNotOptimize(work.keys.data());
    benchmark::DoNotOptimize(work.tags.data());
    benchmark::ClobberMemory();
}

// Runs the floor once on a fresh copy of the set in `work` and returns its time in ms.
double time_floor(Floor floor, const MoveScan& scan, const TestSet& set, const FloorWork& recorded,
                  TestSet& work) {
    copy_set(set, work);
    const double start = thread_cpu_ms();
    run_floor(floor, scan, recorded, work);
    return thread_cpu_ms() - start;
}

// Times `sort` on fresh copies of the test set; the copy is outside the timed region. With a
// floor, each iteration first times the floor (outside the sort's timing) and the counters give
// the sort's efficiency against it.
void time_kernel(benchmark::State& state, const WholeSort& sort, Floor floor,
                 const MoveScan& scan) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = test_set(n);
    const FloorWork* recorded = floor != Floor::kNone ? &floor_work(n) : nullptr;
    TestSet work = set;
    std::vector<double> floor_ms;
    std::vector<double> efficiency;
    for (auto _ : state) {
        state.PauseTiming();
        if (recorded != nullptr) {
            floor_ms.push_back(time_floor(floor, scan, set, *recorded, work));
        }
        copy_set(set, work);
        state.ResumeTiming();
        const double start = thread_cpu_ms();
        sort(work.keys.data(), work.tags.data(), n);
        benchmark::DoNotOptimize(work.keys.data());
        benchmark::DoNotOptimize(work.tags.data());
        benchmark::ClobberMemory();
        const double sort_ms = thread_cpu_ms() - start;
        if (recorded != nullptr) {
            efficiency.push_back(floor_ms.back() / sort_ms);
        }
    }
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    if (floor == Floor::kMoveScans) {
        state.counters["move_compares_per_second"] =
            benchmark::Counter(static_cast<double>(recorded->move_compares),
                               benchmark::Counter::kIsIterationInvariantRate);
    }
    if (recorded != nullptr) {
        state.counters["floor_ms"] = median(floor_ms);
        state.counters["efficiency"] = median(efficiency);
    }
    if (floor == Floor::kMoveScans) {
        state.SetLabel(std::string("floor scan ") + scan.instruction_set);
    }
}

// Times a floor alone, for its own line in the results.
void time_floor_alone(benchmark::State& state, Floor floor, const MoveScan& scan) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = test_set(n);
    const FloorWork& recorded = floor_work(n);
    TestSet work = set;
    for (auto _ : state) {
        state.PauseTiming();
        copy_set(set, work);
        state.ResumeTiming();
        run_floor(floor, scan, recorded, work);
    }
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    if (floor == Floor::kMoveScans) {
        state.counters["move_compares_per_second"] =
            benchmark::Counter(static_cast<double>(recorded.move_compares),
                               benchmark::Counter::kIsIterationInvariantRate);
        state.SetLabel(scan.instruction_set);
    }
}

// The fastest form's displacement moves alone, called on the recorded stretches of a fresh copy of
// the set, without the partitions around them: between replace_floor and replace_sort, it shows
// how much of a sort's time above its floor goes to the moves' own work (finding the chain
// positions, writing the chain records) and how much to the rest of the sort. The keys the moves
// meet are the input's, not those the sort would meet, so their chains differ, but their stretches
// and comparisons are the same.
void time_moves_alone(benchmark::State& state) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = test_set(n);
    const FloorWork& recorded = floor_work(n);
    const SortVariant& fastest = fastest_sort_variant();
    TestSet work = set;
    for (auto _ : state) {
        state.PauseTiming();
        copy_set(set, work);
        state.ResumeTiming();
        for (const MoveStretch& s : recorded.move_stretches) {
            if (s.downward != 0) {
                fastest.replace_left(work.keys.data(), work.tags.data(), s.low, s.high + 1);
            } else {
                fastest.replace_right(work.keys.data(), work.tags.data(), s.low - 1, s.high);
            }
        }
        benchmark::DoNotOptimize(work.keys.data());
        benchmark::DoNotOptimize(work.tags.data());
        benchmark::ClobberMemory();
    }
    state.counters["move_compares_per_second"] = benchmark::Counter(
        static_cast<double>(recorded.move_compares), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(fastest.name);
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

// A sort benchmark; the scans' floor uses `scan`.
void add(const std::string& name, WholeSort sort, Floor floor,
         const MoveScan& scan = widest_move_scan()) {
    const MoveScan* floor_scan = &scan;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [sort, floor, floor_scan](benchmark::State& state) {
                                     time_kernel(state, sort, floor, *floor_scan);
                                 })
        ->ArgsProduct({kCounts})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void register_all() {
    add("insert_sort", insert_sort, Floor::kInsertShifts);
    add("insert_sort_straight", insert_sort_straight, Floor::kInsertShifts);
    add("replace_sort", run_replace_sort, Floor::kMoveScans);
    add("replace_sort_straight", run_replace_sort_straight, Floor::kMoveScans);
    for (const SortVariant& variant : built_sort_variants()) {
        if (variant.isa == InstructionSet::kStraight || !cpu_runs(variant)) {
            continue;
        }
        add(std::string("insert_sort_") + variant.name, variant.insert_sort, Floor::kInsertShifts);
        const RangeSortFn range_sort = variant.replace_sort;
        // Each vector form against a scan of its own width.
        add(
            std::string("replace_sort_") + variant.name,
            [range_sort](uint32_t* keys, uint32_t* tags, uint32_t n) {
                range_sort(keys, tags, 0, n - 1);
            },
            Floor::kMoveScans, move_scan_for(variant.name));
    }
    const MoveScan* widest = &widest_move_scan();
    for (auto* b : {benchmark::RegisterBenchmark("insert_floor", time_floor_alone,
                                                 Floor::kInsertShifts, *widest),
                    benchmark::RegisterBenchmark("replace_floor", time_floor_alone,
                                                 Floor::kMoveScans, *widest),
                    benchmark::RegisterBenchmark("replace_moves_alone", time_moves_alone)}) {
        b->ArgsProduct({kCounts})->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (auto* b : {benchmark::RegisterBenchmark("std_stable_sort", time_std_sort<true>),
                    benchmark::RegisterBenchmark("std_sort", time_std_sort<false>)}) {
        b->ArgsProduct({kCounts})->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

// The instruction-set features that the C library itself treats as usable, which pick the memmove
// the insertion sort's floor runs; GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,... takes some away
// to time the floor as a CPU of a lower level would run it.
std::string c_library_copy_features() {
#if SORTBENCH_GLIBC_X86_FEATURES
    std::string active;
    auto note = [&active](const char* name, bool on) {
        active += std::string(active.empty() ? "" : " ") + name + (on ? "=1" : "=0");
    };
    note("AVX512F", CPU_FEATURE_ACTIVE(AVX512F));
    note("AVX512VL", CPU_FEATURE_ACTIVE(AVX512VL));
    note("AVX2", CPU_FEATURE_ACTIVE(AVX2));
    note("AVX", CPU_FEATURE_ACTIVE(AVX));
    note("SSSE3", CPU_FEATURE_ACTIVE(SSSE3));
    note("ERMS", CPU_FEATURE_ACTIVE(ERMS));
    return active;
#else
    return "unknown";
#endif
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("c_library_copy_features", c_library_copy_features());
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
