// Every vector form the CPU runs against the straight scalar form: the moves call by call, and
// whole sorts, over key distributions, the benchmarks' input patterns, the input families, sizes
// and array alignments.
// Results must be identical, keys and tags, including the cells around the range.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "built_vector_forms.h"
#include "input_families.h"
#include "input_patterns.h"
#include "records.h"
#include "sort.h"
#include "sort_forms.h"

void PrintTo(const SortForm& variant, std::ostream* os) {
    *os << variant.name;
}

namespace {

#define SKIP_UNLESS_CPU_RUNS(variant)                                      \
    if (!cpu_runs(variant)) {                                              \
        GTEST_SKIP() << (variant).name << " is not supported by this CPU"; \
    }

// Records placed `offset` words into arrays with guard cells on both sides, so that a form that
// reads or writes past the range, or mishandles an alignment, shows in the comparison.
struct Placed {
    static constexpr uint32_t kGuard = 40;
    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;
    uint32_t offset;
    uint32_t tag_base;

    Placed(const Records& r, uint32_t key_offset, uint32_t tag_offset)
        : keys(count_of(r) + 2 * kGuard, 0xDEADBEEFu),
          tags(count_of(r) + 2 * kGuard, 0xFEEDFACEu),
          offset(key_offset),
          tag_base(kGuard + tag_offset) {
        std::copy(r.keys.begin(), r.keys.end(), k());
        std::copy(r.tags.begin(), r.tags.end(), t());
    }
    uint32_t* k() { return keys.data() + kGuard + offset; }
    uint32_t* t() { return tags.data() + tag_base; }
    bool operator==(const Placed& other) const { return keys == other.keys && tags == other.tags; }
};

// The functions of sort.h run the widest built form that the CPU runs. The form's name is printed
// so that a run under an emulated CPU model shows which form that CPU gets.
TEST(StartupChoice, IsTheWidestFormTheCpuRuns) {
    const SortForm& chosen = fastest_sort_form();
    std::cout << "start-up choice: " << chosen.name << "\n";
    ASSERT_TRUE(cpu_runs(chosen));
    const std::vector<SortForm>& all = built_sort_forms();
    // Read by tests/fixtures/emulated_cpu_forms.sh, which leaves these forms' tests out where an
    // emulated CPU cannot run them.
    std::cout << "forms this CPU does not run:";
    for (const SortForm& variant : all) {
        if (!cpu_runs(variant)) {
            std::cout << " " << variant.name;
        }
    }
    std::cout << "\n";
    const auto position =
        std::find_if(all.begin(), all.end(), [&](const SortForm& v) { return v.id == chosen.id; });
    ASSERT_NE(position, all.end());
    for (auto wider = position + 1; wider != all.end(); ++wider) {
        EXPECT_FALSE(cpu_runs(*wider)) << wider->name << " is wider and runs here";
    }
}

// Key distributions with long chains (few values) and with short ones (many values).
const std::vector<Distribution> kMoveDistributions = {
    Distribution::kRandom15Bit,   Distribution::kTwoValues, Distribution::kFiveValues,
    Distribution::kSixteenValues, Distribution::kTopBitSet, Distribution::kAllEqual};

class MoveForm : public testing::TestWithParam<std::tuple<SortForm, Distribution>> {};
// A build with the straight forms only (SORTBENCH_STRAIGHT_ONLY, or neither x86 nor AArch64) has no
// case to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MoveForm);

// Many random moves applied in turn to one evolving array, by the straight form to one copy and
// by the vector form to another; the copies are compared after every call.
TEST_P(MoveForm, EveryCallMatchesStraight) {
    const auto& [variant, distribution] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    std::mt19937 rng(77);
    for (uint32_t n : {2u, 3u, 17u, 64u, 129u, 1000u}) {
        for (uint32_t key_offset : {0u, 1u, 7u, 13u}) {
            const Records input = make_records(distribution, n, n + key_offset);
            Placed straight(input, key_offset, 5);
            Placed fast = straight;
            for (int call = 0; call < 300; ++call) {
                uint32_t first = static_cast<uint32_t>(rng() % n);
                uint32_t last = static_cast<uint32_t>(rng() % n);
                if (first == last) {
                    continue;
                }
                if (first > last) {
                    std::swap(first, last);
                }
                const bool left = (rng() & 1u) != 0;
                (left ? replace_left_straight : replace_right_straight)(straight.k(), straight.t(),
                                                                        first, last);
                (left ? variant.replace_left : variant.replace_right)(fast.k(), fast.t(), first,
                                                                      last);
                ASSERT_TRUE(fast == straight)
                    << (left ? "replace_left" : "replace_right") << " n=" << n
                    << " offset=" << key_offset << " first=" << first << " last=" << last;
            }
        }
    }
}

std::string move_case_name(const testing::TestParamInfo<std::tuple<SortForm, Distribution>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + name_of(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(All, MoveForm,
                         testing::Combine(testing::ValuesIn(vector_forms()),
                                          testing::ValuesIn(kMoveDistributions)),
                         move_case_name);

// The chain positions of a stretch, by which the moves take different paths: none, every one, the
// stretch's two ends only, every other one, runs of three among others, one in eight, and one run
// of 40 from a third of the way in (a group of four blocks, or a word of its mask, all chain
// positions beside ones that are not).
enum class StretchChains { kNone, kAll, kEnds, kEveryOther, kRunsOfThree, kOneInEight, kLongRun };

bool holds_chain(StretchChains layout, uint32_t i, uint32_t stretch) {
    switch (layout) {
        case StretchChains::kNone:
            return false;
        case StretchChains::kAll:
            return true;
        case StretchChains::kEnds:
            return i == 0 || i + 1 == stretch;
        case StretchChains::kEveryOther:
            return i % 2 == 1;
        case StretchChains::kRunsOfThree:
            return i % 5 < 3;
        case StretchChains::kOneInEight:
            return i % 8 == 3;
        case StretchChains::kLongRun:
            return i >= stretch / 3 && i < stretch / 3 + 40;
    }
    return false;
}

class MoveLength : public testing::TestWithParam<std::tuple<SortForm, StretchChains>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MoveLength);

// Every stretch length from 0 to 140 (so each form's straight_moves_below, its register and group
// widths, one position either side of each) and a few longer ones, at every alignment of a 64-byte
// line, both moves, against the straight moves: the stretch's keys laid out as the case says.
TEST_P(MoveLength, EveryLengthAndAlignmentMatchesStraight) {
    const auto& [variant, layout] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    std::vector<uint32_t> stretches;
    for (uint32_t s = 0; s <= 140; ++s) {
        stretches.push_back(s);
    }
    for (uint32_t s : {191u, 255u, 256u, 257u, 300u}) {
        stretches.push_back(s);
    }
    constexpr uint32_t kChainKey = 50;
    for (uint32_t stretch : stretches) {
        for (uint32_t offset = 0; offset < 16; ++offset) {
            Records input;
            input.keys.push_back(kChainKey + 1);  // the carried record
            for (uint32_t i = 0; i < stretch; ++i) {
                input.keys.push_back(holds_chain(layout, i, stretch) ? kChainKey : 100 + i % 7);
            }
            input.keys.push_back(kChainKey);  // the destination of replace_right
            for (uint32_t i = 0; i < count_of(input); ++i) {
                input.tags.push_back(1000 + i);
            }
            const uint32_t last = stretch + 1;
            Placed straight(input, offset, (offset * 5) % 16);
            Placed fast = straight;
            // replace_right carries the first record up; replace_left then carries it back down,
            // with the chain key now at `first`.
            replace_right_straight(straight.k(), straight.t(), 0, last);
            variant.replace_right(fast.k(), fast.t(), 0, last);
            ASSERT_TRUE(fast == straight)
                << "replace_right stretch=" << stretch << " offset=" << offset;
            replace_left_straight(straight.k(), straight.t(), 0, last);
            variant.replace_left(fast.k(), fast.t(), 0, last);
            ASSERT_TRUE(fast == straight)
                << "replace_left stretch=" << stretch << " offset=" << offset;
        }
    }
}

std::string move_length_name(
    const testing::TestParamInfo<std::tuple<SortForm, StretchChains>>& info) {
    static const char* const kNames[] = {"none",          "all",          "ends",    "every_other",
                                         "runs_of_three", "one_in_eight", "long_run"};
    return std::string(std::get<0>(info.param).name) + "_" +
           kNames[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    All, MoveLength,
    testing::Combine(testing::ValuesIn(vector_forms()),
                     testing::Values(StretchChains::kNone, StretchChains::kAll,
                                     StretchChains::kEnds, StretchChains::kEveryOther,
                                     StretchChains::kRunsOfThree, StretchChains::kOneInEight,
                                     StretchChains::kLongRun)),
    move_length_name);

// Position of an array's start within a 64-byte line, in 32-bit words.
uint32_t address_lane(const uint32_t* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) / sizeof(uint32_t) % 16);
}

// The replace sort calls each move on the arrays it is sorting; this pair checks each such call
// of the vector form against the straight form on a copy of the stretch and the cells around it.
struct CheckedMoves {
    static inline const SortForm* variant = nullptr;
    static inline uint32_t* keys_begin = nullptr;
    static inline uint32_t* tags_begin = nullptr;
    static inline uint32_t count = 0;
    static inline int mismatches = 0;
    static inline int calls = 0;
    static inline std::string first_mismatch;

