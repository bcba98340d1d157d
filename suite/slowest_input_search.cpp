// The search for the slowest input: within a time budget, it looks for the inputs on which a vector
// form of one sort does worst against the sort's straight form and against its floor (floor.h),
// and prints the worst with a line that rebuilds each (found_inputs.h).
//
// Usage:
//   slowest_input_search --form sse2|avx2|avx512|neon --sort insert|replace --budget SECONDS
//                        --seed S [--records N] [--repetitions R] [--keep K] [--out FILE]
//   slowest_input_search --rebuild LINE     prints the records' digest of a found input's line,
//                                           its count and the sorts' mean shift and stretch
//   slowest_input_search --list-forms       prints the vector forms this build has and this CPU
//                                           runs, one a line
//   slowest_input_search --judge insert|replace VS_STRAIGHT VS_FLOOR MEAN_SIZE STRAIGHT_MS
//                                           prints the score, the lines below and whether the
//                                           figures count, as a find's would be
//
// The candidates are the input families' points (input_families.h) with lists of edits (swap two
// records, shift or reverse a segment, copy a key onto a range). The search is evolutionary: one
// slot per family holds the worst input found in it so far; each step draws a slot (the worse of
// two drawn at random), changes its input a little (an edit added, dropped or moved; the family's
// parameter moved; a new seed) and keeps the child in the slot where it does worse. Every input
// timed is also kept in an archive. Once the budget is spent, the worst input of each of the worst
// families, by each measure, loses the edits it is as bad without, and is timed again with more
// repetitions.
//
// Each input is timed as the straight form, the vector form and the floor of the form's width, in
// turn, on fresh copies of the records (the order turning each repetition), in the thread's CPU
// time; the figures are the medians, a sort of a few microseconds timed as the mean of several
// runs. Every result of both sorts is checked against std::stable_sort's, and a wrong one ends the
// search with status 1 and the input's line. An input is ranked by its worst margin against the
// lines its sort's vector forms are held to (kLines, those of scripts/sweep.py lines), of the lines
// that apply to it by its own mean shift or mean stretch: its score is the least of measure / line.
// Inputs whose straight sort takes under 1 ns a record (0.1 ms at 100000 records, the least the
// sweep counts) are timed but not ranked; a find whose straight sort takes under 0.1 ms is printed
// with counts=no: at its count of records it does not count for the lines.
//
// The insertion sort's search runs the C library at its form's level, as the suite and the sweep
// time a form: under the GLIBC_TUNABLES that take wider copies away (scripts/search-slowest.sh
// does), or it stops with status 2 naming the features in use.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "floor.h"
#include "found_inputs.h"
#include "input_families.h"
#include "input_patterns.h"
#include "sort.h"
#include "sort_forms.h"
#include "suite_data.h"

