// Times a sort's fast form against its straight form on the same generated data, interleaved
// (straight, fast, straight, fast, ...) so that a shared machine's changing load falls on both
// alike, and prints the median of the pairwise ratios.
//
// Usage: fast_vs_straight insert|replace [records = 100000] [pairs = 9] [form = fastest]
//                         [pattern = program_data]
// where form is one of the built vector forms (sse2, avx2, avx512) or "fastest", and pattern one of
// the input patterns' names (input_patterns.h), made from SORTBENCH_SEED or the default seed.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sort.h"
#include "sort_forms.h"
#include "suite_data.h"

namespace {

void print_cpu_flags() {
    __builtin_cpu_init();
    std::printf("cpu flags:");
    // The builtin takes string literals only.
#define SORTBENCH_PRINT_FLAG(flag)           \
    if (__builtin_cpu_supports(flag) != 0) { \
        std::printf(" %s", flag);            \
    }
    SORTBENCH_PRINT_FLAG("sse2")
    SORTBENCH_PRINT_FLAG("avx")
    SORTBENCH_PRINT_FLAG("avx2")
    SORTBENCH_PRINT_FLAG("avx512f")
    SORTBENCH_PRINT_FLAG("avx512bw")
    SORTBENCH_PRINT_FLAG("avx512vl")
#undef SORTBENCH_PRINT_FLAG
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The argument count is tested first, so argv[1] is read only when it was given. Status 2
    // marks a request that cannot be run; status 1 is kept for a sort that fails its order check.
    if (argc < 2 || (std::strcmp(argv[1], "insert") != 0 && std::strcmp(argv[1], "replace") != 0)) {
        std::fprintf(stderr, "usage: %s insert|replace [records] [pairs] [form] [pattern]\n",
                     argv[0]);
        return 2;
    }
    const bool insert = std::strcmp(argv[1], "insert") == 0;
    const uint32_t n =
        argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 100000;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 9;
    const std::string form = argc > 4 ? argv[4] : "fastest";
    const std::string pattern_text = argc > 5 ? argv[5] : "program_data";
    // Stays null when no name matches, which ends the run below, unlike an unmatched form name,
    // which falls back to the fastest form.
    const InputPattern* pattern = nullptr;
    for (const InputPattern& p : all_input_patterns()) {
        if (pattern_text == pattern_name(p)) {
            pattern = &p;
        }
    }
    if (pattern == nullptr) {
        std::fprintf(stderr, "no input pattern is named %s\n", pattern_text.c_str());
        return 2;
    }
    // Text that is not a number parses as 0 and is refused here too. The final minimum and maximum
    // are dereferenced, so they need at least one ratio.
    if (n < 2 || pairs < 1) {
        std::fprintf(stderr, "need at least 2 records and 1 pair\n");
        return 2;
    }

    // "fastest" needs no case of its own: it is the preset, and the loop replaces it only when a
    // built form has the given name.
    const SortForm* fast = &fastest_sort_form();
    for (const SortForm& v : built_sort_forms()) {
        if (form == v.name) {
            fast = &v;
        }
    }
    // Must come before the first timed run, since executing instructions the CPU lacks would kill
    // the program.
    if (!cpu_runs(*fast)) {
        std::fprintf(stderr, "this CPU does not run the %s form\n", fast->name);
        return 2;
    }
    // Relies on the list of built forms starting with the straight one.
    const SortForm& straight = built_sort_forms().front();

    const TestSet& set = test_set(*pattern, n);
    TestSet work = set;
    // Each run first refills `work` from the untouched `set`, so both forms sort the same unsorted
    // input and not an earlier run's result. The copy comes before the clock starts and the order
    // check after it stops, so neither is in the returned milliseconds.
    auto time_one = [&](const SortForm& v) {
        copy_set(set, work);
        const auto start = std::chrono::steady_clock::now();
        if (insert) {
            v.insert_sort(work.keys.data(), work.tags.data(), n);
        } else {
            // The replace sort takes an inclusive last index, where the insertion sort takes a
            // record count.
            v.replace_sort(work.keys.data(), work.tags.data(), 0, n - 1);
        }
        const auto stop = std::chrono::steady_clock::now();
        if (check_order(work.keys.data(), work.tags.data(), n) != 0) {
            std::fprintf(stderr, "%s form left an unsorted result\n", v.name);
            std::exit(1);
        }
        return std::chrono::duration<double, std::milli>(stop - start).count();
    };

    std::vector<double> straight_ms, fast_ms, ratios;
    for (int p = 0; p < pairs; ++p) {
        straight_ms.push_back(time_one(straight));
        fast_ms.push_back(time_one(*fast));
        // Above 1 means the fast form won: 30 ms against 10 ms gives 3.00.
        ratios.push_back(straight_ms.back() / fast_ms.back());
        std::printf("pair %d: straight %.2f ms, %s %.2f ms, ratio %.2f\n", p + 1,
                    straight_ms.back(), fast->name, fast_ms.back(), ratios.back());
    }

    // Counted on `set`, because `work` is already sorted by now.
    const uint64_t compares = insert ? insert_compares(set) : replace_move_compares(set);
    print_cpu_flags();
    std::printf("%s_sort, %s, %u records (seed %llu), %d interleaved pairs, form %s\n",
                insert ? "insert" : "replace", pattern_name(*pattern), n,
                static_cast<unsigned long long>(suite_seed()), pairs, fast->name);
    std::printf("median straight %.2f ms, median %s %.2f ms\n", median(straight_ms), fast->name,
                median(fast_ms));
    // The median is in milliseconds, so 1e6 turns it into nanoseconds: 5,000,000 comparisons in 2
    // ms print as 2.500 per ns.
    std::printf("straight form: %llu %skey comparisons, %.3f per ns (median run)\n",
                static_cast<unsigned long long>(compares), insert ? "" : "move ",
                static_cast<double>(compares) / (median(straight_ms) * 1e6));
    // This can differ from the ratio of the two medians above. Straight times 10, 20, 30 against
    // fast times 5, 4, 10 give ratios 2, 5, 3 with median 3, while the medians 20 and 5 would give
    // 4.
    std::printf("median of pairwise ratios straight/fast: %.2f (min %.2f, max %.2f)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
