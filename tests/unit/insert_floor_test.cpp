// The insertion floor (suite/floor.h): its recorded shifts are the straight insertion sort's
// insertions, and each width's replay of one shift leaves exactly what that insertion leaves, the
// words around both arrays untouched, wherever the two arrays lie in their vector blocks; at the
// edges of inaccessible pages, no replay reads or writes beyond the arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "floor.h"
#include "guarded_pages.h"

namespace {

const char* const kWidths[] = {"scalar", "sse2", "avx2", "avx512"};

// Inputs whose insertions shift from nothing to all the records before them.
// kFewOutOfPlace: ascending keys but every 37th, a random one, so that runs of records that stay
// lie between the shifts and after the last, up to the array's end.
enum class Keys {
    kRandom,
    kFewDistinct,
    kDescending,
    kSortedThenRandom,
    kSmallestLast,
    kFewOutOfPlace
};

std::vector<uint32_t> make_keys(Keys kind, uint32_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> keys(n);
    for (uint32_t i = 0; i < n; ++i) {
        switch (kind) {
            case Keys::kRandom:
                keys[i] = static_cast<uint32_t>(random());
                break;
            case Keys::kFewDistinct:
                keys[i] = static_cast<uint32_t>(random() % 3);
                break;
            case Keys::kDescending:
                keys[i] = n - i;
                break;
            case Keys::kSortedThenRandom:
                keys[i] = i < n / 2 ? 2 * i : static_cast<uint32_t>(random() % (n + 1));
                break;
            case Keys::kSmallestLast:
                keys[i] = i + 1 < n ? 10 + i : 0;
                break;
            case Keys::kFewOutOfPlace:
                keys[i] = i % 37 == 36 ? static_cast<uint32_t>(random() % (2 * n)) : 2 * i;
                break;
        }
    }
    return keys;
}

TestSet make_set(Keys kind, uint32_t n, uint32_t seed) {
    TestSet set{make_keys(kind, n, seed), std::vector<uint32_t>(n)};
    for (uint32_t i = 0; i < n; ++i) {
        set.tags[i] = 0x10000u + i;  // each record told apart
    }
    return set;
}

// The straight insertion sort's insertions that move records, made one at a time on `set` (left
// sorted).
std::vector<InsertShift> straight_insertions(TestSet& set) {
    std::vector<InsertShift> moved;
    const uint32_t n = static_cast<uint32_t>(set.keys.size());
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t key = set.keys[i];
        const uint32_t tag = set.tags[i];
        uint32_t j = i;
        while (j > 0 && key < set.keys[j - 1]) {
            set.keys[j] = set.keys[j - 1];
            set.tags[j] = set.tags[j - 1];
            --j;
        }
        set.keys[j] = key;
        set.tags[j] = tag;
        if (j != i) {
            moved.push_back({i, j});
        }
    }
    return moved;
}

constexpr uint32_t kFence = 32;        // words kept around each array
constexpr uint32_t kFenceWord = 0xFE;  // their contents, no record's tag

// One array of n words `offset` words past a 64-byte boundary, with kFence words on each side.
struct FencedArray {
    std::vector<uint32_t> storage;
    uint32_t* words;

    FencedArray(uint32_t n, uint32_t offset) : storage(n + 2 * kFence + 16 + 16, kFenceWord) {
        uintptr_t at = reinterpret_cast<uintptr_t>(storage.data() + kFence);
        at = (at + 63) / 64 * 64 + offset * sizeof(uint32_t);
        words = reinterpret_cast<uint32_t*>(at);
    }
    // The array with its fences, as they are now.
    std::vector<uint32_t> with_fences(uint32_t n) const {
        return std::vector<uint32_t>(words - kFence, words + n + kFence);
    }
};

struct Case {
    Keys keys;
    uint32_t n;
};

const Case kCases[] = {
    {Keys::kDescending, 2},
    {Keys::kDescending, 9},
    {Keys::kDescending, 17},
    {Keys::kDescending, 40},
    {Keys::kDescending, 100},
    {Keys::kRandom, 33},
    {Keys::kRandom, 300},
    {Keys::kFewDistinct, 200},
    {Keys::kSortedThenRandom, 257},
    {Keys::kSmallestLast, 16},
    {Keys::kSmallestLast, 31},
    {Keys::kSmallestLast, 130},
    // Shifts long enough for every width's blocks.
    {Keys::kDescending, 1000},
    {Keys::kSmallestLast, 1100},
    {Keys::kSortedThenRandom, 1800},
};

TEST(InsertFloor, RecordedShiftsAreTheStraightSortsInsertions) {
    for (const Case& c : kCases) {
        TestSet set = make_set(c.keys, c.n, 7);
        TestSet sorted = set;
        const std::vector<InsertShift> expected = straight_insertions(sorted);
        const std::vector<InsertShift> recorded = insert_shifts(set);
        ASSERT_EQ(recorded.size(), expected.size()) << "n " << c.n;
        for (size_t s = 0; s < expected.size(); ++s) {
            EXPECT_EQ(recorded[s].from, expected[s].from) << "n " << c.n << ", shift " << s;
            EXPECT_EQ(recorded[s].to, expected[s].to) << "n " << c.n << ", shift " << s;
        }
    }
}