namespace {

// The lines a vector form of a sort is held to, which rank the inputs: the sort's figure (straight
// time / form time, or floor time / form time) at least `least`, where the input's mean shift
// (insertion sort) or mean stretch (replace sort) is at least `from_mean_size`.
struct SearchLine {
    bool insert;
    const char* name;
    bool against_floor;
    double least;
    double from_mean_size;
};
constexpr SearchLine kLines[] = {
    {false, "1.2x", false, 1.2, 0},
    {false, "2x@16", false, 2.0, 16},
    {true, "1x", false, 1.0, 0},
    {true, "0.9floor@4", true, 0.9, 4},
};
// The least straight time of an input whose figures count for the lines: the sweep's cells count
// from there.
constexpr double kShortestCountedMs = 0.1;
// Inputs whose straight sort takes less than this per record are not ranked: 0.1 ms for 100000
// records, the shortest time the sweep's largest size counts.
constexpr double kShortestRankedMsPerRecord = 1e-6;
// A sort shorter than this is timed as the mean of several runs, at most kMostRuns.
constexpr double kShortestTimedMs = 0.5;
constexpr double kMostRuns = 64;
// The most edits an input carries.
constexpr size_t kMostEdits = 12;
// An edit of a find is left out where the find without it is at most this much less bad.
constexpr double kShortenSlack = 0.05;

struct Options {
    std::string form;
    std::string sort;
    double budget_seconds = -1;
    uint64_t seed = 0;
    bool seed_given = false;
    uint32_t records = 0;  // 0: the sort's default
    uint32_t repetitions = 3;
    uint32_t final_repetitions = 9;
    uint32_t keep = 5;
    std::string out;
    std::string rebuild;
    bool list_forms = false;
    std::vector<std::string> judge;  // --judge's five values
};

[[noreturn]] void usage(const std::string& why) {
    std::fprintf(stderr,
                 "%s\nusage: slowest_input_search --form F --sort insert|replace --budget SECONDS "
                 "--seed S [--records N] [--repetitions R] [--keep K] [--out FILE]\n"
                 "       slowest_input_search --rebuild LINE\n"
                 "       slowest_input_search --list-forms\n",
                 why.c_str());
    std::exit(2);
}

uint32_t parse_count(const std::string& option, const char* text, uint32_t least) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value < least || value > 100000000ul) {
        usage(option + " takes a whole number of at least " + std::to_string(least));
    }
    return static_cast<uint32_t>(value);
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--list-forms") {
            options.list_forms = true;
            continue;
        }
        if (option == "--judge") {
            if (i + 5 >= argc) {
                usage("--judge takes insert|replace VS_STRAIGHT VS_FLOOR MEAN_SIZE STRAIGHT_MS");
            }
            options.judge.assign(argv + i + 1, argv + i + 6);
            i += 5;
            continue;
        }
        if (i + 1 >= argc) {
            usage(option + " needs a value");
        }
        const char* value = argv[++i];
        if (option == "--form") {
            options.form = value;
        } else if (option == "--sort") {
            options.sort = value;
        } else if (option == "--budget") {
            char* end = nullptr;
            options.budget_seconds = std::strtod(value, &end);
            if (*end != '\0' || !(options.budget_seconds >= 0)) {
                usage("--budget takes a number of seconds");
            }
        } else if (option == "--seed") {
            options.seed_given = parse_pattern_seed(value, options.seed);
            if (!options.seed_given) {
                usage("--seed takes a decimal or 0x-prefixed hexadecimal 64-bit number");
            }
        } else if (option == "--records") {
            options.records = parse_count(option, value, 2);
        } else if (option == "--repetitions") {
            options.repetitions = parse_count(option, value, 1);
        } else if (option == "--keep") {
            options.keep = parse_count(option, value, 1);
        } else if (option == "--out") {
            options.out = value;
        } else if (option == "--rebuild") {
            options.rebuild = value;
        } else {
            usage("unknown option " + option);
        }
    }
    if (!options.rebuild.empty() || options.list_forms || !options.judge.empty()) {
        return options;
    }
    if (options.sort != "insert" && options.sort != "replace") {
        usage("--sort takes insert or replace");
    }
    if (options.form.empty() || options.budget_seconds < 0 || !options.seed_given) {
        usage("--form, --budget and --seed are required");
    }
    if (options.records == 0) {
        // Where the straight sort of the program's data takes a few ms.
        options.records = options.sort == "insert" ? 10000 : 8000;
    }
    options.final_repetitions = std::max(options.final_repetitions, options.repetitions);
    return options;
}

// FNV-1a over the keys, then the tags: the same records give the same digest in every process.
uint64_t records_digest(const TestSet& set) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::vector<uint32_t>* array : {&set.keys, &set.tags}) {
        for (uint32_t word : *array) {
            for (int byte = 0; byte < 4; ++byte) {
                hash = (hash ^ ((word >> (8 * byte)) & 0xFFu)) * 0x100000001B3ull;
            }
        }
    }
    return hash;
}

