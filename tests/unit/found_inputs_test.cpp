// The inputs the search for the slowest input keeps: each edit does what its line says, a line
// reads back to the same input and a bad one is refused with its reason, and every kept input is
// sorted by every form to the straight form's result.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "built_vector_forms.h"
#include "found_inputs.h"
#include "input_families.h"
#include "records.h"
#include "sort.h"
#include "sort_forms.h"

namespace {

// Records with keys 100, 101, ..., 109 and tags 0..9.
Records ten_records() {
    // The keys start as zeros and are replaced below; what this call provides is the tags 0..9.
    Records r = with_index_tags(std::vector<uint32_t>(10));
    for (uint32_t i = 0; i < 10; ++i) {
        // A record's key is its tag plus 100, so the key a moved record must bring along can be
        // worked out from its tag.
        r.keys[i] = 100 + i;
    }
    return r;
}

// One edit and the ten records it must give. Swap, reverse and shift move whole records, so their
// rows name tags alone. Copy rows list keys too, because a copy overwrites keys and leaves the
// tags where they are: 3:4:6 writes key 103 over positions 4 to 6.
struct EditCase {
    RecordEdit edit;
    std::vector<uint32_t> tags;  // the records' order after the edit, by their tags
    std::vector<uint32_t> keys;  // where an edit writes keys alone; empty: each record's own key
};

TEST(FoundInputs, EachEditMakesTheChangeItNames) {
    const EditCase cases[] = {
        {{EditKind::kSwap, 2, 7, 0}, {0, 1, 7, 3, 4, 5, 6, 2, 8, 9}, {}},
        {{EditKind::kSwap, 4, 4, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {{EditKind::kReverse, 0, 9, 0}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, {}},
        {{EditKind::kReverse, 3, 5, 0}, {0, 1, 2, 5, 4, 3, 6, 7, 8, 9}, {}},
        {{EditKind::kReverse, 6, 6, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        // Segment 6..8 to the front, and segment 1..2 to start at 5.
        {{EditKind::kShift, 6, 8, 0}, {6, 7, 8, 0, 1, 2, 3, 4, 5, 9}, {}},
        {{EditKind::kShift, 1, 2, 5}, {0, 3, 4, 5, 6, 1, 2, 7, 8, 9}, {}},
        {{EditKind::kShift, 0, 0, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}, {}},
        {{EditKind::kShift, 2, 4, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {{EditKind::kCopy, 3, 4, 6},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {100, 101, 102, 103, 103, 103, 103, 107, 108, 109}},
        {{EditKind::kCopy, 9, 0, 0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {109, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
    };
    for (const EditCase& c : cases) {
        Records r = ten_records();
        // Checked before the edit is applied, so a mistyped row stops the test instead of handing
        // apply_edit positions outside the ten records.
        ASSERT_TRUE(edit_fits(c.edit, 10));
        apply_edit(c.edit, r.keys.data(), r.tags.data(), 10);
        std::vector<uint32_t> keys = c.keys;
        // No keys in the row means that the records moved whole. After swapping 2 and 7, tag 7
        // stands at position 2, so key 107 is expected there.
        if (keys.empty()) {
            for (uint32_t tag : c.tags) {
                keys.push_back(100 + tag);
            }
        }
        // Used in failure messages alone. The kind appears as its enum number and all three
        // numbers are printed, also for edits that use two.
        const std::string line = "edit " + std::to_string(static_cast<int>(c.edit.kind)) + ":" +
                                 std::to_string(c.edit.a) + ":" + std::to_string(c.edit.b) + ":" +
                                 std::to_string(c.edit.c);
        EXPECT_EQ(r.tags, c.tags) << line;
        EXPECT_EQ(r.keys, keys) << line;
    }
}

TEST(FoundInputs, EditsThatLeaveTheRecordsDoNotFit) {
    // With ten records the last position is 9. The rows cover a position of 10, a range whose end
    // comes before its start, a third number on a swap, and shifts that would run over the end:
    // 0..2 moved to 8 would need position 10.
    const RecordEdit cases[] = {
        {EditKind::kSwap, 10, 0, 0},   {EditKind::kSwap, 0, 10, 0},    {EditKind::kSwap, 0, 1, 1},
        {EditKind::kReverse, 5, 4, 0}, {EditKind::kReverse, 0, 10, 0}, {EditKind::kShift, 4, 3, 0},
        {EditKind::kShift, 0, 2, 8},   {EditKind::kShift, 0, 9, 1},    {EditKind::kShift, 0, 10, 0},
        {EditKind::kCopy, 10, 0, 0},   {EditKind::kCopy, 0, 6, 5},     {EditKind::kCopy, 0, 9, 10},
    };
    for (const RecordEdit& edit : cases) {
        EXPECT_FALSE(edit_fits(edit, 10))
            << static_cast<int>(edit.kind) << ":" << edit.a << ":" << edit.b << ":" << edit.c;
    }
    // The last start that fits: three records from 7 fill 7, 8 and 9. Starting at 8 is refused in
    // the table above.
    EXPECT_TRUE(edit_fits({EditKind::kShift, 0, 2, 7}, 10));
    // With no records at all even position 0 is outside.
    EXPECT_FALSE(edit_fits({EditKind::kSwap, 0, 0, 0}, 0));
}

TEST(FoundInputs, LineReadsBackToTheSameInput) {
    // The values sit at the edges of what a line must carry: a negative family value, the largest
    // 64-bit seed, and 8999, the last of 9000 positions.
    const FoundInput input{{InputFamily::kOrganPipeOffset, -3, 9000, 0xFFFFFFFFFFFFFFFFull},
                           {{EditKind::kSwap, 0, 8999, 0},
                            {EditKind::kReverse, 10, 4000, 0},
                            {EditKind::kShift, 5, 50, 8000},
                            {EditKind::kCopy, 7, 0, 8999}}};
    const std::string line = found_input_string(input);
    // The text itself is pinned as well as the round trip; a writer and parser changed together
    // would still agree with each other but fail here. Swap and reverse print two numbers, shift
    // and copy three.
    EXPECT_EQ(line,
              "organ_pipe_offset:offset=-3:records=9000:seed=18446744073709551615 swap:0:8999 "
              "reverse:10:4000 shift:5:50:8000 copy:7:0:8999");
    FoundInput parsed;
    std::string error;
    ASSERT_TRUE(parse_found_input(line, parsed, error)) << error;
    EXPECT_TRUE(parsed == input);
    EXPECT_EQ(found_input_string(parsed), line);

    // A point alone, and the records it rebuilds: the family's, edited in the line's order.
    const FoundInput plain{{InputFamily::kZipfKeys, 1.25, 300, 5}, {}};
    // `parsed` still holds the four edits of the line before, so equality with a plain point also
    // shows that parsing replaces old edits instead of adding to them.
    ASSERT_TRUE(parse_found_input(found_input_string(plain), parsed, error)) << error;
    EXPECT_TRUE(parsed == plain);
    // Two edits whose order shows. Reversing first brings records 299 and 298 to the front, and
    // the swap makes that 298, 299. Swapping first would leave 299 in front.
    const FoundInput edited{{InputFamily::kAscendingRuns, 3, 300, 5},
                            {{EditKind::kReverse, 0, 299, 0}, {EditKind::kSwap, 0, 1, 0}}};
    // The expected records are made with the standard algorithms, not with apply_edit, so a
    // mistake there can't hide on both sides. Keys and tags get the same steps to stay paired.
    Records expected = with_index_tags(std::vector<uint32_t>(300));
    fill_family(edited.point, expected.keys.data(), expected.tags.data());
    std::reverse(expected.keys.begin(), expected.keys.end());
    std::reverse(expected.tags.begin(), expected.tags.end());
    std::swap(expected.keys[0], expected.keys[1]);
    std::swap(expected.tags[0], expected.tags[1]);
    Records built = with_index_tags(std::vector<uint32_t>(300));
    fill_found_input(edited, built.keys.data(), built.tags.data());
    EXPECT_TRUE(built == expected);
}

TEST(FoundInputs, BadLineIsRefusedWithItsReason) {
    const std::string point = "distinct_keys:k=2:records=100:seed=1";
    // A valid point by itself, so a refusal comes from what a row adds to it. It has 100 records:
    // ten records shifted to 91 would end at 100, one past the last position. 4294967296 is one
    // more than 32 bits hold.
    const std::tuple<std::string, std::string> cases[] = {
        {"", "empty word"},
        {point + "  swap:1:2", "empty word"},
        {point + " swap:1:2 ", "empty word"},
        {" " + point, "empty word"},
        {"distinct_keys:k=0:records=100:seed=1", "not a family's recipe"},
        {"no_family:k=2:records=100:seed=1 swap:1:2", "not a family's recipe"},
        {"swap:1:2", "not a family's recipe"},
        {point + " flip:1:2", "'flip:1:2' is no edit"},
        {point + " swap", "swap takes 2 numbers"},
        {point + " swap:1", "swap takes 2 numbers"},
        {point + " swap:1:2:3", "swap takes 2 numbers"},
        {point + " swap:1:2:", "swap takes 2 numbers"},
        {point + " shift:1:2", "shift takes 3 numbers"},
        {point + " copy:1:2:3:4", "copy takes 3 numbers"},
        {point + " swap:1:x", "'x' is not a position"},
        {point + " swap:-1:2", "'-1' is not a position"},
        {point + " swap:+1:2", "'+1' is not a position"},
        {point + " swap:01:2", "'01' is not a position"},
        {point + " swap::2", "'' is not a position"},
        {point + " reverse:0:4294967296", "not a position"},
        {point + " swap:0:100", "'swap:0:100' does not fit 100 records"},
        {point + " reverse:9:8", "does not fit 100 records"},
        {point + " shift:0:9:91", "does not fit 100 records"},
        {point + " copy:0:50:49", "does not fit 100 records"},
        {point + " swap:1:2 reverse:5:100", "'reverse:5:100' does not fit"},
    };
    for (const auto& [line, reason] : cases) {
        // Filled with an input that no row describes, so that a parser which writes some fields
        // before it fails is caught by the comparison at the end.
        FoundInput input{{InputFamily::kStairsUp, 4, 7, 9}, {{EditKind::kSwap, 1, 2, 0}}};
        const FoundInput before = input;
        std::string error;
        EXPECT_FALSE(parse_found_input(line, input, error)) << line;
        // The reason is looked for inside the message, so a row may give just the part that
        // matters.
        EXPECT_NE(error.find(reason), std::string::npos)
            << "'" << line << "' gave '" << error << "', not '" << reason << "'";
        EXPECT_TRUE(input == before) << line;
    }
}

TEST(FoundInputs, FileTextSkipsCommentsAndNamesTheBadLine) {
    std::vector<FoundInput> inputs;
    std::string error;
    // The last line has no newline after it and must still be read.
    ASSERT_TRUE(
        parse_found_inputs("# a comment\n\nstairs_up:w=4:records=50:seed=2 "
                           "swap:0:49\nalternating:w=1:records=9:seed=3",
                           inputs, error))
        << error;
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(found_input_string(inputs[0]), "stairs_up:w=4:records=50:seed=2 swap:0:49");
    EXPECT_EQ(found_input_string(inputs[1]), "alternating:w=1:records=9:seed=3");

    // With Windows line ends the carriage return has to be dropped; kept, it would stick to the
    // last number and make the blank line a word. The count of one also shows that the two earlier
    // inputs were replaced.
    ASSERT_TRUE(parse_found_inputs("# CRLF\r\n\r\nstairs_up:w=4:records=50:seed=2 swap:0:49\r\n",
                                   inputs, error))
        << error;
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(found_input_string(inputs[0]), "stairs_up:w=4:records=50:seed=2 swap:0:49");

    inputs.assign(1, inputs[0]);
    EXPECT_FALSE(parse_found_inputs("# first\nstairs_up:w=4:records=50:seed=2\n stairs_up:w=4",
                                    inputs, error));
    // rfind from position 0 asks whether the message starts with this text. The number counts the
    // comment line too, so it is the line's place in the file.
    EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
    EXPECT_EQ(inputs.size(), 1u);
}

// The kept inputs are the ones the suite times as found_N: each must parse, and each must be
// sorted right by both sorts of every form, exactly as the straight form sorts it.
TEST(FoundInputs, KeptInputsAllParse) {
    std::vector<FoundInput> inputs;
    std::string error;
    // Parsed here from the text, so that a bad line is reported with the parser's own message.
    ASSERT_TRUE(parse_found_inputs(kept_found_inputs_text(), inputs, error)) << error;
    // Without this an empty list would let SortsMatchStraight pass with nothing sorted.
    ASSERT_FALSE(inputs.empty()) << "found_inputs.txt keeps no input";
    EXPECT_EQ(inputs.size(), kept_found_inputs().size());
}

class KeptInputForm : public testing::TestWithParam<SortForm> {};
// Where the straight form is the sole one built, vector_forms() is empty and no test is made;
// googletest would report that as a failure without this line.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptInputForm);

TEST_P(KeptInputForm, SortsMatchStraight) {
    const SortForm& variant = GetParam();
    // This must come before the form is called: its instructions may not exist on this CPU.
    if (!cpu_runs(variant)) {
        GTEST_SKIP() << variant.name << " is not supported by this CPU";
    }
    // Counted from 1, so the first kept input is found_1 in the messages.
    uint32_t number = 0;
    for (const FoundInput& input : kept_found_inputs()) {
        ++number;
        const uint32_t n = input.point.records;
        Records records = with_index_tags(std::vector<uint32_t>(n));
        fill_found_input(input, records.keys.data(), records.tags.data());
        // Taken from the unsorted records before either sort runs, as a result that depends on
        // neither form.
        const Records expected = stable_reference(records);

        Records straight = records;
        Records fast = records;
        insert_sort_straight(straight.keys.data(), straight.tags.data(), n);
        variant.insert_sort(fast.keys.data(), fast.tags.data(), n);
        // Straight is held against the reference first, then the vector form against straight, so
        // the message tells which of the two went wrong. Comparing inside ASSERT_TRUE keeps whole
        // record lists out of the output.
        ASSERT_TRUE(straight == expected) << "found_" << number << " straight insert_sort";
        ASSERT_TRUE(fast == straight) << "found_" << number << " insert_sort";

        // Both copies now hold sorted records; without a fresh start replace_sort would be tried
        // on ordered input alone.
        straight = records;
        fast = records;
        // The range is given by its first and last index, both included, so n must be at least 1.
        replace_sort_straight(straight.keys.data(), straight.tags.data(), 0, n - 1);
        variant.replace_sort(fast.keys.data(), fast.tags.data(), 0, n - 1);
        ASSERT_TRUE(straight == expected) << "found_" << number << " straight replace_sort";
        ASSERT_TRUE(fast == straight) << "found_" << number << " replace_sort";
    }
}

INSTANTIATE_TEST_SUITE_P(All, KeptInputForm, testing::ValuesIn(vector_forms()),
                         [](const testing::TestParamInfo<SortForm>& case_info) {
                             // The form's name becomes part of the test's name, so it must be
                             // unique and made of letters, digits and underscores.
                             return std::string(case_info.param.name);
                         });

}  // namespace