// Each shift replayed alone after the ones before, against the straight insertion it stands for:
// the arrays and their fences after it equal the straight sort's after that insertion.
TEST(InsertFloor, EachShiftMovesWhatItsInsertionMoves) {
    for (const char* width : kWidths) {
        const InsertReplay& replay = insert_replay_for(width);
        for (const Case& c : kCases) {
            for (uint32_t key_offset : {0u, 1u, 3u, 7u, 15u}) {
                for (uint32_t tag_gap : {0u, 1u, 6u, 12u}) {
                    const uint32_t n = c.n;
                    const TestSet set = make_set(c.keys, n, 11);
                    FencedArray keys(n, key_offset);
                    FencedArray tags(n, (key_offset + tag_gap) % 16);
                    FencedArray want_keys(n, 0);
                    FencedArray want_tags(n, 0);
                    std::copy(set.keys.begin(), set.keys.end(), keys.words);
                    std::copy(set.tags.begin(), set.tags.end(), tags.words);
                    std::copy(set.keys.begin(), set.keys.end(), want_keys.words);
                    std::copy(set.tags.begin(), set.tags.end(), want_tags.words);
                    const std::vector<InsertShift> shifts = insert_shifts(set);
                    for (size_t s = 0; s < shifts.size(); ++s) {
                        replay.replay(keys.words, tags.words, n, &shifts[s], 1);
                        // The straight insertion of the record at `from` to `to`.
                        const uint32_t from = shifts[s].from;
                        const uint32_t to = shifts[s].to;
                        const uint32_t key = want_keys.words[from];
                        const uint32_t tag = want_tags.words[from];
                        for (uint32_t p = from; p > to; --p) {
                            want_keys.words[p] = want_keys.words[p - 1];
                            want_tags.words[p] = want_tags.words[p - 1];
                        }
                        want_keys.words[to] = key;
                        want_tags.words[to] = tag;
                        const std::string where =
                            std::string(replay.instruction_set) + " for " + width + ", n " +
                            std::to_string(n) + ", keys at word " + std::to_string(key_offset) +
                            ", tags " + std::to_string(tag_gap) + " further, shift " +
                            std::to_string(s) + " (" + std::to_string(from) + " to " +
                            std::to_string(to) + ")";
                        ASSERT_EQ(keys.with_fences(n), want_keys.with_fences(n)) << where;
                        ASSERT_EQ(tags.with_fences(n), want_tags.with_fences(n)) << where;
                    }
                }
            }
        }
    }
}

// All of a set's shifts in one call leave the sorted set, for the suite's floor sizes too.
TEST(InsertFloor, AllShiftsLeaveTheSortedSet) {
    for (const char* width : kWidths) {
        for (Keys kind :
             {Keys::kRandom, Keys::kSortedThenRandom, Keys::kSmallestLast, Keys::kFewOutOfPlace}) {
            const TestSet set = make_set(kind, 3000, 5);
            TestSet sorted = set;
            straight_insertions(sorted);
            TestSet replayed = set;
            run_insert_floor(replayed.keys.data(), replayed.tags.data(), 3000, insert_shifts(set),
                             insert_replay_for(width));
            EXPECT_EQ(replayed.keys, sorted.keys) << width;
            EXPECT_EQ(replayed.tags, sorted.tags) << width;
        }
    }
}

// Both arrays ending at an inaccessible page, or both starting after one, the key array at every
// offset within a vector block from its page's edge (the tag array at the edge itself, so that tag
// blocks at the key blocks' positions straddle it): an access beyond either array faults. The
// descending keys' shifts reach position 0; the records that stay of the other set are compared
// up to the last.
TEST(InsertFloor, ReplaysStayWithinTheArraysAtPageEdges) {
    for (const char* width : kWidths) {
        for (uint32_t n : {5u, 20u, 67u, 900u}) {
            for (uint32_t edge_offset = 0; edge_offset < 16; ++edge_offset) {
                for (bool at_ends : {true, false}) {
                    for (Keys kind : {Keys::kDescending, Keys::kFewOutOfPlace}) {
                        GuardedPages key_pages(4096);
                        GuardedPages tag_pages(4096);
                        ASSERT_TRUE(key_pages.valid() && tag_pages.valid());
                        uint32_t* keys =
                            at_ends ? reinterpret_cast<uint32_t*>(key_pages.end()) - n - edge_offset
                                    : reinterpret_cast<uint32_t*>(key_pages.begin()) + edge_offset;
                        uint32_t* tags = at_ends ? reinterpret_cast<uint32_t*>(tag_pages.end()) - n
                                                 : reinterpret_cast<uint32_t*>(tag_pages.begin());
                        const TestSet set = make_set(kind, n, 3);
                        std::copy(set.keys.begin(), set.keys.end(), keys);
                        std::copy(set.tags.begin(), set.tags.end(), tags);
                        run_insert_floor(keys, tags, n, insert_shifts(set),
                                         insert_replay_for(width));
                        TestSet sorted = set;
                        straight_insertions(sorted);
                        const std::string where = std::string(width) + ", n " + std::to_string(n) +
                                                  ", offset " + std::to_string(edge_offset);
                        EXPECT_TRUE(std::equal(keys, keys + n, sorted.keys.begin())) << where;
                        EXPECT_TRUE(std::equal(tags, tags + n, sorted.tags.begin())) << where;
                    }
                }
            }
        }
    }
}

}  // namespace