// Keeps the compiler from dropping a floor's work, whose result nothing reads.
volatile uint64_t floor_sink = 0;

struct Timing {
    double straight_ms = 0;
    double form_ms = 0;
    double floor_ms = 0;
    bool ranked = false;
    double vs_straight = 0;  // straight time / form time
    double vs_floor = 0;     // floor time / form time
    double score = 0;        // the least of measure / line of the lines that apply (kLines)
    std::string below;       // the names of the lines the input is below, or "none"
    double mean_size = 0;    // the insertion sort's mean shift or the replace sort's mean stretch
};

// The score and the lines below of a timing whose figures and mean size are set: of the sort's
// lines whose mean size the input reaches, the least margin (figure / line), and the names of
// those it is below.
void judge_by_lines(Timing& timing, bool insert) {
    timing.score = INFINITY;
    timing.below.clear();
    for (const SearchLine& line : kLines) {
        if (line.insert != insert || timing.mean_size < line.from_mean_size) {
            continue;
        }
        const double figure = line.against_floor ? timing.vs_floor : timing.vs_straight;
        timing.score = std::min(timing.score, figure / line.least);
        if (figure < line.least) {
            timing.below += (timing.below.empty() ? "" : ",") + std::string(line.name);
        }
    }
    if (timing.below.empty()) {
        timing.below = "none";
    }
}

// Whether an input's figures count for the lines: its straight sort takes kShortestCountedMs or
// more.
bool counts_for_lines(const Timing& timing) {
    return timing.straight_ms >= kShortestCountedMs;
}

// The size of the sort's operations on the set: the insertion sort's mean shift, or the replace
// sort's mean stretch (floor.h), which the lines of some cells depend on.
const char* mean_size_name(bool insert) {
    return insert ? "mean_shift" : "mean_stretch";
}

class Timer {
public:
    Timer(const SortForm& form, bool insert) : form_(form), insert_(insert) {}

    // Times the input; ends the process if either sort leaves a wrong result.
    Timing time(const FoundInput& input, uint32_t repetitions) {
        const TestSet set = found_input_set(input);
        const TestSet expected = stably_sorted(set);
        const uint32_t n = static_cast<uint32_t>(set.keys.size());
        std::vector<InsertShift> shifts;
        ReplaceWork work;
        if (insert_) {
            shifts = insert_shifts(set);
        } else {
            TestSet recorded;
            work = record_replace_work(set, recorded);
            check(recorded, expected, "the recorded straight replace sort", input);
        }
        const MoveScan& scan = move_scan_for(form_.name);
        const InsertReplay& replay = insert_replay_for(form_.name);
        std::vector<uint32_t> scratch(n);
        TestSet copy = set;
        // One run of the straight form (0), the vector form (1) or the floor (2) on a fresh copy,
        // its time in ms; each sort's result checked.
        auto run = [&](uint32_t which) {
            copy_set(set, copy);
            const double start = thread_cpu_ms();
            if (which == 0 || which == 1) {
                const SortForm& variant = which == 0 ? straight() : form_;
                if (insert_) {
                    variant.insert_sort(copy.keys.data(), copy.tags.data(), n);
                } else {
                    variant.replace_sort(copy.keys.data(), copy.tags.data(), 0, n - 1);
                }
            } else if (insert_) {
                run_insert_floor(copy.keys.data(), copy.tags.data(), n, shifts, replay);
            } else {
                floor_sink +=
                    run_replace_floor(copy.keys.data(), copy.tags.data(), work, scan, scratch);
            }
            floor_sink += copy.keys[n / 2] + copy.tags[n - 1];
            const double ms = thread_cpu_ms() - start;
            if (which != 2) {
                check(copy, expected, which == 0 ? "the straight form" : form_.name, input);
            }
            return ms;
        };
        // A sort of a few microseconds is timed as the mean of several runs (each on a fresh copy,
        // the copies untimed), as many as bring the straight form's to about kShortestTimedMs.
        const double first_straight_ms = run(0);
        const uint32_t runs = static_cast<uint32_t>(
            std::min(kMostRuns, std::max(1.0, std::ceil(kShortestTimedMs / first_straight_ms))));
        std::vector<double> times[3];
        for (uint32_t r = 0; r < repetitions; ++r) {
            for (uint32_t turn = 0; turn < 3; ++turn) {
                const uint32_t which = (turn + r) % 3;
                double total_ms = 0;
                for (uint32_t i = 0; i < runs; ++i) {
                    total_ms += run(which);
                }
                times[which].push_back(total_ms / runs);
            }
        }
        Timing timing;
        timing.mean_size = insert_ ? mean_shift(shifts, n) : mean_stretch(work);
        timing.straight_ms = median(times[0]);
        timing.form_ms = median(times[1]);
        timing.floor_ms = median(times[2]);
        timing.ranked = timing.straight_ms >= kShortestRankedMsPerRecord * n && timing.form_ms > 0;
        if (timing.form_ms > 0) {
            timing.vs_straight = timing.straight_ms / timing.form_ms;
            timing.vs_floor = timing.floor_ms / timing.form_ms;
            judge_by_lines(timing, insert_);
        }
        return timing;
    }

private:
    static const SortForm& straight() { return built_sort_forms().front(); }

