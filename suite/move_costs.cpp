// The cost of one move, each vector form's against the straight form's, by the stretch's length and
// the share of its positions that hold the chain key: the figures each form's straight_moves_below
// (form_choices.h) is chosen by.
//
// Usage: move_costs [repetitions = 7] [stretches = a list such as 0-16,31,32,64]
//                   [overlap = none | key | tag]
//
// With `key` (or `tag`) each move first stores one key (tag) of its stretch with a scalar store,
// as a partition's moves find the positions the move before them wrote: the cost of a vector
// load that has to wait for a narrower store to reach the cache.
//
// Each cell makes pairs of moves on 128 arrays of stretch + 2 records at 16 alignments, each with
// its own draw of chain positions (fewer arrays, and a branch predictor learns the straight
// move's branches of short stretches, which a sort does not repeat):
// replace_right carries the first record to the last position, then replace_left carries it back,
// which leaves the arrays as they were. The forms take turns, repetition by repetition (the
// straight form first in even ones, last in odd ones); the median of each form's repetitions, in
// thread CPU nanoseconds per move, is printed with the straight form's and their ratio.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "sort.h"
#include "sort_forms.h"
#include "suite_data.h"

namespace {

constexpr uint32_t kArrays = 128;
constexpr uint32_t kChainKey = 1000;
constexpr uint32_t kCarriedKey = 5;

// The arrays of one cell: array a starts a % 16 records past a 64-byte boundary.
struct Cell {
    uint32_t stretch;
    std::vector<uint32_t> keys;  // kArrays slots of `slot` records each
    std::vector<uint32_t> tags;
    uint32_t slot;
    uint32_t start(uint32_t a) const { return a * slot + a % 16; }
};

Cell make_cell(uint32_t stretch, double density, std::mt19937& rng) {
    Cell cell;
    cell.stretch = stretch;
    cell.slot = (stretch + 2 + 16 + 15) / 16 * 16;
    cell.keys.assign(size_t{kArrays} * cell.slot + 64, 7);
    cell.tags.assign(cell.keys.size(), 0);
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    for (uint32_t a = 0; a < kArrays; ++a) {
        uint32_t* k = cell.keys.data() + cell.start(a);
        uint32_t* t = cell.tags.data() + cell.start(a);
        k[0] = kCarriedKey;
        for (uint32_t i = 1; i <= stretch; ++i) {
            k[i] = draw(rng) < density ? kChainKey : 2000 + i;
        }
        k[stretch + 1] = kChainKey;
        for (uint32_t i = 0; i < stretch + 2; ++i) {
            t[i] = i;
        }
    }
    return cell;
}

// What each move finds written just before it, as a partition's next move does: nothing (the
// arrays were last written a whole round before), or a scalar store of the key, or of the tag, at
// the middle of the stretch (its own value again, so the arrays do not change), the store still
// in flight when the move loads the stretch.
enum class Overlap { kNone, kKey, kTag };

// Thread CPU nanoseconds per move of `pairs` rounds of move pairs over the cell's arrays.
double time_moves(Cell& cell, MoveFn left, MoveFn right, uint32_t pairs, Overlap overlap) {
    const uint32_t last = cell.stretch + 1;
    const uint32_t middle = last / 2;
    auto touch = [&](uint32_t* keys, uint32_t* tags) {
        if (overlap == Overlap::kKey) {
            *static_cast<volatile uint32_t*>(keys + middle) = keys[middle];
        } else if (overlap == Overlap::kTag) {
            *static_cast<volatile uint32_t*>(tags + middle) = tags[middle];
        }
    };
    const double start = thread_cpu_ms();
    for (uint32_t round = 0; round < pairs; ++round) {
        for (uint32_t a = 0; a < kArrays; ++a) {
            uint32_t* keys = cell.keys.data() + cell.start(a);
            uint32_t* tags = cell.tags.data() + cell.start(a);
            touch(keys, tags);
            right(keys, tags, 0, last);
        }
        for (uint32_t a = 0; a < kArrays; ++a) {
            uint32_t* keys = cell.keys.data() + cell.start(a);
            uint32_t* tags = cell.tags.data() + cell.start(a);
            touch(keys, tags);
            left(keys, tags, 0, last);
        }
    }
    return (thread_cpu_ms() - start) * 1e6 / (2.0 * kArrays * pairs);
}

// The CPU's model name, as /proc/cpuinfo gives it ("unknown" where there is none).
std::string cpu_model() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

std::vector<uint32_t> parse_stretches(const std::string& text) {
    std::vector<uint32_t> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string item = text.substr(at, comma - at);
        const size_t dash = item.find('-');
        const auto from = static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10));
        const auto to =
            dash == std::string::npos
                ? from
                : static_cast<uint32_t>(std::strtoul(item.c_str() + dash + 1, nullptr, 10));
        for (uint32_t s = from; s <= to; ++s) {
            out.push_back(s);
        }
        at = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
    const std::vector<uint32_t> stretches = parse_stretches(
        argc > 2 ? argv[2]
                 : "0-16,20,24,28,31-33,40,48,56,63-65,80,96,112,127-129,160,192,224,255,256");
    const std::string overlap_name = argc > 3 ? argv[3] : "none";
    const Overlap overlap = overlap_name == "key"   ? Overlap::kKey
                            : overlap_name == "tag" ? Overlap::kTag
                                                    : Overlap::kNone;
    if (repetitions < 1 || stretches.empty() ||
        (overlap == Overlap::kNone && overlap_name != "none")) {
        std::fprintf(stderr, "usage: %s [repetitions] [stretches] [none|key|tag]\n", argv[0]);
        return 2;
    }
    std::vector<const SortForm*> forms;
    for (const SortForm& form : built_sort_forms()) {
        if (cpu_runs(form)) {
            forms.push_back(&form);
        }
    }
    std::printf("cpu: %s\n", cpu_model().c_str());
    std::printf("ns per move (thread CPU, median of %d, overlap %s); ratio = form / straight\n",
                repetitions, overlap_name.c_str());
    std::printf("%8s %7s", "stretch", "density");
    for (const SortForm* form : forms) {
        std::printf(" %9s", form->name);
    }
    for (size_t f = 1; f < forms.size(); ++f) {
        std::printf(" %8s/s", forms[f]->name);
    }
    std::printf("\n");
    std::mt19937 rng(20270103);
    for (const double density : {0.0, 0.125, 0.5, 1.0}) {
        for (const uint32_t stretch : stretches) {
            Cell cell = make_cell(stretch, density, rng);
            // About 20 microseconds of moves per repetition and form.
            const uint32_t pairs = std::max(4u, 20000u / (20u + stretch) / kArrays * 4u);
            std::vector<std::vector<double>> times(forms.size());
            for (int rep = 0; rep < repetitions; ++rep) {
                for (size_t i = 0; i < forms.size(); ++i) {
                    const size_t f = rep % 2 == 0 ? i : forms.size() - 1 - i;
                    times[f].push_back(time_moves(cell, forms[f]->replace_left,
                                                  forms[f]->replace_right, pairs, overlap));
                }
            }
            std::printf("%8u %7.3f", stretch, density);
            std::vector<double> medians;
            for (auto& t : times) {
                medians.push_back(median(t));
                std::printf(" %9.2f", medians.back());
            }
            for (size_t f = 1; f < forms.size(); ++f) {
                std::printf(" %10.2f", medians[f] / medians[0]);
            }
            std::printf("\n");
        }
    }
    return 0;
}
