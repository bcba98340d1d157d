#include "floor.h"

#include <algorithm>
#include <cstring>

#include "floor_insert_impl.h"
#include "replace_sort_impl.h"
#if SORTBENCH_FLOOR_X86
#include "floor_inserts.h"
#include "floor_scans.h"
#endif

std::vector<InsertShift> insert_shifts(const TestSet& set) {
    const size_t n = set.keys.size();
    // Rank of each key among the distinct keys (from 1), and a Fenwick tree counting, per rank,
    // the records seen so far: the records before i with a key not above keys[i] are the prefix
    // count up to its rank.
    std::vector<uint32_t> distinct = set.keys;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<uint32_t> tree(distinct.size() + 1, 0);
    std::vector<InsertShift> shifts;
    for (size_t i = 0; i < n; ++i) {
        const size_t rank = static_cast<size_t>(
            std::lower_bound(distinct.begin(), distinct.end(), set.keys[i]) - distinct.begin() + 1);
        uint32_t not_above = 0;
        for (size_t r = rank; r > 0; r &= r - 1) {
            not_above += tree[r];
        }
        if (not_above != i) {
            shifts.push_back({static_cast<uint32_t>(i), not_above});
        }
        for (size_t r = rank; r < tree.size(); r += r & (~r + 1)) {
            ++tree[r];
        }
    }
    return shifts;
}

namespace {

// Words first..first+count-1 moved one place up (count >= 1).
inline void shift_up(uint32_t* a, uint32_t first, uint32_t count) {
    if (count <= kShortShift) {
        shift_up_short(a, first, count);
    } else {
        // Longer copies at the C library's widest: its call costs less than copies of the
        // baseline's width this file is built for.
        std::memmove(a + first + 1, a + first, count * sizeof(uint32_t));
    }
}

}  // namespace

