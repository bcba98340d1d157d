// One form's part of the sweep (scripts/sweep.sh): times both sorts of the form, both straight
// sorts beside them, and the floors of the form's width, on every cell of the input families'
// grid (family x parameter value x records), interleaved repetition by repetition, and writes
// every repetition's time to a JSON file for scripts/sweep_table.py.
//
//   sweep_cells --forms
//       prints the forms this build has and this CPU runs, the straight one first.
//   sweep_cells --list-families
//       prints the input families' names.
//   sweep_cells --form=straight --grid=quick|full [--families=A,B] [--records=N,M]
//               [--repetitions=R] [--limit-ms=L] --cells-out=FILE --out=JSON
//       the straight forms with the widest floors and the reference lines (std::stable_sort,
//       std::sort and, where built, the Highway library's sort of the packed records, the packing
//       and unpacking timed apart). It picks the cells: every family and value of the grid at
//       each size, the sizes ascending, until the slowest straight sort at the last size, grown
//       as the square of the size, would take more than L ms at the next one; the cells left out
//       are listed in the JSON ("stopped"). It writes the cells it timed to FILE, one recipe a
//       line.
//   sweep_cells --form=sse2|avx2|avx512|neon --cells=FILE [--repetitions=R] --out=JSON
//       the form and the straight form of each sort, and the form's floors, on those cells.
// Either run: --most-recorded-moves=N (default 16 Mi) leaves the replace floor out of the cells
// whose replace sort makes more moves than that (the floor's record of them would not fit in
// memory). Each cell's JSON gives the replace sort's moves and the positions of their stretches
// (a move of the records first..last counts last - first, as replace_work does), and the records
// the insertion sort's insertions shift, all counted once on the cell's records, untimed.
//
// Times are thread CPU time in ms, each sort and floor on a fresh copy of the cell's records in
// arrays placed as the suite's are (the key array at a cache line's start, the tag array
// SORTBENCH_TAG_OFFSET bytes past one, by default 0: given in the JSON as tag_offset_bytes), not
// where the heap puts them: the heap's placement changes from one build to the next.
// Every sort's result is checked against std::stable_sort's after every repetition: a wrong one
// ends the program with status 1 before it writes anything. The insertion sort's floor replays its
// shifts in the blocks of the form's width (the widest for the straight form; the JSON gives it as
// floor_replay), and its recorded shifts are checked in every width.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "floor.h"
#include "input_families.h"
#include "reference_sorts.h"
#include "sort.h"
#include "sort_forms.h"
#include "suite_data.h"

namespace {

// Keeps the compiler from dropping work whose result nothing reads.
void keep(const void* p) {
    asm volatile("" : : "r"(p) : "memory");
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "sweep_cells: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void usage(const std::string& message) {
    std::fprintf(stderr,
                 "sweep_cells: %s\nusage: sweep_cells --forms\n"
                 "       sweep_cells --form=straight --grid=quick|full [--families=A,B] "
                 "[--records=N,M] [--repetitions=R] [--limit-ms=L] --cells-out=FILE --out=JSON\n"
                 "       sweep_cells --form=FORM --cells=FILE [--repetitions=R] --out=JSON\n",
                 message.c_str());
    std::exit(2);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// A timed line of a cell: its name in the JSON and its repetitions' times.
struct Line {
    std::string name;
    std::function<void(uint32_t* keys, uint32_t* tags, uint32_t n)> run;
    bool checked;  // a sort, whose result must be the stable order
    bool packed;   // a sort of the records packed into 64-bit numbers (reference_sorts.h)
    std::vector<double> ms;
};

struct Cell {
    PatternRecipe recipe;
    uint64_t moves;              // the replace sort's moves
    uint64_t stretch_positions;  // the positions of those moves' stretches, all added up
    uint64_t shifted_records;    // the records the insertion sort's insertions shift, all added up
    std::vector<Line> lines;
};

struct Stop {
    InputFamily family;
    double value;
    uint32_t records;
    double predicted_ms;
};

// The most moves whose work the replace sort's floor records: each costs some 20 bytes of the
// record (its stretch and its chain's count), and the organ pipes whose descending half is a few
// keys higher make hundreds of millions at 100000 records, more than the machine's memory holds.
// A cell with more moves has no replace floor (its JSON gives its moves). --most-recorded-moves=N
// sets another limit.
uint64_t most_recorded_moves = 16u << 20;

// The work the floors replay, recorded from the straight replace sort and checked as the suite
// checks it: the recorded sort and the replayed shifts must leave the sorted set. `replace` is
// recorded only where the sort makes at most most_recorded_moves moves.
struct MoveCounts {
    uint64_t moves;
    uint64_t stretch_positions;
};

struct FloorWork {
    std::vector<InsertShift> insert_shifts;
    MoveCounts moves;
    bool replace_recorded;
    ReplaceWork replace;
};

MoveCounts counted{0, 0};

// A move of the records first..last compares last - first positions with its chain key (the
// stretch replace_work records): a move of two neighbours counts one.
void counting_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    ++counted.moves;
    counted.stretch_positions += last - first;
    replace_left_straight(keys, tags, first, last);
}

void counting_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    ++counted.moves;
    counted.stretch_positions += last - first;
    replace_right_straight(keys, tags, first, last);
}