    static void check(bool left, uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        ++calls;
        const uint32_t base = static_cast<uint32_t>(keys - keys_begin);
        const uint32_t from = base + first >= 16 ? base + first - 16 : 0;
        const uint32_t to = std::min(count, base + last + 17);
        std::vector<uint32_t> k(keys_begin + from, keys_begin + to);
        std::vector<uint32_t> t(tags_begin + from, tags_begin + to);
        const uint32_t shift = base - from;
        (left ? replace_left_straight : replace_right_straight)(k.data(), t.data(), first + shift,
                                                                last + shift);
        (left ? variant->replace_left : variant->replace_right)(keys, tags, first, last);
        if (!std::equal(k.begin(), k.end(), keys_begin + from) ||
            !std::equal(t.begin(), t.end(), tags_begin + from)) {
            if (mismatches++ == 0) {
                // Enough to replay the call: the move, its range and where the arrays lie.
                first_mismatch = std::string(left ? "replace_left" : "replace_right") + " call " +
                                 std::to_string(calls) + " at " + std::to_string(base) + "+[" +
                                 std::to_string(first) + ", " + std::to_string(last) +
                                 "], keys lane " + std::to_string(address_lane(keys_begin)) +
                                 ", tags lane " + std::to_string(address_lane(tags_begin));
            }
        }
    }
    // Ready to check the calls of a sort of the n records at keys and tags by the variant.
    static void start(const SortForm& form, uint32_t* keys, uint32_t* tags, uint32_t n) {
        variant = &form;
        keys_begin = keys;
        tags_begin = tags;
        count = n;
        mismatches = 0;
        calls = 0;
        first_mismatch.clear();
    }
    static void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        check(true, keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        check(false, keys, tags, first, last);
    }
};

class SortFormCase : public testing::TestWithParam<std::tuple<SortForm, Distribution, uint32_t>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SortFormCase);

