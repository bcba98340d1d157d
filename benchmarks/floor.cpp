/*
 * Works out ahead of time what each sort does to a set, so that this work can be repeated without
 * the sort around it. For the insertion sort, insert_positions derives every target index by
 * counting and replay_insert_shifts then performs the block moves. For the replace sort,
 * replace_move_stretches runs a real sort on a copy with wrapper moves that log their range before
 * forwarding to the fastest form. The logged stretches are input for one of the scans, chosen from
 * a table built once. The logging goes through file-level pointers, so one recording must finish
 * before another starts.
 */
#include "floor.h"

#include <algorithm>
#include <cstring>

#include "sort_variants.h"
#if SORTBENCH_FLOOR_X86
#include "floor_scans.h"
#endif

std::vector<uint32_t> insert_positions(const TestSet& set) {
    const size_t n = set.keys.size();
    // Rank of each key among the distinct keys (from 1), and a Fenwick tree counting, per rank,
    // the records seen so far: the records before i with a key not above keys[i] are the prefix
    // count up to its rank.
    std::vector<uint32_t> distinct = set.keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<uint32_t> tree(distinct.size() + 1, 0);
    std::vector<uint32_t> positions(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const size_t rank = static_cast<size_t>(
            std::lower_bound(distinct.begin(), distinct.end(), set.keys[i]) - distinct.begin() + 1);
        uint32_t not_above = 0;
        // Clearing the lowest set bit walks the prefix: rank 6 adds tree[6] and tree[4].
        for (size_t r = rank; r > 0; r &= r - 1) {
            not_above += tree[r];
        }
        positions[i] = not_above;
        // Counted after the query, so a record never counts itself. Keys 5, 3, 5 have ranks 2, 1,
        // 2 and get positions 0, 0, 2: the second 5 lands behind its equal.
        for (size_t r = rank; r < tree.size(); r += r & (~r + 1)) {
            ++tree[r];
        }
    }
    return positions;
}

void replay_insert_shifts(uint32_t* keys, uint32_t* tags, const uint32_t* positions, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t j = positions[i];
        if (j == i) {
            continue;
        }
        // Saved first, because the shift overwrites slot i.
        const uint32_t key = keys[i];
        const uint32_t tag = tags[i];
        std::memmove(keys + j + 1, keys + j, (i - j) * sizeof(uint32_t));
        std::memmove(tags + j + 1, tags + j, (i - j) * sizeof(uint32_t));
        keys[j] = key;
        tags[j] = tag;
    }
}

namespace {

std::vector<MoveStretch>* recorded = nullptr;
MoveFn recorded_left = nullptr;
MoveFn recorded_right = nullptr;

void recording_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    // Logged before forwarding, since the move overwrites keys[first]. With first 3 and last 7 the
    // stretch is 3..6; the right-hand wrapper logs 4..7 with keys[7].
    recorded->push_back({first, last - 1, keys[first], 1});
    recorded_left(keys, tags, first, last);
}

void recording_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    recorded->push_back({first + 1, last, keys[last], 0});
    recorded_right(keys, tags, first, last);
}

uint64_t scan_scalar(const uint32_t* keys, const MoveStretch* stretches, size_t count) {
    uint64_t stretches_hit = 0;
    for (size_t s = 0; s < count; ++s) {
        bool hit = false;
        // No early exit on a match: every key of the stretch has to be compared.
        for (uint32_t j = stretches[s].low; j <= stretches[s].high; ++j) {
            hit |= keys[j] == stretches[s].chain_key;
        }
        stretches_hit += hit ? 1u : 0u;
    }
    return stretches_hit;
}

// Every scan built here, the narrowest first, each with whether this CPU runs it.
struct BuiltScan {
    MoveScan scan;
    bool runs;
};

const std::vector<BuiltScan>& built_scans() {
    static const std::vector<BuiltScan> scans = [] {
        std::vector<BuiltScan> all = {{{scan_scalar, "scalar"}, true}};
#if SORTBENCH_FLOOR_X86
        __builtin_cpu_init();
        all.push_back({{scan_move_stretches_sse2, "sse2"}, __builtin_cpu_supports("sse2") != 0});
        all.push_back({{scan_move_stretches_avx2, "avx2"}, __builtin_cpu_supports("avx2") != 0});
        all.push_back(
            {{scan_move_stretches_avx512, "avx512"},
             __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0});
#endif
        return all;
    }();
    return scans;
}

}  // namespace

const MoveScan& widest_move_scan() {
    const MoveScan* widest = nullptr;
    for (const BuiltScan& built : built_scans()) {
        if (built.runs) {
            // Later entries are wider, so the last runnable one wins; the scalar entry always
            // runs, so the result is never null.
            widest = &built.scan;
        }
    }
    return *widest;
}

const MoveScan& move_scan_for(const char* form) {
    for (const BuiltScan& built : built_scans()) {
        if (built.runs && std::strcmp(built.scan.instruction_set, form) == 0) {
            return built.scan;
        }
    }
    return widest_move_scan();
}

std::vector<MoveStretch> replace_move_stretches(const TestSet& set) {
    std::vector<MoveStretch> stretches;
    TestSet work = set;
    const uint32_t n = static_cast<uint32_t>(work.keys.size());
    // With no records, n - 1 would wrap around.
    if (n > 1) {
        // The fastest form's moves make exactly the straight moves' calls, only sooner.
        recorded = &stretches;
        recorded_left = fastest_sort_variant().replace_left;
        recorded_right = fastest_sort_variant().replace_right;
        replace_sort_with_moves(work.keys.data(), work.tags.data(), 0, n - 1, recording_left,
                                recording_right);
        // The pointer refers to a local vector and must not outlive this call.
        recorded = nullptr;
    }
    return stretches;
}
