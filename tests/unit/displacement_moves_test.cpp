/*
 * Checks the record-moving primitives of the replace sort on small hand-worked arrays, from a
 * plain cell exchange, through chain moves, to the step that gathers misplaced records at a
 * boundary. Each table row is copied into key and tag arrays, one call runs in place, and both
 * complete arrays are compared with the expected ones. As tags start as the original indices, they
 * tell equal keys apart and show whether their order survived. The last group builds on the chain
 * moves and also checks the two boundaries the call updates.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records.h"
#include "sort.h"

namespace {

TEST(SwapCell, ExchangesContents) {
    // The set top bit shows that the full 32 bits cross over.
    uint32_t a = 1, b = 0x80000000u;
    swap_cell(a, b);
    EXPECT_EQ(a, 0x80000000u);
    EXPECT_EQ(b, 1u);
}

// Names where the carried record goes: kLeft takes it from last to first, kRight from first to
// last.
enum class Move { kLeft, kRight };

struct MoveCase {
    const char* name;
    Move move;
    std::vector<uint32_t> keys;  // tags are 0, 1, 2, ...
    // Both ends are inclusive. The carried record's destination supplies the chain key:
    // keys[first] for kLeft, keys[last] for kRight.
    uint32_t first;
    uint32_t last;
    std::vector<uint32_t> expected_keys;
    // Reads as original positions: in LeftChainOfThree, tag 0 at index 2 means the 5 from index 0
    // now lies there.
    std::vector<uint32_t> expected_tags;
};

class DisplacementMove : public testing::TestWithParam<MoveCase> {};

TEST_P(DisplacementMove, MovesOnlyTheChainAndTheCarriedRecord) {
    const MoveCase& c = GetParam();
    Records r = with_index_tags(c.keys);
    if (c.move == Move::kLeft) {
        replace_left(r.keys.data(), r.tags.data(), c.first, c.last);
    } else {
        replace_right(r.keys.data(), r.tags.data(), c.first, c.last);
    }
    // Comparing whole arrays also catches a write outside first..last or to a record in between
    // that is not in the chain.
    EXPECT_EQ(r.keys, c.expected_keys);
    EXPECT_EQ(r.tags, c.expected_tags);
}

// Chain records each step to the next chain position, and the one nearest the carried record fills
// its old place. In LeftInsideLargerArray the 6s at 1 and 3 move to 3 and 4, and the 3 from index
// 4 lands at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplacementMove,
    testing::Values(
        // The three 5s keep their order 0, 2, 4; the 7 and the 9 stay put.
        MoveCase{"LeftChainOfThree",
                 Move::kLeft,
                 {5, 7, 5, 9, 5, 3},
                 0,
                 5,
                 {3, 7, 5, 9, 5, 5},
                 {5, 1, 0, 3, 2, 4}},
        MoveCase{"RightChainOfThree",
                 Move::kRight,
                 {3, 5, 9, 5, 7, 5},
                 0,
                 5,
                 {5, 5, 9, 5, 7, 3},
                 {1, 3, 2, 5, 4, 0}},
        // Only the destination holds the chain key: a plain exchange.
        MoveCase{"LeftPlainExchange", Move::kLeft, {4, 1, 2, 9}, 0, 3, {9, 1, 2, 4}, {3, 1, 2, 0}},
        MoveCase{
            "RightPlainExchange", Move::kRight, {4, 1, 2, 9}, 0, 3, {9, 1, 2, 4}, {3, 1, 2, 0}},
        // Everything but the carried record holds the chain key: a rotation by one.
        MoveCase{"LeftRotation", Move::kLeft, {5, 5, 5, 1}, 0, 3, {1, 5, 5, 5}, {3, 0, 1, 2}},
        MoveCase{"RightRotation", Move::kRight, {1, 5, 5, 5}, 0, 3, {5, 5, 5, 1}, {1, 2, 3, 0}},
        MoveCase{"LeftAdjacent", Move::kLeft, {8, 2}, 0, 1, {2, 8}, {1, 0}},
        // Chain keys outside the stretch are not part of the chain.
        MoveCase{"LeftInsideLargerArray",
                 Move::kLeft,
                 {6, 6, 1, 6, 3, 6},
                 1,
                 4,
                 {6, 3, 1, 6, 6, 6},
                 {0, 4, 2, 1, 3, 5}},
        MoveCase{"RightInsideLargerArray",
                 Move::kRight,
                 {6, 9, 6, 2, 6, 6},
                 1,
                 4,
                 {6, 6, 6, 2, 9, 6},
                 {0, 2, 4, 3, 1, 5}}),
    [](const testing::TestParamInfo<MoveCase>& case_info) {
        return std::string(case_info.param.name);
    });

struct CollectCase {
    const char* name;
    std::vector<uint32_t> keys;  // tags are 0, 1, 2, ...
    uint32_t pos;
    // True carries the record left to right_boundary, false carries it right to left_boundary.
    bool right_side;
    uint32_t left_boundary, right_boundary, lo, hi;
    std::vector<uint32_t> expected_keys;
    std::vector<uint32_t> expected_tags;
    // The boundary used moves one place inwards, right up or left down, but stops at hi or lo; the
    // other stays as it was.
    uint32_t expected_left_boundary, expected_right_boundary;
};

class CollectMisplaced : public testing::TestWithParam<CollectCase> {};

TEST_P(CollectMisplaced, CarriesRecordToBoundaryAndAdvancesIt) {
    const CollectCase& c = GetParam();
    Records r = with_index_tags(c.keys);
    // Local copies, because the call changes both boundaries in place and the case is const.
    uint32_t left = c.left_boundary, right = c.right_boundary;
    collect_misplaced(r.keys.data(), r.tags.data(), c.pos, c.right_side, left, right, c.lo, c.hi);
    EXPECT_EQ(r.keys, c.expected_keys);
    EXPECT_EQ(r.tags, c.expected_tags);
    EXPECT_EQ(left, c.expected_left_boundary);
    EXPECT_EQ(right, c.expected_right_boundary);
}

// A record already at its boundary moves no data. At the range's end the boundary stays too: left
// at lo = 0 remains 0, where an unsigned decrement would wrap to 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Cases, CollectMisplaced,
    testing::Values(
        CollectCase{
            "RightAtBoundary", {5, 9, 3, 8}, 2, true, 0, 2, 0, 3, {5, 9, 3, 8}, {0, 1, 2, 3}, 0, 3},
        CollectCase{"RightAtBoundaryAtHi",
                    {5, 9, 8, 3},
                    3,
                    true,
                    0,
                    3,
                    0,
                    3,
                    {5, 9, 8, 3},
                    {0, 1, 2, 3},
                    0,
                    3},
        CollectCase{
            "LeftAtBoundary", {8, 9, 5, 1}, 1, false, 1, 3, 0, 3, {8, 9, 5, 1}, {0, 1, 2, 3}, 0, 3},
        CollectCase{"LeftAtBoundaryAtLo",
                    {9, 8, 5, 1},
                    0,
                    false,
                    0,
                    3,
                    0,
                    3,
                    {9, 8, 5, 1},
                    {0, 1, 2, 3},
                    0,
                    3},
        // replace_left(1, 4): the chain of 7s at 1 and 3 shifts right, the 3 lands at 1.
        CollectCase{"RightBeyondBoundary",
                    {9, 7, 8, 7, 3},
                    4,
                    true,
                    0,
                    1,
                    0,
                    4,
                    {9, 3, 8, 7, 7},
                    {0, 4, 2, 1, 3},
                    0,
                    2},
        // replace_right(0, 3): the chain key 1 occurs only at 3, so the records exchange.
        CollectCase{"LeftBeyondBoundary",
                    {7, 2, 7, 1, 5},
                    0,
                    false,
                    3,
                    4,
                    0,
                    4,
                    {1, 2, 7, 7, 5},
                    {3, 1, 2, 0, 4},
                    2,
                    4}),
    [](const testing::TestParamInfo<CollectCase>& case_info) {
        // GoogleTest needs these names unique within the suite and made of letters, digits and
        // underscores.
        return std::string(case_info.param.name);
    });

}  // namespace