TEST_P(SortFormCase, EveryMoveOfReplaceSortMatchesStraight) {
    const auto& [variant, distribution, n] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    if (n < 2) {
        return;
    }
    const Records input = make_records(distribution, n, 99 + n);
    Records r = input;
    CheckedMoves::start(variant, r.keys.data(), r.tags.data(), n);
    variant.replace_sort_with_moves(r.keys.data(), r.tags.data(), 0, n - 1, CheckedMoves::left,
                                    CheckedMoves::right);
    EXPECT_EQ(CheckedMoves::mismatches, 0)
        << "of " << CheckedMoves::calls << " calls; first: " << CheckedMoves::first_mismatch;
    EXPECT_EQ(r, stable_reference(input));
}

struct RecordedMoves {
    static inline std::vector<MoveCall>* calls = nullptr;
    static void left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        calls->push_back({true, first, last});
        replace_left_straight(keys, tags, first, last);
    }
    static void right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
        calls->push_back({false, first, last});
        replace_right_straight(keys, tags, first, last);
    }
};

std::vector<MoveCall> move_calls(RangeSortWithMovesFn sort, const Records& input) {
    std::vector<MoveCall> calls;
    Records r = input;
    RecordedMoves::calls = &calls;
    sort(r.keys.data(), r.tags.data(), 0, count_of(r) - 1, RecordedMoves::left,
         RecordedMoves::right);
    RecordedMoves::calls = nullptr;
    return calls;
}