    void check(const TestSet& result, const TestSet& expected, const char* who,
               const FoundInput& input) const {
        if (result.keys != expected.keys || result.tags != expected.tags) {
            std::printf("wrong result: %s's %s sort differs from std::stable_sort's on %s\n", who,
                        insert_ ? "insertion" : "replace", found_input_string(input).c_str());
            std::fflush(stdout);
            std::exit(1);
        }
    }

    const SortForm& form_;
    bool insert_;
};

struct Candidate {
    FoundInput input;
    Timing timing;
};

// Makes the candidates and their children from the search's own generator.
class Mutator {
public:
    Mutator(uint64_t seed, uint32_t records) : rng_{seed}, records_(records) {}

    // A point of the family: a value of its full grid, a seed of the search's drawing.
    FoundInput fresh(const FamilyInfo& info) {
        FoundInput input;
        input.point.family = info.family;
        input.point.value =
            info.full_grid[rng_.below(static_cast<uint32_t>(info.full_grid.size()))];
        input.point.records = records_;
        input.point.seed = rng_.next();
        return input;
    }

    FoundInput child(const FoundInput& parent) {
        FoundInput input = parent;
        const uint32_t choice = rng_.below(100);
        if (choice < 40 && input.edits.size() < kMostEdits) {
            input.edits.push_back(random_edit());
        } else if (choice < 55 && !input.edits.empty()) {
            input.edits.erase(input.edits.begin() +
                              static_cast<std::ptrdiff_t>(rng_.below(size(input.edits))));
        } else if (choice < 70 && !input.edits.empty()) {
            RecordEdit& edit = input.edits[rng_.below(size(input.edits))];
            edit = nudged(edit);
        } else if (choice < 90) {
            input.point.value = moved_value(input.point);
        } else {
            input.point.seed = rng_.next();
        }
        return input;
    }

private:
    static uint32_t size(const std::vector<RecordEdit>& edits) {
        return static_cast<uint32_t>(edits.size());
    }

    // A length from 1 to n / 2, spread evenly over its orders of magnitude.
    uint32_t random_length() {
        const double longest = std::max(1.0, records_ / 2.0);
        const double draw = static_cast<double>(rng_.below(1u << 20)) / (1u << 20);
        return std::max(1u, static_cast<uint32_t>(std::pow(longest, draw)));
    }

