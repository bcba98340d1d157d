// Inputs found by the search for the slowest input (suite/slowest_input_search.cpp): a point of an
// input family (input_families.h) changed by a list of small edits of its records. Each prints as
// one line that parses back to it and rebuilds the same records everywhere, so that the inputs the
// search keeps (found_inputs.txt, built into this library) are data the tests and the suite reuse.
//
// A line is the family's recipe, then the edits in the order they are made, separated by spaces:
//   organ_pipe_offset:offset=1:records=10000:seed=7 swap:12:4005 reverse:300:811
// Positions count from 0 and ranges include both ends; every position is below the records'
// count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input_families.h"

// One edit of the records. Each moves whole records (key and tag together) but `copy`, which
// writes keys alone, so the tags stay the indices 0..n-1 in some order.
enum class EditKind {
    kSwap,     // swap:I:J           records I and J change places
    kReverse,  // reverse:FIRST:LAST records FIRST..LAST in reverse order (FIRST <= LAST)
    kShift,    // shift:FIRST:LAST:TO the segment FIRST..LAST taken out and put back starting at TO,
               //                    the records it passes closing up (TO + LAST - FIRST < n)
    kCopy,     // copy:FROM:FIRST:LAST the key of record FROM written onto records FIRST..LAST
};

struct RecordEdit {
    EditKind kind;
    uint32_t a;  // I, FIRST or FROM
    uint32_t b;  // J, LAST or FIRST
    uint32_t c;  // TO or LAST; 0 where the kind takes two numbers

    bool operator==(const RecordEdit& other) const {
        return kind == other.kind && a == other.a && b == other.b && c == other.c;
    }
};

struct FoundInput {
    PatternRecipe point;
    std::vector<RecordEdit> edits;

    bool operator==(const FoundInput& other) const {
        return point == other.point && edits == other.edits;
    }
};

// Whether the edit fits records 0..n-1 (every position below n, ranges in order, a shift's
// segment ending inside the records).
bool edit_fits(const RecordEdit& edit, uint32_t n);

// Makes the edit on records 0..n-1; it must fit.
void apply_edit(const RecordEdit& edit, uint32_t* keys, uint32_t* tags, uint32_t n);

// The input as one line, without a line end.
std::string found_input_string(const FoundInput& input);

// Reads a line found_input_string wrote. Returns false, leaving `input` as it was and saying why
// in `error`, for anything else: a recipe parse_recipe refuses, an unknown edit, a number missing,
// extra or not decimal, an edit that does not fit the recipe's records.
bool parse_found_input(const std::string& line, FoundInput& input, std::string& error);

// Reads a file's text of found inputs: one per line, LF or CRLF ended; blank lines and lines
// starting with '#' are left out. Returns false for the first line parse_found_input refuses,
// `error` naming its line number and why.
bool parse_found_inputs(const std::string& text, std::vector<FoundInput>& inputs,
                        std::string& error);

// Fills keys and tags 0..records-1 (the recipe's count) with the family's point, then makes the
// edits in order. Every edit must fit.
void fill_found_input(const FoundInput& input, uint32_t* keys, uint32_t* tags);

// The inputs kept in found_inputs.txt, read once; a line there that does not parse ends the
// process with its message (the unit tests read every line first).
const std::vector<FoundInput>& kept_found_inputs();

// The text of found_inputs.txt as it was built into this library.
const char* kept_found_inputs_text();