// The vector form's partitions find the misplaced records a vector at a time: they must still
// make the straight partitions' move calls, the same ones in the same order.
TEST_P(SortFormCase, PartitionsMakeTheStraightMoveCalls) {
    const auto& [variant, distribution, n] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    if (n < 2) {
        return;
    }
    const Records input = make_records(distribution, n, 41 + n);
    const std::vector<MoveCall> straight = move_calls(replace_sort_with_moves, input);
    const std::vector<MoveCall> fast = move_calls(variant.replace_sort_with_moves, input);
    ASSERT_EQ(fast.size(), straight.size());
    const auto diverges = std::mismatch(fast.begin(), fast.end(), straight.begin());
    EXPECT_TRUE(diverges.first == fast.end())
        << "call " << (diverges.first - fast.begin()) << " differs";
}

// Whole sorts by the vector form and by the straight form, with the key and tag arrays at every
// combination of alignments within a 64-byte line.
TEST_P(SortFormCase, SortsMatchStraightAtEveryAlignment) {
    const auto& [variant, distribution, n] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    const Records input = make_records(distribution, n, 7 + n);
    for (uint32_t key_offset : {0u, 3u, 8u, 15u}) {
        for (uint32_t tag_offset : {0u, 5u, 12u}) {
            Placed straight(input, key_offset, tag_offset);
            Placed fast = straight;
            insert_sort_straight(straight.k(), straight.t(), n);
            variant.insert_sort(fast.k(), fast.t(), n);
            EXPECT_TRUE(fast == straight)
                << "insert_sort keys+" << key_offset << " tags+" << tag_offset;

            if (n > 0) {
                Placed straight_replace(input, key_offset, tag_offset);
                Placed fast_replace = straight_replace;
                replace_sort_straight(straight_replace.k(), straight_replace.t(), 0, n - 1);
                variant.replace_sort(fast_replace.k(), fast_replace.t(), 0, n - 1);
                EXPECT_TRUE(fast_replace == straight_replace)
                    << "replace_sort keys+" << key_offset << " tags+" << tag_offset;
            }
        }
    }
}

std::string sort_case_name(
    const testing::TestParamInfo<std::tuple<SortForm, Distribution, uint32_t>>& info) {
    const auto& [variant, distribution, n] = info.param;
    return std::string(variant.name) + "_" + name_of(distribution) + "_" + std::to_string(n);
}

INSTANTIATE_TEST_SUITE_P(
    All, SortFormCase,
    testing::Combine(testing::ValuesIn(vector_forms()), testing::ValuesIn(all_distributions()),
                     testing::Values(0u, 1u, 2u, 5u, 16u, 17u, 31u, 33u, 100u, 1000u, 3000u)),
    sort_case_name);

class FormOnly : public testing::TestWithParam<SortForm> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FormOnly);

// A partition that finds its range in order ends the sort of that range, so a form must see a
// single pair out of order wherever it lies: within a register, between two registers' keys, next
// to the pivot record, or in the positions left to the scalar tail. Keys ascending (distinct, or
// in runs of three equal ones) but for one pair of neighbours exchanged, at every position.
TEST_P(FormOnly, ReplaceSortFindsAnySinglePairOutOfOrder) {
    const SortForm& variant = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (uint32_t run : {1u, 3u}) {
        for (uint32_t n : {40u, 64u, 65u, 131u}) {
            std::vector<uint32_t> ascending(n);
            for (uint32_t i = 0; i < n; ++i) {
                ascending[i] = i / run;
            }
            for (uint32_t p = 0; p + 1 < n; ++p) {
                if (ascending[p] == ascending[p + 1]) {
                    continue;
                }
                Records input = with_index_tags(ascending);
                std::swap(input.keys[p], input.keys[p + 1]);
                Records r = input;
                variant.replace_sort(r.keys.data(), r.tags.data(), 0, n - 1);
                ASSERT_EQ(r, stable_reference(input)) << "run=" << run << " n=" << n << " p=" << p;
            }
        }
    }
}

