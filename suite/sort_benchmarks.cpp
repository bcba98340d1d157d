// Micro-benchmarks of the two sorts, fast and straight forms and each built vector form the CPU
// runs, against std::stable_sort and std::sort of (key, tag) records, on each input pattern
// (input_patterns.h) made from one seed: SORTBENCH_SEED, or a fixed default, given in the JSON's
// context as pattern_seed, and on each input the search for the slowest input kept
// (patterns/found_inputs.txt), at its own count, named found_N and its line given in the context
// as found_N. Names are sort/pattern/records.
//
// Counters: records_per_second (records sorted per second of one sort) and, for the replace sort,
// move_compares_per_second (the key comparisons of its displacement moves, counted once on the
// straight form, per second).
//
// The floors (floor.h), timed on the same set: insert_floor times the insertion sort's shifts of
// both arrays alone, in vector blocks; replace_floor the replace sort's reads and writes alone: the
// read-only vector scan of its partitions' ranges and of its moves' stretches, the chain records'
// writes and the block exchanges. Each insertion and replace sort benchmark also times its floor in
// every iteration, right before the sort (outside the sort's timing), and reports floor_ms (the
// floor's median time) and efficiency: the median over its iterations of floor time / sort time,
// both in thread CPU time; 1 when the sort takes no longer than the floor's work alone. Each
// benchmark checks its last result against std::stable_sort's, after its timed iterations.
//
// Every sort and floor is timed on arrays placed on purpose (PlacedSet): the key array at a
// cache line's start, the tag array SORTBENCH_TAG_OFFSET bytes past one (a multiple of 4 below
// 64; by default 0, the key array's own offset), given in the JSON's context as tag_offset_bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "floor.h"
#include "found_inputs.h"
#include "input_patterns.h"
#include "sort.h"
#include "sort_forms.h"
#include "suite_data.h"

