/*
 * Turns a family point with its edits into one line of text and back, and rebuilds the records
 * from it. Text is taken apart in steps: a file into lines, a line into words at single spaces, an
 * edit word into fields at ':'. One table of edit names and number counts serves both the writer
 * and the reader. The parsers build their result in a local and assign the output on success
 * alone. Each parsed edit is checked against its recipe's record count, and filling relies on
 * that, as it makes the edits without a further check.
 */
#include "found_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace {

struct EditSyntax {
    EditKind kind;
    const char* name;
    uint32_t numbers;
};

constexpr EditSyntax kEditSyntax[] = {
    {EditKind::kSwap, "swap", 2},
    {EditKind::kReverse, "reverse", 2},
    {EditKind::kShift, "shift", 3},
    {EditKind::kCopy, "copy", 3},
};

// A kind without a row in the table aborts, so a new kind needs a row there as well as a case in
// edit_fits and apply_edit.
const EditSyntax& syntax_of(EditKind kind) {
    for (const EditSyntax& syntax : kEditSyntax) {
        if (syntax.kind == kind) {
            return syntax;
        }
    }
    std::abort();
}

// A decimal number below 2^32 without sign or leading zeros, the whole text.
bool parse_position(const std::string& text, uint32_t& value) {
    // Ten digits are enough for 4294967295 and keep the 64-bit sum below from overflowing. "0"
    // passes and "07" does not, so each position has one spelling.
    if (text.empty() || text.size() > 10 || (text[0] == '0' && text.size() > 1)) {
        return false;
    }
    uint64_t number = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        number = number * 10 + static_cast<uint64_t>(digit - '0');
    }
    if (number > UINT32_MAX) {
        return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

bool parse_edit(const std::string& word, uint32_t n, RecordEdit& edit, std::string& error) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream split(word);
    while (std::getline(split, field, ':')) {
        fields.push_back(field);
    }
    // getline yields no empty field after a last ':', so "swap:1:2:" would pass as three fields;
    // the added one makes it four, which the count check refuses.
    if (!word.empty() && word.back() == ':') {
        fields.emplace_back();
    }
    const EditSyntax* syntax = nullptr;
    for (const EditSyntax& known : kEditSyntax) {
        if (!fields.empty() && fields[0] == known.name) {
            syntax = &known;
        }
    }
    if (syntax == nullptr) {
        error = "'" + word + "' is no edit (swap:I:J, reverse:FIRST:LAST, shift:FIRST:LAST:TO, " +
                "copy:FROM:FIRST:LAST)";
        return false;
    }
    if (fields.size() != syntax->numbers + 1) {
        error = "'" + word + "': " + syntax->name + " takes " + std::to_string(syntax->numbers) +
                " numbers";
        return false;
    }
    // Numbers the kind does not take stay 0, as edit_fits demands of c for swap and reverse.
    uint32_t numbers[3] = {0, 0, 0};
    for (uint32_t i = 0; i < syntax->numbers; ++i) {
        if (!parse_position(fields[i + 1], numbers[i])) {
            error = "'" + word + "': '" + fields[i + 1] + "' is not a position (a decimal number)";
            return false;
        }
    }
    const RecordEdit parsed{syntax->kind, numbers[0], numbers[1], numbers[2]};
    if (!edit_fits(parsed, n)) {
        error = "'" + word + "' does not fit " + std::to_string(n) + " records";
        return false;
    }
    edit = parsed;
    return true;
}

}  // namespace

bool edit_fits(const RecordEdit& edit, uint32_t n) {
    switch (edit.kind) {
        case EditKind::kSwap:
            return edit.a < n && edit.b < n && edit.c == 0;
        case EditKind::kReverse:
            return edit.a <= edit.b && edit.b < n && edit.c == 0;
        case EditKind::kShift:
            // b < n is tested first, so the subtraction cannot wrap. With n = 10 and segment 2..4,
            // c may be at most 7, which puts the segment on 7..9.
            return edit.a <= edit.b && edit.b < n && edit.c <= n - 1 - (edit.b - edit.a);
        case EditKind::kCopy:
            return edit.a < n && edit.b <= edit.c && edit.c < n;
    }
    return false;
}