namespace {

uint64_t scan_scalar(const uint32_t* keys, const MoveStretch* stretches, size_t count) {
    uint64_t stretches_hit = 0;
    for (size_t s = 0; s < count; ++s) {
        bool hit = false;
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

namespace {

// The records first..last, which stay where they are, each compared with its lower neighbour as
// every insertion sort's insertion of it compares it; told to the compiler as used. 1 <= first.
void compare_staying_scalar(const uint32_t* keys, uint32_t first, uint32_t last) {
    unsigned falling = 0;
    for (uint32_t p = first; p <= last; ++p) {
        falling |= keys[p] < keys[p - 1] ? 1u : 0u;
    }
    asm volatile("" : : "r"(falling));
}

void replay_scalar(uint32_t* keys, uint32_t* tags, uint32_t n, const InsertShift* shifts,
                   size_t count) {
    uint32_t staying = 1;  // the lowest record not compared yet
    for (size_t s = 0; s < count; ++s) {
        const uint32_t from = shifts[s].from;
        const uint32_t to = shifts[s].to;
        if (from > staying) {
            compare_staying_scalar(keys, staying, from - 1);
        }
        staying = from + 1;
        const uint32_t key = keys[from];
        const uint32_t tag = tags[from];
        shift_up(keys, to, from - to);
        shift_up(tags, to, from - to);
        keys[to] = key;
        tags[to] = tag;
    }
    if (n > staying) {
        compare_staying_scalar(keys, staying, n - 1);
    }
}

// Every replay built here, the narrowest first, each with whether this CPU runs it.
struct BuiltReplay {
    InsertReplay replay;
    bool runs;
};

const std::vector<BuiltReplay>& built_replays() {
    static const std::vector<BuiltReplay> replays = [] {
        std::vector<BuiltReplay> all = {{{replay_scalar, "scalar"}, true}};
#if SORTBENCH_FLOOR_X86
        __builtin_cpu_init();
        all.push_back({{replay_insert_shifts_sse2, "sse2"}, __builtin_cpu_supports("sse2") != 0});
        all.push_back({{replay_insert_shifts_avx2, "avx2"}, __builtin_cpu_supports("avx2") != 0});
        all.push_back(
            {{replay_insert_shifts_avx512, "avx512"},
             __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0});
#endif
        return all;
    }();
    return replays;
}

}  // namespace

void replay_insert_shifts(uint32_t* keys, uint32_t* tags, const std::vector<InsertShift>& shifts) {
    replay_scalar(keys, tags, 0, shifts.data(), shifts.size());
}

const InsertReplay& widest_insert_replay() {
    const InsertReplay* widest = nullptr;
    for (const BuiltReplay& built : built_replays()) {
        if (built.runs) {
            widest = &built.replay;
        }
    }
    return *widest;
}

const InsertReplay& insert_replay_for(const char* form) {
    for (const BuiltReplay& built : built_replays()) {
        if (built.runs && std::strcmp(built.replay.instruction_set, form) == 0) {
            return built.replay;
        }
    }
    return widest_insert_replay();
}

namespace {

// The replace sort's policy of moves (replace_sort_impl.h) that records what the sort does and
// does it as the straight form: the straight moves, the partitions' visits one position on each
// side at a time (as a vector form's search with one lane, which makes the straight calls) and the
// straight block exchange.
struct ObservingMoves {
    static inline ReplaceWork* work = nullptr;
    static constexpr bool kVisitsAhead = true;
    static constexpr bool kSkims = false;
    static constexpr uint32_t kVisitLanes = 1;

    static void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        work->moves.push_back({first, last - 1, keys[first], 1});
        work->chain_records.push_back(
            static_cast<uint32_t>(std::count(keys + first, keys + last, keys[first])));
        replace_left_straight(keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        work->moves.push_back({first + 1, last, keys[last], 0});
        work->chain_records.push_back(
            static_cast<uint32_t>(std::count(keys + first + 1, keys + last + 1, keys[last])));
        replace_right_straight(keys, tags, first, last);
    }
    static void step_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        left(keys, tags, first, last);
    }
    static void step_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        right(keys, tags, first, last);
    }
    static VisitedKeys visit(const uint32_t* keys, uint32_t mid, uint32_t distance,
                             uint32_t pivot_key, uint32_t last_left_key, uint32_t last_right_key) {
        // Each partition's search starts at distance 1 and goes outward one step per call.
        if (distance == 1) {
            work->visits.push_back({mid - 1, mid + 1, pivot_key, 0});
        } else {
            work->visits.back().low = mid - distance;
            work->visits.back().high = mid + distance;
        }
        const uint32_t left = keys[mid - distance];
        const uint32_t right = keys[mid + distance];
        return {left > pivot_key ? 1u : 0u, right < pivot_key ? 1u : 0u, left <= last_left_key,
                right >= last_right_key};
    }
    static void exchange_blocks(uint32_t* keys, uint32_t* tags, uint32_t mid, uint32_t L,
                                uint32_t R) {
        work->exchanges.push_back({mid, L, R});
        exchange_blocks_with_cycles(keys, tags, mid, L, R);
    }
};

}  // namespace

ReplaceWork record_replace_work(const TestSet& set, TestSet& sorted) {
    ReplaceWork work;
    sorted = set;
    const uint32_t n = static_cast<uint32_t>(sorted.keys.size());
    if (n > 1) {
        ObservingMoves::work = &work;
        sort_range(ObservingMoves{}, sorted.keys.data(), sorted.tags.data(), 0, n - 1);
        ObservingMoves::work = nullptr;
    }
    return work;
}

namespace {

// The distance, in 32.32 fixed point, between `count` positions spread evenly over `span`
// positions (count <= span): the i-th lies (i * step) >> 32 positions from the first, so that no
// position needs a division.
// A chain of one record (the chain key's own), most moves on data with many keys, needs no step
// and takes no division.
uint64_t spread_step(uint32_t span, uint32_t count) {
    return count > 1 ? (uint64_t{span} << 32) / count : 0;
}

// Moves the tags of `count` positions spread evenly from `from` towards `to` (`from` the first,
// `to` not among them) one place along them towards `to`, the last one's to `to`, and `carried`
// to `from`: with kUp (from < to) up, as replace_left's chain, else down, as replace_right's.
template <bool kUp>
void shift_chain(uint32_t* tags, uint32_t from, uint32_t to, uint32_t count, uint32_t carried) {
    const uint64_t step = spread_step(kUp ? to - from : from - to, count);
    uint64_t offset = step;
    uint32_t held = tags[from];
    for (uint32_t i = 1; i < count; ++i, offset += step) {
        const uint32_t distance = static_cast<uint32_t>(offset >> 32);
        const uint32_t pos = kUp ? from + distance : from - distance;
        const uint32_t next = tags[pos];
        tags[pos] = held;
        held = next;
    }
    tags[to] = held;
    tags[from] = carried;
}

// [A: L records][pivot][B: R records] from mid - L on becomes [B][pivot][A], in one array.
void exchange_by_copies(uint32_t* a, uint32_t mid, uint32_t L, uint32_t R,
                        std::vector<uint32_t>& scratch) {
    const uint32_t start = mid - L;
    const uint32_t pivot = a[mid];
    if (L <= R) {
        std::memcpy(scratch.data(), a + start, L * sizeof(uint32_t));
        std::memmove(a + start, a + mid + 1, R * sizeof(uint32_t));
        a[start + R] = pivot;
        std::memcpy(a + start + R + 1, scratch.data(), L * sizeof(uint32_t));
    } else {
        std::memcpy(scratch.data(), a + mid + 1, R * sizeof(uint32_t));
        std::memmove(a + start + R + 1, a + start, L * sizeof(uint32_t));
        a[start + R] = pivot;
        std::memcpy(a + start, scratch.data(), R * sizeof(uint32_t));
    }
}

// One move's writes: its tags along the chain of `count` records, its two ends' keys.
void replay_move_writes(uint32_t* keys, uint32_t* tags, const MoveStretch& s, uint32_t count) {
    const uint32_t span = s.high - s.low + 1;
    if (s.downward != 0) {
        // replace_left(first = low, last = high + 1).
        const uint32_t first = s.low;
        const uint32_t last = s.high + 1;
        const uint32_t carried_key = keys[last];
        const uint32_t carried_tag = tags[last];
        if (count == span) {
            std::memmove(tags + first + 1, tags + first, span * sizeof(uint32_t));
            tags[first] = carried_tag;
        } else {
            shift_chain<true>(tags, first, last, count, carried_tag);
        }
        keys[last] = s.chain_key;
        keys[first] = carried_key;
    } else {
        // replace_right(first = low - 1, last = high).
        const uint32_t first = s.low - 1;
        const uint32_t last = s.high;
        const uint32_t carried_key = keys[first];
        const uint32_t carried_tag = tags[first];
        if (count == span) {
            std::memmove(tags + first, tags + first + 1, span * sizeof(uint32_t));
            tags[last] = carried_tag;
        } else {
            shift_chain<false>(tags, last, first, count, carried_tag);
        }
        keys[first] = s.chain_key;
        keys[last] = carried_key;
    }
}

}  // namespace

void replay_replace_writes(uint32_t* keys, uint32_t* tags, const ReplaceWork& work,
                           std::vector<uint32_t>& scratch) {
    for (size_t m = 0; m < work.moves.size(); ++m) {
        replay_move_writes(keys, tags, work.moves[m], work.chain_records[m]);
    }
    for (const BlockExchange& e : work.exchanges) {
        exchange_by_copies(keys, e.mid, e.left_count, e.right_count, scratch);
        exchange_by_copies(tags, e.mid, e.left_count, e.right_count, scratch);
    }
}

uint64_t run_replace_floor(uint32_t* keys, uint32_t* tags, const ReplaceWork& work,
                           const MoveScan& scan, std::vector<uint32_t>& scratch) {
    const uint64_t hits = scan.scan(keys, work.visits.data(), work.visits.size()) +
                          scan.scan(keys, work.moves.data(), work.moves.size());
    replay_replace_writes(keys, tags, work, scratch);
    return hits;
}

double mean_stretch(const ReplaceWork& work) {
    uint64_t positions = 0;
    for (const MoveStretch& move : work.moves) {
        positions += move.high - move.low + 1;
    }
    return work.moves.empty()
               ? 0
               : static_cast<double>(positions) / static_cast<double>(work.moves.size());
}

double mean_shift(const std::vector<InsertShift>& shifts, uint32_t records) {
    uint64_t shifted = 0;
    for (const InsertShift& shift : shifts) {
        shifted += shift.from - shift.to;
    }
    return records < 2 ? 0 : static_cast<double>(shifted) / (records - 1);
}