// The moves the replace sort makes on the set and their stretches' positions.
MoveCounts replace_moves(const TestSet& set) {
    TestSet work = set;
    const uint32_t n = static_cast<uint32_t>(set.keys.size());
    counted = {0, 0};
    if (n > 1) {
        replace_sort_with_moves(work.keys.data(), work.tags.data(), 0, n - 1, counting_left,
                                counting_right);
    }
    return counted;
}

// The records the insertions shift, all added up.
uint64_t shifted_records(const std::vector<InsertShift>& shifts) {
    uint64_t records = 0;
    for (const InsertShift& shift : shifts) {
        records += shift.from - shift.to;
    }
    return records;
}

FloorWork record_floor_work(const TestSet& set, const TestSet& sorted, const std::string& where) {
    FloorWork work{insert_shifts(set), replace_moves(set), false, {}};
    const uint32_t n = static_cast<uint32_t>(set.keys.size());
    for (const char* width : {"scalar", "sse2", "avx2", "avx512"}) {
        TestSet replayed = set;
        run_insert_floor(replayed.keys.data(), replayed.tags.data(), n, work.insert_shifts,
                         insert_replay_for(width));
        if (replayed.keys != sorted.keys || replayed.tags != sorted.tags) {
            fail("the insertion floor's recorded shifts of " + where + " do not sort the records");
        }
    }
    if (work.moves.moves <= most_recorded_moves) {
        TestSet recorded_result;
        work.replace = record_replace_work(set, recorded_result);
        work.replace_recorded = true;
        if (recorded_result.keys != sorted.keys || recorded_result.tags != sorted.tags) {
            fail("the replace floor's recorded work of " + where + " does not sort the records");
        }
    }
    return work;
}

TestSet make_set(const PatternRecipe& recipe) {
    TestSet set{std::vector<uint32_t>(recipe.records), std::vector<uint32_t>(recipe.records)};
    fill_family(recipe, set.keys.data(), set.tags.data());
    return set;
}

const SortForm& form_named(const std::string& name) {
    for (const SortForm& v : built_sort_forms()) {
        if (name == v.name) {
            if (!cpu_runs(v)) {
                usage("this CPU does not run the form " + name);
            }
            return v;
        }
    }
    usage("this build has no form " + name);
}

// The lines of one cell for a form: its sorts (with the straight ones beside a vector form), its
// floors and, for the straight form, the reference lines.
std::vector<Line> cell_lines(const SortForm& form, const FloorWork& floor, const MoveScan& scan,
                             std::vector<uint32_t>& scratch, std::vector<uint64_t>& packed) {
    std::vector<Line> lines;
    const bool straight = form.id == FormId::kStraight;
    auto insert_line = [](const SortForm& v) {
        return [&v](uint32_t* keys, uint32_t* tags, uint32_t n) { v.insert_sort(keys, tags, n); };
    };
    auto replace_line = [](const SortForm& v) {
        return [&v](uint32_t* keys, uint32_t* tags, uint32_t n) {
            if (n > 1) {
                v.replace_sort(keys, tags, 0, n - 1);
            }
        };
    };
    const SortForm& straight_form = built_sort_forms().front();
    lines.push_back({"insert", insert_line(form), true, false, {}});
    if (!straight) {
        lines.push_back({"insert_straight", insert_line(straight_form), true, false, {}});
    }
    lines.push_back({"replace", replace_line(form), true, false, {}});
    if (!straight) {
        lines.push_back({"replace_straight", replace_line(straight_form), true, false, {}});
    }
    const FloorWork* work = &floor;
    const InsertReplay* replay = &insert_replay_for(form.name);
    lines.push_back({"insert_floor",
                     [work, replay](uint32_t* keys, uint32_t* tags, uint32_t n) {
                         run_insert_floor(keys, tags, n, work->insert_shifts, *replay);
                     },
                     false,
                     false,
                     {}});
    const MoveScan* floor_scan = &scan;
    std::vector<uint32_t>* buffer = &scratch;
    if (floor.replace_recorded) {
        lines.push_back({"replace_floor",
                         [work, floor_scan, buffer](uint32_t* keys, uint32_t* tags, uint32_t) {
                             static volatile uint64_t hits = 0;
                             hits = hits + run_replace_floor(keys, tags, work->replace, *floor_scan,
                                                             *buffer);
                         },
                         false,
                         false,
                         {}});
    }
    if (straight) {
        std::vector<uint64_t>* p = &packed;
        auto packed_sort = [p](void (*sort)(uint64_t*, uint32_t)) {
            // run_line packs the records before the timing and unpacks them after it;
            // pack_unpack times the two apart.
            return [p, sort](uint32_t*, uint32_t*, uint32_t n) {
                sort(p->data(), n);
                keep(p->data());
            };
        };
        lines.push_back({"std_stable_sort", packed_sort(std_stable_sort_packed), true, true, {}});
        lines.push_back({"std_sort", packed_sort(std_sort_packed), true, true, {}});
        if (vqsort_built()) {
            lines.push_back({"vqsort", packed_sort(vqsort_packed), true, true, {}});
        }
        lines.push_back({"pack_unpack",
                         [p](uint32_t* keys, uint32_t* tags, uint32_t n) {
                             pack_records(keys, tags, p->data(), n);
                             keep(p->data());
                             unpack_records(p->data(), keys, tags, n);
                         },
                         false,
                         false,
                         {}});
    }
    return lines;
}