// The block exchange after a partition, for block lengths on both sides of the records an
// exchange holds aside (16) and of a register's width, equal and not, one much longer than the
// other (several exchanges of equal blocks before the rest), at two alignments. Every length up
// to 18: each count of held records and each rest of a register's lanes, which are copied and
// exchanged in pieces by the bits of their count.
TEST_P(FormOnly, ExchangeBlocksMatchesStraight) {
    const SortForm& variant = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    const uint32_t lengths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  11, 12,
                                13, 14, 15, 16, 17, 18, 31, 33, 64, 100, 257};
    for (uint32_t L : lengths) {
        for (uint32_t R : lengths) {
            std::vector<uint32_t> keys(L + R + 1);
            for (uint32_t i = 0; i < keys.size(); ++i) {
                keys[i] = 1000 + i;
            }
            const Records input = with_index_tags(keys);
            for (uint32_t offset : {0u, 3u}) {
                Placed straight(input, offset, 2 * offset);
                Placed fast = straight;
                exchange_blocks_straight(straight.k(), straight.t(), L, L, R);
                variant.exchange_blocks(fast.k(), fast.t(), L, L, R);
                ASSERT_TRUE(fast == straight) << "L=" << L << " R=" << R << " offset=" << offset;
            }
        }
    }
}

// Moves over stretches of tens of thousands of positions, each chain laid out to take a form's
// longer paths: more chain records than a move handles at once, groups of several chain records
// far apart (further than 32000 positions), single chain records between such groups, and runs of
// whole groups of chain records between sparse ones. Both moves, at two alignments.
struct ChainLayout {
    const char* name;
    uint32_t records;
    // Whether position i (0 < i < records - 1) of the stretch holds the chain key.
    bool (*on_chain)(uint32_t i);
};

const ChainLayout kLongChains[] = {
    {"every third", 40000, [](uint32_t i) { return i % 3 == 0; }},
    {"pairs 33000 apart", 100000, [](uint32_t i) { return i % 33000 < 2; }},
    {"pairs and singles", 70000,
     [](uint32_t i) { return i % 5000 < 2 || i % 5000 == 2500 || i % 20011 == 7; }},
    {"dense and sparse runs", 60000,
     [](uint32_t i) {
         const uint32_t run = i / 3000 % 4;
         return run == 0 ? true : run == 1 ? i % 97 == 0 : run == 2 ? i % 2 == 1 : i % 9 < 4;
     }},
};