namespace {

const std::vector<int64_t> kCounts = {10000, 20000, 50000, 100000};

using WholeSort = std::function<void(uint32_t* keys, uint32_t* tags, uint32_t n)>;

void run_replace_sort(uint32_t* keys, uint32_t* tags, uint32_t n) {
    replace_sort(keys, tags, 0, n - 1);
}

void run_replace_sort_straight(uint32_t* keys, uint32_t* tags, uint32_t n) {
    replace_sort_straight(keys, tags, 0, n - 1);
}

// What a benchmark sorts: a named pattern, made at each of the suite's counts, or an input the
// search for the slowest input kept (found_inputs.h), made at its own count alone and named
// found_N, N its place in found_inputs.txt.
struct SuiteInput {
    std::string name;
    bool found;
    InputPattern pattern;  // a named pattern's
    size_t found_index;    // a found input's, in kept_found_inputs()
};

const TestSet& input_set(const SuiteInput& input, uint32_t n) {
    return input.found ? found_test_set(input.found_index) : test_set(input.pattern, n);
}

const TestSet& input_sorted(const SuiteInput& input, uint32_t n) {
    return input.found ? found_sorted_set(input.found_index) : sorted_set(input.pattern, n);
}

// What the floors of a set replay, recorded once per input and n (untimed), and checked: the
// recorded replace sort must leave the sort's result, its moves must be the straight form's (as
// many keys compared), and replaying the shifts must give the insertion sort's result.
struct FloorWork {
    std::vector<InsertShift> insert_shifts;
    ReplaceWork replace;
    uint64_t move_compares;
};

const FloorWork& floor_work(const SuiteInput& input, uint32_t n) {
    static std::map<std::pair<std::string, uint32_t>, FloorWork> made;
    auto found = made.find({input.name, n});
    if (found != made.end()) {
        return found->second;
    }
    const TestSet& set = input_set(input, n);
    TestSet recorded_result;
    FloorWork work{insert_shifts(set), record_replace_work(set, recorded_result),
                   replace_move_compares(set)};

    TestSet replayed = set;
    replay_insert_shifts(replayed.keys.data(), replayed.tags.data(), work.insert_shifts);
    // Every width's replay must leave the same result.
    bool replays_sort = true;
    for (const char* width : {"scalar", "sse2", "avx2", "avx512"}) {
        TestSet in_blocks = set;
        run_insert_floor(in_blocks.keys.data(), in_blocks.tags.data(), n, work.insert_shifts,
                         insert_replay_for(width));
        replays_sort =
            replays_sort && in_blocks.keys == replayed.keys && in_blocks.tags == replayed.tags;
    }
    uint64_t stretch_keys = 0;
    for (const MoveStretch& s : work.replace.moves) {
        stretch_keys += s.high - s.low + 1u;
    }
    const TestSet& sorted = input_sorted(input, n);
    if (sorted.keys != replayed.keys || sorted.tags != replayed.tags || !replays_sort ||
        sorted.keys != recorded_result.keys || sorted.tags != recorded_result.tags ||
        stretch_keys != work.move_compares) {
        std::fprintf(stderr,
                     "the floor's recorded work of %s at %u records does not match the sorts'\n",
                     input.name.c_str(), n);
        std::exit(1);
    }
    return made.emplace(std::make_pair(input.name, n), std::move(work)).first->second;
}

enum class Floor { kNone, kInsertShifts, kReplaceWork };

// The floors of one vector width: the replace sort's scan and the insertion sort's replay.
struct FloorWidth {
    const MoveScan* scan;
    const InsertReplay* replay;
};

// A form's own width ("sse2", "avx2", "avx512"); the widest this CPU runs for any other form.
FloorWidth floor_width_for(const char* form) {
    return {&move_scan_for(form), &insert_replay_for(form)};
}

FloorWidth widest_floor_width() {
    return {&widest_move_scan(), &widest_insert_replay()};
}

// The floor's work on `work`, a fresh copy of the set the work was recorded on, in the floors of
// `width`; `scratch` is the replace floor's exchanges' buffer of the set's size.
void run_floor(Floor floor, const FloorWidth& width, const FloorWork& recorded, PlacedSet& work,
               std::vector<uint32_t>& scratch) {
    if (floor == Floor::kInsertShifts) {
        run_insert_floor(work.keys(), work.tags(), work.size(), recorded.insert_shifts,
                         *width.replay);
    } else {
        benchmark::DoNotOptimize(
            run_replace_floor(work.keys(), work.tags(), recorded.replace, *width.scan, scratch));
    }
    benchmark::DoNotOptimize(work.keys());
    benchmark::DoNotOptimize(work.tags());
    benchmark::ClobberMemory();
}

// Runs the floor once on a fresh copy of the set in `work` and returns its time in ms.
double time_floor(Floor floor, const FloorWidth& width, const TestSet& set,
                  const FloorWork& recorded, PlacedSet& work, std::vector<uint32_t>& scratch) {
    work.copy_from(set);
    const double start = thread_cpu_ms();
    run_floor(floor, width, recorded, work, scratch);
    return thread_cpu_ms() - start;
}

// Whether some benchmark's result was wrong: the suite then ends with exit status 1.
bool wrong_result_seen = false;

void report_wrong_result(benchmark::State& state, const char* message) {
    wrong_result_seen = true;
    state.SkipWithError(message);
}

// Checks a sort's result, outside the timed iterations, against std::stable_sort's.
void check_result(benchmark::State& state, const SuiteInput& input, const TestSet& result) {
    const TestSet& expected = input_sorted(input, static_cast<uint32_t>(result.keys.size()));
    if (result.keys != expected.keys || result.tags != expected.tags) {
        report_wrong_result(state, "the sorted result differs from std::stable_sort's");
    }
}

// Times `sort` on fresh copies of the set; the copy is outside the timed region. With a floor,
// each iteration first times the floor (outside the sort's timing) and the counters give the
// sort's efficiency against it.
void time_kernel(benchmark::State& state, const SuiteInput& input, const WholeSort& sort,
                 Floor floor, const FloorWidth& width) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = input_set(input, n);
    const FloorWork* recorded = floor != Floor::kNone ? &floor_work(input, n) : nullptr;
    PlacedSet work(n, suite_tag_offset_bytes());
    std::vector<uint32_t> scratch(n);
    std::vector<double> floor_ms;
    std::vector<double> efficiency;
    for (auto _ : state) {
        state.PauseTiming();
        if (recorded != nullptr) {
            floor_ms.push_back(time_floor(floor, width, set, *recorded, work, scratch));
        }
        work.copy_from(set);
        state.ResumeTiming();
        const double start = thread_cpu_ms();
        sort(work.keys(), work.tags(), n);
        benchmark::DoNotOptimize(work.keys());
        benchmark::DoNotOptimize(work.tags());
        benchmark::ClobberMemory();
        const double sort_ms = thread_cpu_ms() - start;
        if (recorded != nullptr) {
            efficiency.push_back(floor_ms.back() / sort_ms);
        }
    }
    check_result(state, input, work.records());
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    if (floor == Floor::kReplaceWork) {
        state.counters["move_compares_per_second"] =
            benchmark::Counter(static_cast<double>(recorded->move_compares),
                               benchmark::Counter::kIsIterationInvariantRate);
    }
    if (recorded != nullptr) {
        state.counters["floor_ms"] = median(floor_ms);
        state.counters["efficiency"] = median(efficiency);
    }
    if (floor == Floor::kReplaceWork) {
        state.SetLabel(std::string("floor scan ") + width.scan->instruction_set);
    } else if (floor == Floor::kInsertShifts) {
        state.SetLabel(std::string("floor replay ") + width.replay->instruction_set);
    }
}