void apply_edit(const RecordEdit& edit, uint32_t* keys, uint32_t* tags, uint32_t n) {
    (void)n;
    switch (edit.kind) {
        case EditKind::kSwap:
            std::swap(keys[edit.a], keys[edit.b]);
            std::swap(tags[edit.a], tags[edit.b]);
            break;
        case EditKind::kReverse:
            std::reverse(keys + edit.a, keys + edit.b + 1);
            std::reverse(tags + edit.a, tags + edit.b + 1);
            break;
        case EditKind::kShift: {
            // The segment [a, b] goes to [c, c + b - a]: a rotation of the span both cover.
            const uint32_t length = edit.b - edit.a + 1;
            for (uint32_t* array : {keys, tags}) {
                if (edit.c < edit.a) {
                    // Moving down: a = 5, b = 6, c = 2 rotates positions 2..6 into the old records
                    // 5, 6, 2, 3, 4.
                    std::rotate(array + edit.c, array + edit.a, array + edit.b + 1);
                } else if (edit.c > edit.a) {
                    // Moving up: a = 2, b = 3, c = 5 rotates positions 2..6 into the old records
                    // 4, 5, 6, 2, 3, so the segment starts at 5.
                    std::rotate(array + edit.a, array + edit.b + 1, array + edit.c + length);
                }
            }
            break;
        }
        case EditKind::kCopy:
            // FROM may lie inside the filled range: its key is then written onto itself and stays
            // the same for the records after it.
            std::fill(keys + edit.b, keys + edit.c + 1, keys[edit.a]);
            break;
    }
}

std::string found_input_string(const FoundInput& input) {
    std::string line = recipe_string(input.point);
    for (const RecordEdit& edit : input.edits) {
        const EditSyntax& syntax = syntax_of(edit.kind);
        line += std::string(" ") + syntax.name + ":" + std::to_string(edit.a) + ":" +
                std::to_string(edit.b);
        if (syntax.numbers == 3) {
            line += ":" + std::to_string(edit.c);
        }
    }
    return line;
}

bool parse_found_input(const std::string& line, FoundInput& input, std::string& error) {
    // Words separated by single spaces, as found_input_string writes them.
    std::vector<std::string> words;
    size_t start = 0;
    // With <= an empty line or a trailing space still gives an empty word, which is refused below;
    // words[0] therefore exists.
    while (start <= line.size()) {
        const size_t space = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    for (const std::string& word : words) {
        if (word.empty()) {
            error = "an empty word (words are separated by one space each)";
            return false;
        }
    }
    FoundInput parsed;
    if (!parse_recipe(words[0], parsed.point)) {
        error =
            "'" + words[0] + "' is not a family's recipe (FAMILY:PARAMETER=VALUE:records=N:seed=S)";
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        RecordEdit edit{};
        // The recipe has to be parsed before the edits, as its record count bounds their
        // positions.
        if (!parse_edit(words[i], parsed.point.records, edit, error)) {
            return false;
        }
        parsed.edits.push_back(edit);
    }
    input = std::move(parsed);
    return true;
}

bool parse_found_inputs(const std::string& text, std::vector<FoundInput>& inputs,
                        std::string& error) {
    std::vector<FoundInput> parsed;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the line's place in
    // the text.
    for (uint32_t number = 1; std::getline(lines, line); ++number) {
        // A file checked out with CRLF line ends reads as one with LF ends.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        FoundInput input;
        std::string why;
        if (!parse_found_input(line, input, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        parsed.push_back(std::move(input));
    }
    inputs = std::move(parsed);
    return true;
}

void fill_found_input(const FoundInput& input, uint32_t* keys, uint32_t* tags) {
    fill_family(input.point, keys, tags);
    // The order matters: an edit's positions refer to the records as the edits before it left
    // them.
    for (const RecordEdit& edit : input.edits) {
        apply_edit(edit, keys, tags, input.point.records);
    }
}

const std::vector<FoundInput>& kept_found_inputs() {
    static const std::vector<FoundInput> kept = [] {
        std::vector<FoundInput> inputs;
        std::string error;
        if (!parse_found_inputs(kept_found_inputs_text(), inputs, error)) {
            std::fprintf(stderr, "found_inputs.txt, %s\n", error.c_str());
            std::exit(2);
        }
        return inputs;
    }();
    return kept;
}