TEST_P(FormOnly, LongStretchMovesMatchStraight) {
    const SortForm& variant = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    constexpr uint32_t kChainKey = 5;
    for (const ChainLayout& layout : kLongChains) {
        const uint32_t n = layout.records;
        std::mt19937 rng(n);
        std::vector<uint32_t> keys(n);
        for (uint32_t i = 0; i < n; ++i) {
            keys[i] = layout.on_chain(i) ? kChainKey : 6 + static_cast<uint32_t>(rng() % 1000);
        }
        for (const bool left : {false, true}) {
            // The chain key at the end the chain moves towards, another at the carried record's.
            keys[left ? 0 : n - 1] = kChainKey;
            keys[left ? n - 1 : 0] = 3;
            const Records input = with_index_tags(keys);
            for (uint32_t offset : {0u, 3u}) {
                Placed straight(input, offset, 2 * offset);
                Placed fast = straight;
                (left ? replace_left_straight : replace_right_straight)(straight.k(), straight.t(),
                                                                        0, n - 1);
                (left ? variant.replace_left : variant.replace_right)(fast.k(), fast.t(), 0, n - 1);
                ASSERT_TRUE(fast == straight)
                    << layout.name << (left ? " left" : " right") << " offset=" << offset;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, FormOnly, testing::ValuesIn(vector_forms()),
                         [](const testing::TestParamInfo<SortForm>& case_info) {
                             return std::string(case_info.param.name);
                         });

// Both sorts of every form on every input pattern of the benchmarks, at small sizes and at those
// around which the vector forms change paths (a register of 4, 8 or 16 keys, a group of four
// registers, a step of eight blocks), aligned and not: the same result as the straight form.
class PatternForm : public testing::TestWithParam<std::tuple<SortForm, InputPattern>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PatternForm);

TEST_P(PatternForm, SortsMatchStraight) {
    const auto& [variant, pattern] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (uint32_t n :
         {1u,  2u,  3u,  4u,   5u,   7u,   8u,   9u,   15u,  16u,  17u,  31u,  32u,  33u,
          63u, 64u, 65u, 127u, 128u, 129u, 255u, 256u, 257u, 511u, 512u, 513u, 1000u}) {
        Records input = with_index_tags(std::vector<uint32_t>(n));
        fill_pattern(pattern, kDefaultPatternSeed + n, input.keys.data(), input.tags.data(), n);
        for (uint32_t offset : {0u, 3u}) {
            Placed straight(input, offset, 2 * offset);
            Placed fast = straight;
            insert_sort_straight(straight.k(), straight.t(), n);
            variant.insert_sort(fast.k(), fast.t(), n);
            ASSERT_TRUE(fast == straight) << "insert_sort n=" << n << " offset=" << offset;

            Placed straight_replace(input, offset, 2 * offset);
            Placed fast_replace = straight_replace;
            replace_sort_straight(straight_replace.k(), straight_replace.t(), 0, n - 1);
            variant.replace_sort(fast_replace.k(), fast_replace.t(), 0, n - 1);
            ASSERT_TRUE(fast_replace == straight_replace)
                << "replace_sort n=" << n << " offset=" << offset;
        }
    }
}

// Every move call of the form's replace sort, on every input pattern, against the straight move
// on a copy of its stretch and the cells around it: the chain a move shifts can be dense (few
// distinct keys), sparse, or empty, and its stretch a handful of positions or thousands.
TEST_P(PatternForm, EveryMoveMatchesStraight) {
    const auto& [variant, pattern] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (uint32_t n : {17u, 64u, 65u, 257u, 1000u, 4000u}) {
        Records input = with_index_tags(std::vector<uint32_t>(n));
        fill_pattern(pattern, kDefaultPatternSeed + n, input.keys.data(), input.tags.data(), n);
        for (uint32_t offset : {0u, 5u}) {
            Placed r(input, offset, 3 * offset);
            CheckedMoves::start(variant, r.k(), r.t(), n);
            variant.replace_sort_with_moves(r.k(), r.t(), 0, n - 1, CheckedMoves::left,
                                            CheckedMoves::right);
            EXPECT_EQ(CheckedMoves::mismatches, 0)
                << "n=" << n << " offset=" << offset << ": of " << CheckedMoves::calls
                << " calls; first: " << CheckedMoves::first_mismatch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, PatternForm,
    testing::Combine(testing::ValuesIn(vector_forms()), testing::ValuesIn(all_input_patterns())),
    [](const testing::TestParamInfo<std::tuple<SortForm, InputPattern>>& case_info) {
        return std::string(std::get<0>(case_info.param).name) + "_" +
               pattern_name(std::get<1>(case_info.param));
    });

// Both sorts of every form on every input family at every value of its full grid, at sizes
// around the forms' changes of path: the result of the straight form, which is the stable order.
// Every insertion of the input shifts exactly `shift` records: `shift` keys above all others
// first, then ascending keys below them.
Records every_insertion_shifts(uint32_t shift, uint32_t n) {
    std::vector<uint32_t> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
        keys[i] = i < shift ? 0xFFFFFF00u + i : i;
    }
    return with_index_tags(std::move(keys));
}

// Insertions of mixed lengths up to `most`: each key lands about a random number of positions
// below its own, equal keys among them.
Records insertions_up_to(uint32_t most, uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t back = static_cast<uint32_t>(rng() % (most + 1));
        keys[i] = 4 * (i > back ? i - back : 0) + static_cast<uint32_t>(rng() % 3);
    }
    return with_index_tags(std::move(keys));
}

class InsertShiftForm : public testing::TestWithParam<SortForm> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InsertShiftForm);

// The insertion sort's straight step for short insertions, its register windows for middle ones
// and its vector paths for longer ones (one pass, or the keys and then the tags in their own
// blocks): every shift length up to past the forms' longest windows (128) and a register's widths,
// the tag array at every position of a 64-byte line against the key array's, sizes at and around
// block boundaries. The longer shifts reach the loops that take several blocks a step (eight of
// AVX-512's 16 lanes: 128 records), in the keys' pass and in the tags' own blocks, their ends one
// block either side, and the lengths around 256 where AVX-512 moves tags apart from the keys the
// other way (its unlike_tags choice).
TEST_P(InsertShiftForm, EveryShiftLengthAndPlacementMatchesStraight) {
    const SortForm& variant = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    std::vector<uint32_t> shifts;
    for (uint32_t shift = 0; shift <= 136; ++shift) {
        shifts.push_back(shift);
    }
    for (uint32_t shift :
         {143u, 144u, 145u, 160u, 161u, 176u, 200u, 255u, 256u, 257u, 300u, 400u}) {
        shifts.push_back(shift);
    }
    for (const uint32_t shift : shifts) {
        for (uint32_t n : {shift + 1, shift + 17, 15u, 16u, 17u, 32u, 33u, 48u, 63u, 64u, 65u, 100u,
                           129u, 300u}) {
            if (n <= shift) {
                continue;
            }
            const Records exact = every_insertion_shifts(shift, n);
            const Records mixed = insertions_up_to(shift, n, shift * 131 + n);
            for (uint32_t key_offset : {0u, 3u}) {
                for (uint32_t tag_offset = 0; tag_offset < 16; ++tag_offset) {
                    for (const Records* input : {&exact, &mixed}) {
                        Placed straight(*input, key_offset, tag_offset);
                        Placed fast = straight;
                        insert_sort_straight(straight.k(), straight.t(), n);
                        variant.insert_sort(fast.k(), fast.t(), n);
                        ASSERT_TRUE(fast == straight)
                            << (input == &exact ? "every insertion shifts " : "insertions up to ")
                            << shift << ", n=" << n << " keys+" << key_offset << " tags+"
                            << tag_offset;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, InsertShiftForm, testing::ValuesIn(vector_forms()),
                         [](const testing::TestParamInfo<SortForm>& case_info) {
                             return std::string(case_info.param.name);
                         });

// Ascending keys whose run of records that stay is broken at position `at` by a key that moves
// `back` positions down (0: the run is unbroken), equal keys in pairs where `pairs` says (an equal
// key stays: the sort is stable).
Records run_broken_at(uint32_t n, uint32_t at, uint32_t back, bool pairs) {
    std::vector<uint32_t> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
        keys[i] = 8 * (pairs ? i / 2 : i) + 4;
    }
    if (at < n && back > 0) {
        keys[at] = at >= back ? keys[at - back] - 1 : 0;
    }
    return with_index_tags(std::move(keys));
}

class InsertStayForm : public testing::TestWithParam<SortForm> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InsertStayForm);

// Runs of records that stay, which the vector forms pass over a register of keys at a time: the
// run broken at every position of the first blocks and of the last (where fewer records than a
// register remain), by a record moving one position (a straight step) or far (the vector path),
// or not at all; sizes around every width, the keys at every word of a 64-byte line.
TEST_P(InsertStayForm, EveryBreakOfARunMatchesStraight) {
    const SortForm& variant = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (uint32_t n :
         {1u, 2u, 3u, 4u, 5u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 64u, 65u, 100u, 130u}) {
        for (uint32_t at = 0; at <= n; ++at) {
            if (at > 40 && at + 40 < n) {
                continue;  // the middle of a long run is as its first blocks
            }
            for (uint32_t back : {0u, 1u, 2u, 30u, 129u}) {
                for (bool pairs : {false, true}) {
                    const Records input = run_broken_at(n, at, back, pairs);
                    for (uint32_t key_offset = 0; key_offset < 16; ++key_offset) {
                        Placed straight(input, key_offset, key_offset);
                        Placed fast = straight;
                        insert_sort_straight(straight.k(), straight.t(), n);
                        variant.insert_sort(fast.k(), fast.t(), n);
                        ASSERT_TRUE(fast == straight)
                            << "n=" << n << " broken at " << at << " by a key " << back
                            << " back, pairs " << pairs << " keys+" << key_offset;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, InsertStayForm, testing::ValuesIn(vector_forms()),
                         [](const testing::TestParamInfo<SortForm>& case_info) {
                             return std::string(case_info.param.name);
                         });

// Each input also with its tags scattered (distinct, in no order), and with its keys' top bits
// flipped at random besides (keys a signed comparison would misorder).
class FamilyForm : public testing::TestWithParam<std::tuple<SortForm, FamilyInfo>> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FamilyForm);

enum class RecordChange { kNone, kScatteredTags, kTopBitsAndScatteredTags };

Records family_input(const FamilyInfo& family, double value, uint32_t n, RecordChange change) {
    Records input = with_index_tags(std::vector<uint32_t>(n));
    fill_family({family.family, value, n, kDefaultPatternSeed + n}, input.keys.data(),
                input.tags.data());
    if (change != RecordChange::kNone) {
        scatter_tags(input.tags.data(), n);
    }
    if (change == RecordChange::kTopBitsAndScatteredTags) {
        flip_top_bits(input.keys.data(), n, n);
    }
    return input;
}

TEST_P(FamilyForm, SortsMatchStraight) {
    const auto& [variant, family] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (double value : family.full_grid) {
        for (uint32_t n : {1u, 2u, 5u, 16u, 17u, 33u, 64u, 65u, 129u, 257u, 1000u}) {
            for (RecordChange change : {RecordChange::kNone, RecordChange::kScatteredTags,
                                        RecordChange::kTopBitsAndScatteredTags}) {
                const Records input = family_input(family, value, n, change);
                const std::string where = recipe_string({family.family, value, n, 0}) + " change " +
                                          std::to_string(static_cast<int>(change));
                const uint32_t offset = n % 4;
                Placed straight(input, offset, 2 * offset);
                Placed fast = straight;
                insert_sort_straight(straight.k(), straight.t(), n);
                variant.insert_sort(fast.k(), fast.t(), n);
                ASSERT_TRUE(fast == straight) << "insert_sort " << where;

                Placed straight_replace(input, offset, 2 * offset);
                Placed fast_replace = straight_replace;
                replace_sort_straight(straight_replace.k(), straight_replace.t(), 0, n - 1);
                variant.replace_sort(fast_replace.k(), fast_replace.t(), 0, n - 1);
                ASSERT_TRUE(fast_replace == straight_replace) << "replace_sort " << where;
                const Records expected = stable_reference(input);
                ASSERT_TRUE(
                    std::equal(expected.keys.begin(), expected.keys.end(), straight_replace.k()) &&
                    std::equal(expected.tags.begin(), expected.tags.end(), straight_replace.t()))
                    << "straight replace_sort " << where;
            }
        }
    }
}

// Every move call of the form's replace sort on every family's grid, against the straight move.
TEST_P(FamilyForm, EveryMoveMatchesStraight) {
    const auto& [variant, family] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (double value : family.full_grid) {
        for (uint32_t n : {17u, 65u, 257u, 1000u}) {
            const Records input = family_input(family, value, n, RecordChange::kScatteredTags);
            Placed r(input, 5, 15);
            CheckedMoves::start(variant, r.k(), r.t(), n);
            variant.replace_sort_with_moves(r.k(), r.t(), 0, n - 1, CheckedMoves::left,
                                            CheckedMoves::right);
            EXPECT_EQ(CheckedMoves::mismatches, 0)
                << recipe_string({family.family, value, n, 0}) << ": of " << CheckedMoves::calls
                << " calls; first: " << CheckedMoves::first_mismatch;
        }
    }
}

// The families' runs make steps whose misplaced records lie on one side alone, now the left, now
// the right, between steps with both: on every family's grid the vector partitions must still make
// the straight partitions' move calls, the same ones in the same order.
TEST_P(FamilyForm, PartitionsMakeTheStraightMoveCalls) {
    const auto& [variant, family] = GetParam();
    SKIP_UNLESS_CPU_RUNS(variant);
    for (double value : family.full_grid) {
        for (uint32_t n : {65u, 257u, 1000u}) {
            const Records input = family_input(family, value, n, RecordChange::kNone);
            const std::vector<MoveCall> straight = move_calls(replace_sort_with_moves, input);
            const std::vector<MoveCall> fast = move_calls(variant.replace_sort_with_moves, input);
            const std::string where = recipe_string({family.family, value, n, 0});
            ASSERT_EQ(fast.size(), straight.size()) << where;
            const auto diverges = std::mismatch(fast.begin(), fast.end(), straight.begin());
            EXPECT_TRUE(diverges.first == fast.end())
                << where << ": call " << (diverges.first - fast.begin()) << " differs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, FamilyForm,
    testing::Combine(testing::ValuesIn(vector_forms()), testing::ValuesIn(all_input_families())),
    [](const testing::TestParamInfo<std::tuple<SortForm, FamilyInfo>>& case_info) {
        return std::string(std::get<0>(case_info.param).name) + "_" +
               std::get<1>(case_info.param).name;
    });

}  // namespace