// Times a floor alone, for its own line in the results.
void time_floor_alone(benchmark::State& state, const SuiteInput& input, Floor floor,
                      const FloorWidth& width) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = input_set(input, n);
    const FloorWork& recorded = floor_work(input, n);
    PlacedSet work(n, suite_tag_offset_bytes());
    std::vector<uint32_t> scratch(n);
    for (auto _ : state) {
        state.PauseTiming();
        work.copy_from(set);
        state.ResumeTiming();
        run_floor(floor, width, recorded, work, scratch);
    }
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
    if (floor == Floor::kReplaceWork) {
        state.counters["move_compares_per_second"] =
            benchmark::Counter(static_cast<double>(recorded.move_compares),
                               benchmark::Counter::kIsIterationInvariantRate);
        state.SetLabel(width.scan->instruction_set);
    } else {
        state.SetLabel(width.replay->instruction_set);
    }
}

// The fastest form's displacement moves alone, called on the recorded stretches of a fresh copy of
// the set, without the partitions around them: between replace_floor and replace_sort, it shows
// how much of a sort's time above its floor goes to the moves' own work (finding the chain
// positions, writing the chain records) and how much to the rest of the sort. The keys the moves
// meet are the input's, not those the sort would meet, so their chains differ, but their stretches
// and comparisons are the same.
void time_moves_alone(benchmark::State& state, const SuiteInput& input) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = input_set(input, n);
    const FloorWork& recorded = floor_work(input, n);
    const SortForm& fastest = fastest_sort_form();
    TestSet work = set;
    for (auto _ : state) {
        state.PauseTiming();
        copy_set(set, work);
        state.ResumeTiming();
        for (const MoveStretch& s : recorded.replace.moves) {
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
void time_std_sort(benchmark::State& state, const SuiteInput* input) {
    const uint32_t n = static_cast<uint32_t>(state.range(0));
    const TestSet& set = input_set(*input, n);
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
    TestSet result{std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
    for (uint32_t i = 0; i < n; ++i) {
        result.keys[i] = work[i].key;
        result.tags[i] = work[i].tag;
    }
    if (kStable) {
        check_result(state, *input, result);
    } else {
        // std::sort is not stable: only the keys' order is the stable sort's.
        if (result.keys != input_sorted(*input, n).keys) {
            report_wrong_result(state, "the sorted keys differ from std::stable_sort's");
        }
    }
    state.counters["records_per_second"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate);
}

// The most records a sort is timed on for a pattern: 100000, but 50000 for the replace sort (its
// floor included) where its forms take several seconds at 100000: 2 distinct keys, whose every
// move's chain is its whole stretch, and the organ pipe, whose stretches span the range.
struct RecordsLimit {
    const char* name_prefix;
    InputPattern pattern;
    int64_t records;
};
const RecordsLimit kLimits[] = {
    {"replace_", InputPattern::kTwoKeys, 50000},
    {"replace_", InputPattern::kOrganPipe, 50000},
};

int64_t most_records(const std::string& name, const SuiteInput& input) {
    for (const RecordsLimit& limit : kLimits) {
        if (limit.pattern == input.pattern && name.rfind(limit.name_prefix, 0) == 0) {
            return limit.records;
        }
    }
    return kCounts.back();
}

// The counts a benchmark of the input runs at: a found input's own, or the suite's counts up to
// the pattern's limit.
benchmark::internal::Benchmark* with_counts(benchmark::internal::Benchmark* b,
                                            const std::string& name, const SuiteInput& input) {
    if (input.found) {
        b->Arg(static_cast<int64_t>(kept_found_inputs()[input.found_index].point.records));
    }
    for (int64_t n : kCounts) {
        if (!input.found && n <= most_records(name, input)) {
            b->Arg(n);
        }
    }
    return b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A sort benchmark on an input, named sort/input/records; its floor in the floors of `width`.
void add(const std::string& name, const SuiteInput& input, WholeSort sort, Floor floor,
         FloorWidth width = widest_floor_width()) {
    const SuiteInput* in = &input;
    with_counts(benchmark::RegisterBenchmark((name + "/" + input.name).c_str(),
                                             [in, sort, floor, width](benchmark::State& state) {
                                                 time_kernel(state, *in, sort, floor, width);
                                             }),
                name, input);
}

void register_input(const SuiteInput& input) {
    add("insert_sort", input, insert_sort, Floor::kInsertShifts);
    add("insert_sort_straight", input, insert_sort_straight, Floor::kInsertShifts);
    add("replace_sort", input, run_replace_sort, Floor::kReplaceWork);
    add("replace_sort_straight", input, run_replace_sort_straight, Floor::kReplaceWork);
    for (const SortForm& variant : built_sort_forms()) {
        if (variant.id == FormId::kStraight || !cpu_runs(variant)) {
            continue;
        }
        // Each vector form against floors of its own width.
        add(std::string("insert_sort_") + variant.name, input, variant.insert_sort,
            Floor::kInsertShifts, floor_width_for(variant.name));
        const RangeSortFn range_sort = variant.replace_sort;
        add(
            std::string("replace_sort_") + variant.name, input,
            [range_sort](uint32_t* keys, uint32_t* tags, uint32_t n) {
                range_sort(keys, tags, 0, n - 1);
            },
            Floor::kReplaceWork, floor_width_for(variant.name));
    }
    const std::string suffix = "/" + input.name;
    const FloorWidth widest = widest_floor_width();
    const SuiteInput* in = &input;
    for (const auto& [name, floor] : {std::make_pair("insert_floor", Floor::kInsertShifts),
                                      std::make_pair("replace_floor", Floor::kReplaceWork)}) {
        const Floor timed = floor;
        with_counts(benchmark::RegisterBenchmark((name + suffix).c_str(),
                                                 [in, timed, widest](benchmark::State& state) {
                                                     time_floor_alone(state, *in, timed, widest);
                                                 }),
                    name, input);
    }
    if (!input.found && input.pattern == InputPattern::kProgramData) {
        with_counts(benchmark::RegisterBenchmark(
                        ("replace_moves_alone" + suffix).c_str(),
                        [in](benchmark::State& state) { time_moves_alone(state, *in); }),
                    "replace_moves_alone", input);
    }
    with_counts(
        benchmark::RegisterBenchmark(("std_stable_sort" + suffix).c_str(), time_std_sort<true>, in),
        "std_stable_sort", input);
    with_counts(
        benchmark::RegisterBenchmark(("std_sort" + suffix).c_str(), time_std_sort<false>, in),
        "std_sort", input);
}

// Every input the suite sorts: the named patterns, then the kept found inputs. Made once, before
// any benchmark is registered, so that the benchmarks can keep pointers to them.
const std::vector<SuiteInput>& suite_inputs() {
    static const std::vector<SuiteInput> inputs = [] {
        std::vector<SuiteInput> all;
        for (InputPattern pattern : all_input_patterns()) {
            all.push_back({pattern_name(pattern), false, pattern, 0});
        }
        for (size_t i = 0; i < kept_found_inputs().size(); ++i) {
            all.push_back({"found_" + std::to_string(i + 1), true, InputPattern::kProgramData, i});
        }
        return all;
    }();
    return inputs;
}

void register_all() {
    for (const SuiteInput& input : suite_inputs()) {
        register_input(input);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::AddCustomContext("c_library_copy_features", c_library_copy_features());
    // Every set of this process is made from this seed; the same seed gives the same sets in any
    // other process, on any machine.
    benchmark::AddCustomContext("pattern_seed", std::to_string(suite_seed()));
    // The arrays every sort and floor is timed on: the key array at a cache line's start, the tag
    // array this many bytes past one (SORTBENCH_TAG_OFFSET; 0, the key array's, by default).
    benchmark::AddCustomContext("tag_offset_bytes", std::to_string(suite_tag_offset_bytes()));
    // Each pattern as the point of its input family: pattern_NAME = FAMILY:PARAMETER=VALUE.
    for (InputPattern pattern : all_input_patterns()) {
        const PatternRecipe recipe = named_pattern_recipe(pattern, suite_seed(), 0);
        const FamilyInfo& family = family_info(recipe.family);
        benchmark::AddCustomContext(std::string("pattern_") + pattern_name(pattern),
                                    std::string(family.name) + ":" + family.parameter + "=" +
                                        format_parameter_value(recipe.value));
    }
    // Each kept found input's line: found_N = the line that rebuilds it.
    for (size_t i = 0; i < kept_found_inputs().size(); ++i) {
        benchmark::AddCustomContext("found_" + std::to_string(i + 1),
                                    found_input_string(kept_found_inputs()[i]));
    }
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return wrong_result_seen ? 1 : 0;
}