    RecordEdit random_edit() {
        const uint32_t n = records_;
        const uint32_t length = std::min(random_length(), n);
        const uint32_t first = rng_.below(n - length + 1);
        const uint32_t last = first + length - 1;
        switch (rng_.below(4)) {
            case 0:
                // Neighbours as often as records far apart.
                return {EditKind::kSwap, first, rng_.below(2) == 0 ? rng_.below(n) : last, 0};
            case 1:
                return {EditKind::kReverse, first, last, 0};
            case 2:
                return {EditKind::kShift, first, last, rng_.below(n - length + 1)};
            default: {
                // A key from next to the range, or from anywhere.
                const uint32_t from = rng_.below(2) == 0
                                          ? (first > 0 ? first - 1 : std::min(last + 1, n - 1))
                                          : rng_.below(n);
                return {EditKind::kCopy, from, first, last};
            }
        }
    }

    // The edit with one of its numbers moved by a little, kept only if it still fits.
    RecordEdit nudged(const RecordEdit& edit) {
        RecordEdit moved = edit;
        uint32_t* fields[3] = {&moved.a, &moved.b, &moved.c};
        const uint32_t count =
            edit.kind == EditKind::kSwap || edit.kind == EditKind::kReverse ? 2 : 3;
        uint32_t& field = *fields[rng_.below(count)];
        const uint32_t step = random_length();
        field = rng_.below(2) == 0
                    ? field + std::min(step, records_ - 1 - std::min(field, records_ - 1))
                    : field - std::min(step, field);
        return edit_fits(moved, records_) ? moved : edit;
    }

    // The family's parameter moved: to another value of its full grid, or by a factor near 1.
    double moved_value(const PatternRecipe& point) {
        const FamilyInfo& info = family_info(point.family);
        if (rng_.below(2) == 0) {
            return info.full_grid[rng_.below(static_cast<uint32_t>(info.full_grid.size()))];
        }
        const double factor = std::exp((static_cast<double>(rng_.below(2001)) - 1000.0) / 2500.0);
        double value = point.value * factor;
        if (info.integral) {
            value = std::round(value);
            if (value == point.value) {
                value += rng_.below(2) == 0 ? 1 : -1;
            }
        } else {
            value = std::round(value * 100) / 100;
        }
        value = std::min(info.highest, std::max(info.lowest, value));
        PatternRecipe moved = point;
        moved.value = value;
        return recipe_is_valid(moved) ? value : point.value;
    }

    SplitMix64 rng_;
    uint32_t records_;
};

int rebuild(const std::string& line) {
    FoundInput input;
    std::string error;
    if (!parse_found_input(line, input, error)) {
        std::fprintf(stderr, "not a found input: %s\n", error.c_str());
        return 2;
    }
    const TestSet set = found_input_set(input);
    TestSet sorted;
    std::printf("digest=0x%016llx records=%u mean_shift=%.3f mean_stretch=%.3f\n",
                static_cast<unsigned long long>(records_digest(set)), input.point.records,
                mean_shift(insert_shifts(set), input.point.records),
                mean_stretch(record_replace_work(set, sorted)));
    return 0;
}

std::string cpu_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model, family, number;
    while (std::getline(cpuinfo, line)) {
        auto value = [&line]() { return line.substr(line.find(':') + 2); };
        if (model.empty() && line.rfind("model name", 0) == 0) {
            model = value();
        } else if (family.empty() && line.rfind("cpu family", 0) == 0) {
            family = value();
        } else if (number.empty() && line.rfind("model", 0) == 0 &&
                   line.find(':') != std::string::npos && line.find("name") == std::string::npos) {
            number = value();
        }
    }
    return model.empty() ? "unknown" : model + " (family " + family + ", model " + number + ")";
}