// One repetition of one line on a fresh copy of the set in the placed arrays (the suite's
// placement, so that a cell's times do not depend on where the heap put its arrays); a sort's
// result is checked.
void run_line(Line& line, const TestSet& set, const TestSet& sorted, PlacedSet& work,
              std::vector<uint64_t>& packed, const std::string& where) {
    work.copy_from(set);
    const uint32_t n = work.size();
    if (line.packed) {
        pack_records(set.keys.data(), set.tags.data(), packed.data(), n);
    }
    const double start = thread_cpu_ms();
    line.run(work.keys(), work.tags(), n);
    keep(work.keys());
    keep(work.tags());
    line.ms.push_back(thread_cpu_ms() - start);
    if (line.packed) {
        unpack_records(packed.data(), work.keys(), work.tags(), n);
    }
    if (line.checked && (!std::equal(sorted.keys.begin(), sorted.keys.end(), work.keys()) ||
                         !std::equal(sorted.tags.begin(), sorted.tags.end(), work.tags()))) {
        fail(line.name + " on " + where + " leaves other records than std::stable_sort");
    }
}

Cell time_cell(const PatternRecipe& recipe, const SortForm& form, const MoveScan& scan,
               uint32_t repetitions) {
    const std::string where = recipe_string(recipe);
    const TestSet set = make_set(recipe);
    const TestSet sorted = stably_sorted(set);
    const FloorWork floor = record_floor_work(set, sorted, where);
    std::vector<uint32_t> scratch(recipe.records);
    std::vector<uint64_t> packed(recipe.records);
    Cell cell{recipe, floor.moves.moves, floor.moves.stretch_positions,
              shifted_records(floor.insert_shifts), cell_lines(form, floor, scan, scratch, packed)};
    PlacedSet work(recipe.records, suite_tag_offset_bytes());
    for (uint32_t r = 0; r < repetitions; ++r) {
        // The lines in turn, every other repetition in the reverse order, so that no line always
        // follows the same one.
        for (size_t i = 0; i < cell.lines.size(); ++i) {
            const size_t at = r % 2 == 0 ? i : cell.lines.size() - 1 - i;
            run_line(cell.lines[at], set, sorted, work, packed, where);
        }
    }
    return cell;
}

