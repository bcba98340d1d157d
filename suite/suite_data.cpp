/*
 * Builds and caches the record sets that sorts are timed on, places their arrays in memory, and
 * works out expected results and comparison counts. A set is made on first request, kept in a
 * function-local static map and handed out by reference; the sorted sets are derived from the
 * unsorted ones, so asking for a sorted set also fills the unsorted cache. Seed and tag offset are
 * read once and then stay fixed for the process. Timed work runs on copies, so the cached sets
 * remain as they were filled.
 */
#include "suite_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__)) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
// __GLIBC__ is defined by the C library's own headers, so this test has to come after the standard
// includes. Where the macro stays undefined, the later #if tests read it as 0 and take the
// fallback.
#define SORTBENCH_GLIBC_X86_FEATURES 1
#endif

#include "sort.h"
#include "sort_forms.h"

void copy_set(const TestSet& set, TestSet& work) {
    std::copy(set.keys.begin(), set.keys.end(), work.keys.begin());
    std::copy(set.tags.begin(), set.tags.end(), work.tags.begin());
}

namespace {

constexpr uintptr_t kLineBytes = 64;

// The first word of `storage` at `offset_bytes` past a cache line's start.
uint32_t* placed_in(std::vector<uint32_t>& storage, uint32_t offset_bytes) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage.data());
    // Rounds up to the next line start, or stays put if already on one. With start 16 bytes past a
    // line and an offset of 4, the result lies (48 + 4) / 4 = 13 words into the storage. The 32
    // spare words cover the worst case, since both parts are below 64 bytes.
    const uintptr_t line = (start + kLineBytes - 1) & ~(kLineBytes - 1);
    return storage.data() + (line - start + offset_bytes) / sizeof(uint32_t);
}

}  // namespace

// Room for the way up to a line's start and the offset past it (each below a line).
PlacedSet::PlacedSet(uint32_t n, uint32_t tag_offset_bytes)
    : n_(n),
      key_storage_(n + 2 * kLineBytes / sizeof(uint32_t)),
      tag_storage_(n + 2 * kLineBytes / sizeof(uint32_t)),
      keys_(placed_in(key_storage_, 0)),
      tags_(placed_in(tag_storage_, tag_offset_bytes % kLineBytes)) {}

void PlacedSet::copy_from(const TestSet& set) {
    std::copy(set.keys.begin(), set.keys.end(), keys_);
    std::copy(set.tags.begin(), set.tags.end(), tags_);
}

// Takes n_ records from the placed pointers, not the whole storage vectors, which also hold the
// padding words.
TestSet PlacedSet::records() const {
    return {std::vector<uint32_t>(keys_, keys_ + n_), std::vector<uint32_t>(tags_, tags_ + n_)};
}

uint32_t suite_tag_offset_bytes() {
    // The lambda initialises a static, so the environment is read and checked on the first call
    // only.
    static const uint32_t offset = [] {
        const char* text = std::getenv("SORTBENCH_TAG_OFFSET");
        if (text == nullptr || *text == '\0') {
            return 0u;
        }
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        // Text left over after the number fails as well: "60" passes, while "64", "6" and "8x" end
        // the program.
        if (*end != '\0' || value >= kLineBytes || value % sizeof(uint32_t) != 0) {
            std::fprintf(stderr, "SORTBENCH_TAG_OFFSET=%s: not a multiple of 4 bytes below 64\n",
                         text);
            std::exit(2);
        }
        return static_cast<uint32_t>(value);
    }();
    return offset;
}

uint64_t suite_seed() {
    static const uint64_t seed = pattern_seed_from_environment();
    return seed;
}