void print_find(std::FILE* out, const char* list, size_t rank, const Candidate& c,
                const std::string& form, bool insert) {
    std::fprintf(out,
                 "find %s %zu: score=%.3f below=%s counts=%s vs_straight=%.3f vs_floor=%.3f "
                 "straight_ms=%.4g %s_ms=%.4g floor_ms=%.4g %s=%.3f digest=0x%016llx input=%s\n",
                 list, rank, c.timing.score, c.timing.below.c_str(),
                 counts_for_lines(c.timing) ? "yes" : "no", c.timing.vs_straight, c.timing.vs_floor,
                 c.timing.straight_ms, form.c_str(), c.timing.form_ms, c.timing.floor_ms,
                 mean_size_name(insert), c.timing.mean_size,
                 static_cast<unsigned long long>(records_digest(found_input_set(c.input))),
                 found_input_string(c.input).c_str());
}

}  // namespace

// --judge: a find's score, lines below and counting from its figures, for checking the lines.
int judge(const std::vector<std::string>& values) {
    if (values[0] != "insert" && values[0] != "replace") {
        usage("--judge takes insert or replace first");
    }
    double numbers[4];
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        numbers[i] = std::strtod(values[static_cast<size_t>(i) + 1].c_str(), &end);
        if (*end != '\0' || !(numbers[i] >= 0)) {
            usage("--judge takes numbers of 0 or more after the sort");
        }
    }
    Timing timing;
    timing.vs_straight = numbers[0];
    timing.vs_floor = numbers[1];
    timing.mean_size = numbers[2];
    timing.straight_ms = numbers[3];
    judge_by_lines(timing, values[0] == "insert");
    std::printf("score=%.3f below=%s counts=%s\n", timing.score, timing.below.c_str(),
                counts_for_lines(timing) ? "yes" : "no");
    return 0;
}

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    if (!options.rebuild.empty()) {
        return rebuild(options.rebuild);
    }
    if (!options.judge.empty()) {
        return judge(options.judge);
    }
    if (options.list_forms) {
        for (const SortForm& variant : built_sort_forms()) {
            if (variant.id != FormId::kStraight && cpu_runs(variant)) {
                std::printf("%s\n", variant.name);
            }
        }
        return 0;
    }
    const SortForm* form = nullptr;
    for (const SortForm& variant : built_sort_forms()) {
        if (variant.id != FormId::kStraight && options.form == variant.name) {
            form = &variant;
        }
    }
    if (form == nullptr) {
        usage("--form " + options.form + " is not a vector form of this build");
    }
    if (!cpu_runs(*form)) {
        std::fprintf(stderr, "this CPU does not run the %s form\n", form->name);
        return 2;
    }
    const bool insert = options.sort == "insert";
    std::string wider;
    if (insert && !c_library_copies_within(options.form, wider)) {
        std::fprintf(stderr,
                     "the C library's memmove uses %s, wider than the "
                     "%s form: run with the GLIBC_TUNABLES that scripts/suite_runs.py gives %s\n",
                     wider.c_str(), form->name, form->name);
        return 2;
    }

    std::printf("cpu: %s\n", cpu_model().c_str());
    std::printf("c_library_copy_features: %s\n", c_library_copy_features().c_str());
    std::printf(
        "search: form %s, %s sort, %u records, %u repetitions (finals %u), budget %.0f s, seed "
        "%llu\n",
        form->name, options.sort.c_str(), options.records, options.repetitions,
        options.final_repetitions, options.budget_seconds,
        static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    Timer timer(*form, insert);
    Mutator mutator(options.seed, options.records);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&start]() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<Candidate> archive;
    std::map<uint64_t, size_t> archived;  // records' digest -> index in the archive
    auto evaluate = [&](const FoundInput& input) {
        Candidate c{input, timer.time(input, options.repetitions)};
        const uint64_t digest = records_digest(found_input_set(input));
        if (archived.emplace(digest, archive.size()).second) {
            archive.push_back(c);
        }
        return c;
    };
    // The worse of two candidates: ranked before unranked, then the lower score.
    auto worse = [](const Candidate& a, const Candidate& b) {
        if (a.timing.ranked != b.timing.ranked) {
            return a.timing.ranked;
        }
        return a.timing.score < b.timing.score;
    };

    std::vector<Candidate> slots;
    for (const FamilyInfo& info : all_input_families()) {
        slots.push_back(evaluate(mutator.fresh(info)));
    }
    SplitMix64 draw{options.seed ^ 0xD1B54A32D192ED03ull};
    uint64_t steps = 0;
    while (elapsed() < options.budget_seconds) {
        const uint32_t count = static_cast<uint32_t>(slots.size());
        const uint32_t first = draw.below(count);
        const uint32_t second = draw.below(count);
        const uint32_t parent = worse(slots[first], slots[second]) ? first : second;
        Candidate child = evaluate(mutator.child(slots[parent].input));
        if (worse(child, slots[parent])) {
            slots[parent] = std::move(child);
        }
        ++steps;
    }
    std::printf(
        "timed %zu distinct inputs (%llu steps after the %zu families' first points) in %.1f s\n",
        archive.size(), static_cast<unsigned long long>(steps), slots.size(), elapsed());

    // The worst by their margin against the lines, timed again with more repetitions.
    std::FILE* out = nullptr;
    if (!options.out.empty()) {
        out = std::fopen(options.out.c_str(), "w");
        if (out == nullptr) {
            std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
            return 2;
        }
        std::fprintf(out,
                     "# the search for the slowest input: form %s, %s sort, seed %llu, %.0f s\n",
                     form->name, options.sort.c_str(),
                     static_cast<unsigned long long>(options.seed), options.budget_seconds);
    }
    {
        const char* list = "lines";
        std::vector<Candidate> ranked;
        for (const Candidate& c : archive) {
            if (c.timing.ranked) {
                ranked.push_back(c);
            }
        }
        auto lower = [](const Candidate& a, const Candidate& b) {
            return a.timing.score < b.timing.score;
        };
        std::sort(ranked.begin(), ranked.end(), lower);
        // The worst of each family, so that one shape does not fill the list.
        std::vector<Candidate> worst;
        for (const Candidate& c : ranked) {
            const bool family_listed =
                std::any_of(worst.begin(), worst.end(), [&c](const Candidate& listed) {
                    return listed.input.point.family == c.input.point.family;
                });
            if (!family_listed && worst.size() < options.keep) {
                worst.push_back(c);
            }
        }
        ranked = std::move(worst);
        auto measure = [](const Timing& t) { return t.score; };
        for (Candidate& c : ranked) {
            // Each edit, from the last, left out where the input is as bad without it: within
            // kShortenSlack of the measure the search found, timed as in the search.
            const double found = measure(c.timing);
            for (size_t i = c.input.edits.size(); i-- > 0;) {
                FoundInput shorter = c.input;
                shorter.edits.erase(shorter.edits.begin() + static_cast<std::ptrdiff_t>(i));
                const Timing timing = timer.time(shorter, options.repetitions);
                if (timing.ranked && measure(timing) <= found * (1 + kShortenSlack)) {
                    c.input = std::move(shorter);
                }
            }
            c.timing = timer.time(c.input, options.final_repetitions);
        }
        std::sort(ranked.begin(), ranked.end(), lower);
        std::printf(
            "worst against the lines (medians of %u repetitions, thread CPU time; score: the "
            "least of figure / line of the lines that apply; counts=no: the straight sort takes "
            "under %.1f ms, so the find does not count for the lines at this count of records):\n",
            options.final_repetitions, kShortestCountedMs);
        for (size_t i = 0; i < ranked.size(); ++i) {
            print_find(stdout, list, i + 1, ranked[i], form->name, insert);
            if (out != nullptr) {
                std::fprintf(out, "# %s %s, worst %s %zu\n%s\n", form->name, options.sort.c_str(),
                             list, i + 1, found_input_string(ranked[i].input).c_str());
            }
        }
    }
    if (out != nullptr && std::fclose(out) != 0) {
        std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
        return 2;
    }
    return 0;
}