// The slowest straight sort's median in the cell, in ms.
double slowest_straight_ms(const Cell& cell) {
    double slowest = 0;
    for (const Line& line : cell.lines) {
        if (line.name == "insert" || line.name == "replace") {
            slowest = std::max(slowest, median(line.ms));
        }
    }
    return slowest;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

std::string json_times(const std::vector<double>& ms) {
    std::string out = "[";
    char number[32];
    for (size_t i = 0; i < ms.size(); ++i) {
        std::snprintf(number, sizeof number, "%.6f", ms[i]);
        out += (i == 0 ? "" : ", ") + std::string(number);
    }
    return out + "]";
}

void write_json(const std::string& path, const SortForm& form, const MoveScan& scan,
                uint32_t repetitions, const std::vector<Cell>& cells,
                const std::vector<Stop>& stops) {
    std::ofstream out(path);
    out << "{\n  \"form\": " << json_string(form.name) << ",\n";
    out << "  \"seed\": " << json_string(std::to_string(suite_seed())) << ",\n";
    out << "  \"tag_offset_bytes\": " << suite_tag_offset_bytes() << ",\n";
    out << "  \"c_library_copy_features\": " << json_string(c_library_copy_features()) << ",\n";
    out << "  \"floor_scan\": " << json_string(scan.instruction_set) << ",\n";
    out << "  \"floor_replay\": " << json_string(insert_replay_for(form.name).instruction_set)
        << ",\n";
    out << "  \"vqsort_built\": " << (vqsort_built() ? "true" : "false") << ",\n";
    out << "  \"repetitions\": " << repetitions << ",\n  \"families\": [";
    auto grid = [](const std::vector<double>& values) {
        std::string text = "[";
        for (size_t i = 0; i < values.size(); ++i) {
            text += (i == 0 ? "" : ", ") + format_parameter_value(values[i]);
        }
        return text + "]";
    };
    for (size_t f = 0; f < all_input_families().size(); ++f) {
        const FamilyInfo& info = all_input_families()[f];
        out << (f == 0 ? "\n" : ",\n") << "    {\"name\": " << json_string(info.name)
            << ", \"parameter\": " << json_string(info.parameter)
            << ", \"description\": " << json_string(info.description)
            << ", \"lowest\": " << format_parameter_value(info.lowest)
            << ", \"highest\": " << format_parameter_value(info.highest)
            << ", \"integral\": " << (info.integral ? "true" : "false")
            << ", \"quick_grid\": " << grid(info.quick_grid)
            << ", \"full_grid\": " << grid(info.full_grid) << "}";
    }
    out << "\n  ],\n  \"cells\": [";
    for (size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        const FamilyInfo& info = family_info(cell.recipe.family);
        out << (c == 0 ? "\n" : ",\n")
            << "    {\"recipe\": " << json_string(recipe_string(cell.recipe))
            << ", \"family\": " << json_string(info.name)
            << ", \"parameter\": " << json_string(info.parameter)
            << ", \"value\": " << format_parameter_value(cell.recipe.value)
            << ", \"records\": " << cell.recipe.records << ", \"replace_moves\": " << cell.moves
            << ", \"replace_stretch_positions\": " << cell.stretch_positions
            << ", \"insert_shifted_records\": " << cell.shifted_records << ",\n     \"ms\": {";
        for (size_t i = 0; i < cell.lines.size(); ++i) {
            out << (i == 0 ? "" : ", ") << json_string(cell.lines[i].name) << ": "
                << json_times(cell.lines[i].ms);
        }
        out << "}}";
    }
    out << "\n  ],\n  \"stopped\": [";
    for (size_t s = 0; s < stops.size(); ++s) {
        const FamilyInfo& info = family_info(stops[s].family);
        char predicted[32];
        std::snprintf(predicted, sizeof predicted, "%.1f", stops[s].predicted_ms);
        out << (s == 0 ? "\n" : ",\n") << "    {\"family\": " << json_string(info.name)
            << ", \"value\": " << format_parameter_value(stops[s].value)
            << ", \"records\": " << stops[s].records << ", \"predicted_ms\": " << predicted << "}";
    }
    out << "\n  ]\n}\n";
    out.close();
    if (!out) {
        fail("cannot write " + path);
    }
}

struct Options {
    bool list_forms = false;
    bool list_families = false;
    std::string form;
    std::string grid;
    std::string cells_in;
    std::string cells_out;
    std::string out;
    std::vector<std::string> families;
    std::vector<uint32_t> records;
    uint32_t repetitions = 5;
    double limit_ms = 2000;
};

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
        if (arg == "--forms") {
            o.list_forms = true;
        } else if (arg == "--list-families") {
            o.list_families = true;
        } else if (name == "--form") {
            o.form = value;
        } else if (name == "--grid") {
            o.grid = value;
        } else if (name == "--cells") {
            o.cells_in = value;
        } else if (name == "--cells-out") {
            o.cells_out = value;
        } else if (name == "--out") {
            o.out = value;
        } else if (name == "--families") {
            o.families = split(value, ',');
        } else if (name == "--records") {
            for (const std::string& n : split(value, ',')) {
                const long parsed = std::strtol(n.c_str(), nullptr, 10);
                if (parsed < 1 || parsed > 10000000) {
                    usage("not a number of records: " + n);
                }
                o.records.push_back(static_cast<uint32_t>(parsed));
            }
        } else if (name == "--repetitions") {
            const long parsed = std::strtol(value.c_str(), nullptr, 10);
            if (parsed < 1 || parsed > 1000) {
                usage("not a number of repetitions: " + value);
            }
            o.repetitions = static_cast<uint32_t>(parsed);
        } else if (name == "--most-recorded-moves") {
            char* end = nullptr;
            most_recorded_moves = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0') {
                usage("not a number of moves: " + value);
            }
        } else if (name == "--limit-ms") {
            o.limit_ms = std::strtod(value.c_str(), nullptr);
            if (!(o.limit_ms > 0)) {
                usage("not a time limit: " + value);
            }
        } else {
            usage("unknown argument " + arg);
        }
    }
    return o;
}