const TestSet& test_set(InputPattern pattern, uint32_t n) {
    // Map nodes do not move when others are added, so references returned earlier stay valid.
    static std::map<std::pair<InputPattern, uint32_t>, TestSet> sets;
    auto found = sets.find({pattern, n});
    if (found == sets.end()) {
        TestSet set{std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
        fill_pattern(pattern, suite_seed(), set.keys.data(), set.tags.data(), n);
        found = sets.emplace(std::make_pair(pattern, n), std::move(set)).first;
    }
    return found->second;
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Takes the values by copy, so sorting them leaves the caller's repetitions in the order they were
// run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t m = values.size() / 2;
    // The empty case is tested first because the other branches index the vector. For 4, 1, 3, 2
    // the sorted middle pair is 2 and 3, giving 2.5.
    return values.empty()           ? 0.0
           : values.size() % 2 != 0 ? values[m]
                                    : (values[m - 1] + values[m]) / 2;
}

TestSet stably_sorted(const TestSet& set) {
    const size_t n = set.keys.size();
    std::vector<std::pair<uint32_t, uint32_t>> records(n);
    for (size_t i = 0; i < n; ++i) {
        records[i] = {set.keys[i], set.tags[i]};
    }
    // Compares keys alone: comparing whole pairs would order equal keys by tag. Records (5, 9),
    // (5, 2) keep that order.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TestSet sorted{std::vector<uint32_t>(n), std::vector<uint32_t>(n)};
    for (size_t i = 0; i < n; ++i) {
        sorted.keys[i] = records[i].first;
        sorted.tags[i] = records[i].second;
    }
    return sorted;
}

const TestSet& sorted_set(InputPattern pattern, uint32_t n) {
    static std::map<std::pair<InputPattern, uint32_t>, TestSet> sets;
    auto found = sets.find({pattern, n});
    if (found == sets.end()) {
        found = sets.emplace(std::make_pair(pattern, n), stably_sorted(test_set(pattern, n))).first;
    }
    return found->second;
}

TestSet found_input_set(const FoundInput& input) {
    TestSet set{std::vector<uint32_t>(input.point.records),
                std::vector<uint32_t>(input.point.records)};
    fill_found_input(input, set.keys.data(), set.tags.data());
    return set;
}

const TestSet& found_test_set(size_t index) {
    static std::map<size_t, TestSet> sets;
    auto found = sets.find(index);
    if (found == sets.end()) {
        found = sets.emplace(index, found_input_set(kept_found_inputs().at(index))).first;
    }
    return found->second;
}

const TestSet& found_sorted_set(size_t index) {
    static std::map<size_t, TestSet> sets;
    auto found = sets.find(index);
    if (found == sets.end()) {
        found = sets.emplace(index, stably_sorted(found_test_set(index))).first;
    }
    return found->second;
}

namespace {

// Held outside the functions because the move signature has no parameter to carry a counter.
uint64_t move_compares = 0;

// The straight moves, counting the comparisons each makes: one per position of its stretch.
void counting_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    // Derived from the bounds rather than observed in the move: records 2..5 add 3.
    move_compares += last - first;
    replace_left_straight(keys, tags, first, last);
}

void counting_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    move_compares += last - first;
    replace_right_straight(keys, tags, first, last);
}

}  // namespace

uint64_t replace_move_compares(const TestSet& set) {
    TestSet work = set;
    const uint32_t n = static_cast<uint32_t>(work.keys.size());
    // Starts from zero so that moves counted for an earlier set are not added in.
    move_compares = 0;
    // For an empty set n - 1 would wrap round to the largest uint32_t, and a single record needs
    // no moves.
    if (n > 1) {
        replace_sort_with_moves(work.keys.data(), work.tags.data(), 0, n - 1, counting_left,
                                counting_right);
    }
    return move_compares;
}

// Gets the count without running the insertion sort, in O(n log n) steps instead of quadratic
// ones. For keys 3, 1, 2 there are 2 shifts and 1 stop, so 3 comparisons.
uint64_t insert_compares(const TestSet& set) {
    // Shifts are the pairs out of order; counted while merging, bottom up, as a stable merge sort
    // of the keys would meet them.
    std::vector<uint32_t> keys = set.keys;
    std::vector<uint32_t> merged(keys.size());
    const size_t n = keys.size();
    uint64_t shifts = 0;
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are cut to n, so a last run without a partner has mid == hi and is
            // simply copied.
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                // Strictly less: equal keys are taken from the left run and add no shift, as a
                // stable insertion would not move past them.
                if (keys[b] < keys[a]) {
                    // The left run is sorted, so every key still waiting in it is also greater
                    // than keys[b] and would be shifted by it.
                    shifts += mid - a;
                    merged[out++] = keys[b++];
                } else {
                    merged[out++] = keys[a++];
                }
            }
            while (a < mid) {
                merged[out++] = keys[a++];
            }
            while (b < hi) {
                merged[out++] = keys[b++];
            }
        }
        // The pass wrote all n positions of merged, which becomes the input of the next, wider
        // pass.
        keys.swap(merged);
    }
    // Each record but the first is stopped by a smaller or equal key unless it goes to position 0,
    // which is what happens exactly when its key is below all keys before it.
    uint64_t stops = n > 0 ? n - 1 : 0;
    // Reads set.keys, since keys is sorted by now and no longer shows the order of arrival.
    uint32_t least = n > 0 ? set.keys[0] : 0;
    for (size_t i = 1; i < n; ++i) {
        if (set.keys[i] < least) {
            least = set.keys[i];
            --stops;
        }
    }
    return shifts + stops;
}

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

bool c_library_copies_within(const std::string& form, std::string& in_use) {
    in_use.clear();
#if SORTBENCH_GLIBC_X86_FEATURES
    auto check = [&in_use](const char* name, bool on) {
        if (on) {
            in_use += std::string(in_use.empty() ? "" : " ") + name;
        }
    };
    // The two tests add up: sse2 goes through both, avx2 through this one only. With just AVX2 and
    // AVX active, avx2 passes and sse2 fails with "AVX2 AVX".
    if (form == "sse2" || form == "avx2") {
        check("AVX512F", CPU_FEATURE_ACTIVE(AVX512F));
        check("AVX512VL", CPU_FEATURE_ACTIVE(AVX512VL));
    }
    if (form == "sse2") {
        check("AVX2", CPU_FEATURE_ACTIVE(AVX2));
        check("AVX", CPU_FEATURE_ACTIVE(AVX));
    }
#else
    (void)form;
#endif
    // Without the feature macros nothing was added, so the answer is true for each form.
    return in_use.empty();
}
