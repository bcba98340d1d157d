// Differential fuzzer for the two sorts: each must leave the range lo..hi exactly as a stable
// sort by key does, and every position outside the range as it was.
//
// Input layout:
//   byte 0      bits 0-1 key alphabet (2, 8 or 256 values from one byte, or four raw bytes),
//               bit 2 the top-bit flag (see KeyAlphabet), bit 3 swap lo and hi (lo >= hi must
//               leave everything untouched)
//   bytes 1-4   two 16-bit little-endian numbers, reduced modulo the record count: lo and hi
//   rest        the keys of the whole array, one byte (or four) each
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "sort.h"
#include "sort_forms.h"

namespace {

// Every sort is called through the same inclusive-range form.
using RangeSort = std::function<void(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi)>;

RangeSort insert_sort_on_range(InsertSortFn insert) {
    return [insert](uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
        if (lo < hi) {
            insert(keys + lo, tags + lo, hi - lo + 1);
        }
    };
}

struct NamedSort {
    std::string name;
    RangeSort sort;
};

// Each entry must give exactly the stable sort's result: the program's own entry points, and the
// straight and every vector form of both sorts that this CPU runs, which therefore also agree
// with each other.
const std::vector<NamedSort>& sorts_to_check() {
    static const std::vector<NamedSort> sorts = [] {
        std::vector<NamedSort> list = {{"insert_sort", insert_sort_on_range(insert_sort)},
                                       {"replace_sort", replace_sort}};
        for (const SortForm& v : built_sort_forms()) {
            if (cpu_runs(v)) {
                list.push_back(
                    {std::string("insert_sort/") + v.name, insert_sort_on_range(v.insert_sort)});
                list.push_back({std::string("replace_sort/") + v.name, v.replace_sort});
            }
        }
        return list;
    }();
    return sorts;
}

constexpr uint32_t kMaxRecords = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const uint8_t mode = in.byte();
    uint32_t lo = in.u16();
    uint32_t hi = in.u16();

    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;
    read_records(in, alphabet_from(mode), kMaxRecords, keys, tags);
    const auto n = static_cast<uint32_t>(keys.size());
    if (n == 0) {
        return 0;
    }
    lo %= n;
    hi %= n;
    if (lo > hi) {
        std::swap(lo, hi);
    }
    if ((mode & 8u) != 0) {
        std::swap(lo, hi);
    }

    // The stable sort by key of lo..hi, everything else as it was.
    std::vector<uint32_t> want_keys = keys;
    std::vector<uint32_t> want_tags = tags;
    if (lo < hi) {
        std::vector<std::pair<uint32_t, uint32_t>> range;
        for (uint32_t i = lo; i <= hi; ++i) {
            range.emplace_back(keys[i], tags[i]);
        }
        std::stable_sort(range.begin(), range.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (uint32_t i = lo; i <= hi; ++i) {
            want_keys[i] = range[i - lo].first;
            want_tags[i] = range[i - lo].second;
        }
    }

    for (const NamedSort& s : sorts_to_check()) {
        // Exactly n elements each, so that AddressSanitizer sees any access past the array.
        std::vector<uint32_t> got_keys = keys;
        std::vector<uint32_t> got_tags = tags;
        s.sort(got_keys.data(), got_tags.data(), lo, hi);
        if (got_keys != want_keys || got_tags != want_tags) {
            const std::string context = "lo " + std::to_string(lo) + ", hi " + std::to_string(hi);
            report_mismatch(s.name.c_str(), context.c_str(), got_keys, got_tags, want_keys,
                            want_tags);
        }
    }
    return 0;
}
