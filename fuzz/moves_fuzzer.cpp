// Fuzzer for the displacement moves and the scan step built on them, against a model written
// from what each move does (the chain of records sharing the destination's key shifts one step
// along itself; nothing else moves), not from how the kernels do it.
//
// Input layout:
//   byte 0      bits 0-1 the operation: replace_left, replace_right, collect_misplaced on the
//               right side, collect_misplaced on the left side; bits 2-4 the key alphabet
//               (see KeyAlphabet)
//   bytes 1-10  five 16-bit little-endian numbers, reduced modulo the record count: the indices
//               of the operation
//   rest        the keys, one byte (or four) each
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "sort.h"
#include "sort_forms.h"

namespace {

using Move = void (*)(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last);
using CollectStep = void (*)(uint32_t* keys, uint32_t* tags, uint32_t pos, bool right_side,
                             uint32_t& left_boundary, uint32_t& right_boundary, uint32_t lo,
                             uint32_t hi);

struct NamedMove {
    std::string name;
    Move move;
};

struct NamedCollectStep {
    const char* name;
    CollectStep step;
};

// Each entry must match the model exactly: the program's own entry point, and the straight and
// every vector form that this CPU runs, which therefore also agree with each other.
std::vector<NamedMove> moves_to_check(bool left) {
    std::vector<NamedMove> list = {
        {left ? "replace_left" : "replace_right", left ? replace_left : replace_right}};
    for (const SortForm& v : built_sort_forms()) {
        if (cpu_runs(v)) {
            list.push_back({std::string(left ? "replace_left/" : "replace_right/") + v.name,
                            left ? v.replace_left : v.replace_right});
        }
    }
    return list;
}

const std::vector<NamedMove> kLeftMoves = moves_to_check(true);
const std::vector<NamedMove> kRightMoves = moves_to_check(false);
const NamedCollectStep kCollectSteps[] = {
    {"collect_misplaced", collect_misplaced},
    {"collect_misplaced/straight", collect_misplaced_straight}};

constexpr uint32_t kMaxRecords = 2048;

struct Records {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;
};

void copy_record(const Records& from, uint32_t from_pos, Records& to, uint32_t to_pos) {
    to.keys[to_pos] = from.keys[from_pos];
    to.tags[to_pos] = from.tags[from_pos];
}

// Carrying the record at last to first: let p1 < ... < pm be the positions first..last-1 holding
// the key found at first (so p1 = first). The record from each pi goes to p(i+1), the one from pm
// to last, and the carried record to first; every other position keeps its record.
Records model_replace_left(const Records& in, uint32_t first, uint32_t last) {
    std::vector<uint32_t> chain;
    for (uint32_t p = first; p < last; ++p) {
        if (in.keys[p] == in.keys[first]) {
            chain.push_back(p);
        }
    }
    Records out = in;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        copy_record(in, chain[i], out, chain[i + 1]);
    }
    copy_record(in, chain.back(), out, last);
    copy_record(in, last, out, first);
    return out;
}

// Carrying the record at first to last: let q1 < ... < qm be the positions first+1..last holding
// the key found at last (so qm = last). The record from q1 goes to first, the one from each
// q(i+1) to qi, and the carried record to last; every other position keeps its record.
Records model_replace_right(const Records& in, uint32_t first, uint32_t last) {
    std::vector<uint32_t> chain;
    for (uint32_t q = first + 1; q <= last; ++q) {
        if (in.keys[q] == in.keys[last]) {
            chain.push_back(q);
        }
    }
    Records out = in;
    copy_record(in, chain.front(), out, first);
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        copy_record(in, chain[i + 1], out, chain[i]);
    }
    copy_record(in, first, out, last);
    return out;
}

struct Boundaries {
    uint32_t left;
    uint32_t right;
};

// The scan step: the misplaced record at pos goes to its side's boundary (nothing moves when it
// is already there), and that boundary moves one step outward unless it stands at the range's end.
Records model_collect(const Records& in, uint32_t pos, bool right_side, Boundaries& b, uint32_t lo,
                      uint32_t hi) {
    if (right_side) {
        const Records out = pos > b.right ? model_replace_left(in, b.right, pos) : in;
        b.right += b.right < hi ? 1 : 0;
        return out;
    }
    const Records out = pos < b.left ? model_replace_right(in, pos, b.left) : in;
    b.left -= b.left > lo ? 1 : 0;
    return out;
}

void expect_same(const char* name, const std::string& context, const Records& got,
                 const Records& want) {
    if (got.keys != want.keys || got.tags != want.tags) {
        report_mismatch(name, context.c_str(), got.keys, got.tags, want.keys, want.tags);
    }
}

void check_move(const std::vector<NamedMove>& moves, bool left, const Records& in, uint32_t a,
                uint32_t b) {
    const uint32_t first = std::min(a, b);
    const uint32_t last = std::max(a, b);
    if (first == last) {
        return;  // the moves require first < last
    }
    const Records want =
        left ? model_replace_left(in, first, last) : model_replace_right(in, first, last);
    const std::string context = "first " + std::to_string(first) + ", last " + std::to_string(last);
    for (const NamedMove& m : moves) {
        Records got = in;
        m.move(got.keys.data(), got.tags.data(), first, last);
        expect_same(m.name.c_str(), context, got, want);
    }
}

// Four of the indices, in order, become lo <= boundary <= pos <= hi on the right side and
// lo <= pos <= boundary <= hi on the left, as the replace sort calls the step; the fifth is the
// other side's boundary, which the step must leave alone.
void check_collect(bool right_side, const Records& in, uint32_t (&v)[5]) {
    std::sort(v, v + 4);
    const uint32_t lo = v[0];
    const uint32_t hi = v[3];
    const uint32_t pos = right_side ? v[2] : v[1];
    const Boundaries start = right_side ? Boundaries{v[4], v[1]} : Boundaries{v[2], v[4]};

    Boundaries want_b = start;
    const Records want = model_collect(in, pos, right_side, want_b, lo, hi);
    const std::string context = std::string(right_side ? "right" : "left") + " side, pos " +
                                std::to_string(pos) + ", boundaries " + std::to_string(start.left) +
                                " " + std::to_string(start.right) + ", lo " + std::to_string(lo) +
                                ", hi " + std::to_string(hi);
    for (const NamedCollectStep& c : kCollectSteps) {
        Records got = in;
        Boundaries got_b = start;
        c.step(got.keys.data(), got.tags.data(), pos, right_side, got_b.left, got_b.right, lo, hi);
        expect_same(c.name, context, got, want);
        if (got_b.left != want_b.left || got_b.right != want_b.right) {
            std::fprintf(stderr, "%s: boundaries %u %u, want %u %u (%s)\n", c.name, got_b.left,
                         got_b.right, want_b.left, want_b.right, context.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const uint8_t mode = in.byte();
    uint32_t v[5];
    for (uint32_t& x : v) {
        x = in.u16();
    }

    Records records;
    read_records(in, alphabet_from(static_cast<uint8_t>(mode >> 2)), kMaxRecords, records.keys,
                 records.tags);
    const auto n = static_cast<uint32_t>(records.keys.size());
    if (n == 0) {
        return 0;
    }
    for (uint32_t& x : v) {
        x %= n;
    }

    switch (mode & 3u) {
        case 0:
            check_move(kLeftMoves, true, records, v[0], v[1]);
            break;
        case 1:
            check_move(kRightMoves, false, records, v[0], v[1]);
            break;
        case 2:
            check_collect(true, records, v);
            break;
        default:
            check_collect(false, records, v);
            break;
    }
    return 0;
}