// The straight form's run: picks the cells as it times them.
std::vector<Cell> sweep_grid(const Options& o, const SortForm& form, const MoveScan& scan,
                             std::vector<Stop>& stops) {
    if (o.grid != "quick" && o.grid != "full") {
        usage("the straight form's run needs --grid=quick or --grid=full");
    }
    std::vector<uint32_t> sizes = o.records;
    if (sizes.empty()) {
        sizes = o.grid == "quick" ? std::vector<uint32_t>{10000, 30000}
                                  : std::vector<uint32_t>{10000, 20000, 50000, 100000};
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<InputFamily> families;
    for (const std::string& name : o.families) {
        InputFamily f{};
        if (!find_family(name, f)) {
            usage("no input family " + name);
        }
        families.push_back(f);
    }
    if (families.empty()) {
        for (const FamilyInfo& info : all_input_families()) {
            families.push_back(info.family);
        }
    }
    std::vector<Cell> cells;
    for (InputFamily family : families) {
        const FamilyInfo& info = family_info(family);
        for (double value : o.grid == "quick" ? info.quick_grid : info.full_grid) {
            double last_ms = 0;
            uint32_t last_records = 0;
            for (uint32_t n : sizes) {
                if (last_records != 0) {
                    const double growth = static_cast<double>(n) / last_records;
                    const double predicted = last_ms * growth * growth;
                    if (predicted > o.limit_ms) {
                        for (uint32_t skipped : sizes) {
                            if (skipped >= n) {
                                stops.push_back({family, value, skipped, predicted});
                            }
                        }
                        break;
                    }
                }
                cells.push_back(
                    time_cell({family, value, n, suite_seed()}, form, scan, o.repetitions));
                last_ms = slowest_straight_ms(cells.back());
                last_records = n;
                std::fprintf(stderr, "%s: slowest straight sort %.1f ms\n",
                             recipe_string(cells.back().recipe).c_str(), last_ms);
            }
        }
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = parse_options(argc, argv);
    if (o.list_forms) {
        for (const SortForm& v : built_sort_forms()) {
            if (cpu_runs(v)) {
                std::cout << v.name << "\n";
            }
        }
        return 0;
    }
    if (o.list_families) {
        for (const FamilyInfo& info : all_input_families()) {
            std::cout << info.name << "\n";
        }
        return 0;
    }
    if (o.form.empty() || o.out.empty()) {
        usage("--form and --out are needed");
    }
    const SortForm& form = form_named(o.form);
    const MoveScan& scan = move_scan_for(form.name);
    std::fprintf(stderr, "c_library_copy_features: %s\n", c_library_copy_features().c_str());
    std::vector<Cell> cells;
    std::vector<Stop> stops;
    if (form.id == FormId::kStraight) {
        if (o.cells_out.empty()) {
            usage("the straight form's run needs --cells-out");
        }
        cells = sweep_grid(o, form, scan, stops);
        std::ofstream list(o.cells_out);
        for (const Cell& cell : cells) {
            list << recipe_string(cell.recipe) << "\n";
        }
        if (!list) {
            fail("cannot write " + o.cells_out);
        }
    } else {
        if (o.cells_in.empty()) {
            usage("a vector form's run needs --cells");
        }
        std::ifstream list(o.cells_in);
        if (!list) {
            fail("cannot read " + o.cells_in);
        }
        std::string line;
        while (std::getline(list, line)) {
            PatternRecipe recipe{};
            if (!parse_recipe(line, recipe)) {
                fail("not a recipe in " + o.cells_in + ": " + line);
            }
            cells.push_back(time_cell(recipe, form, scan, o.repetitions));
            std::fprintf(stderr, "%s: done\n", line.c_str());
        }
    }
    write_json(o.out, form, scan, o.repetitions, cells, stops);
    return 0;
}
