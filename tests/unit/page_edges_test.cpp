// Every vector form the CPU runs, with its key and tag arrays placed right after and right before
// an inaccessible page: an access that reaches a page holding none of the arrays' records, even
// one whose lanes are all masked off, ends the program with an access fault there and then. The
// results must equal the straight form's. (The other tests surround their arrays with guard cells
// of the same allocation, where such an access goes unseen.)
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "built_vector_forms.h"
#include "guarded_pages.h"
#include "records.h"
#include "sort.h"
#include "sort_forms.h"

// Defined with the other tests of the forms, for the parameters' names in messages.
void PrintTo(const SortForm& variant, std::ostream* os);

namespace {

enum class Edge { kAfterGuard, kBeforeGuard };

// Distances in bytes between an array and its guard page: every word position of a 16-byte block,
// the ends of a 32-byte one, and past a 64-byte one.
constexpr uint32_t kOffsets[] = {0, 4, 8, 12, 16, 28, 32, 36, 60, 64};

// Data counts of fewer, as many and more records than one vector of each width holds, and one
// whose insertions reach the insertion sort's register windows (from 136 records in).
constexpr uint32_t kCounts[] = {1, 2, 3, 7, 8, 9, 17, 40, 100, 300};
constexpr uint32_t kMaxCount = 300;

struct Placement {
    Edge key_edge;
    uint32_t key_offset;
    Edge tag_edge;
    uint32_t tag_offset;
};

std::string describe(const Placement& p) {
    auto side = [](Edge e, uint32_t offset) {
        return std::to_string(offset) + (e == Edge::kAfterGuard ? " bytes after a guard page"
                                                                : " bytes before a guard page");
    };
    return "keys " + side(p.key_edge, p.key_offset) + ", tags " + side(p.tag_edge, p.tag_offset);
}

// Both arrays at both edges, at every pair of offsets: the key and tag arrays lie alike and
// unlike within their vector blocks.
std::vector<Placement> all_placements() {
    std::vector<Placement> out;
    for (Edge key_edge : {Edge::kAfterGuard, Edge::kBeforeGuard}) {
        for (Edge tag_edge : {Edge::kAfterGuard, Edge::kBeforeGuard}) {
            for (uint32_t key_offset : kOffsets) {
                for (uint32_t tag_offset : kOffsets) {
                    out.push_back({key_edge, key_offset, tag_edge, tag_offset});
                }
            }
        }
    }
    return out;
}

// The n words of `values`, copied to `offset` bytes from the guard page on the given edge.
uint32_t* place(const GuardedPages& pages, Edge edge, uint32_t offset,
                const std::vector<uint32_t>& values) {
    const size_t bytes = values.size() * sizeof(uint32_t);
    unsigned char* start =
        edge == Edge::kAfterGuard ? pages.begin() + offset : pages.end() - offset - bytes;
    uint32_t* words = reinterpret_cast<uint32_t*>(start);
    std::copy(values.begin(), values.end(), words);
    return words;
}

// A pair of arrays placed at the guard pages of their own blocks, and what the straight form
// leaves: one mismatch is reported in full, the rest only counted.
class EdgeArrays {
public:
    EdgeArrays() : key_pages_(kBytes), tag_pages_(kBytes) {}

    bool valid() const { return key_pages_.valid() && tag_pages_.valid(); }

    void place_records(const Placement& p, const Records& r) {
        placement_ = p;
        n_ = count_of(r);
        keys_ = place(key_pages_, p.key_edge, p.key_offset, r.keys);
        tags_ = place(tag_pages_, p.tag_edge, p.tag_offset, r.tags);
    }
    uint32_t* keys() { return keys_; }
    uint32_t* tags() { return tags_; }

    void expect(const Records& straight, const std::string& what) {
        ++runs_;
        if (std::equal(straight.keys.begin(), straight.keys.end(), keys_) &&
            std::equal(straight.tags.begin(), straight.tags.end(), tags_)) {
            return;
        }
        if (mismatches_++ == 0) {
            first_mismatch_ = what + ", n=" + std::to_string(n_) + ", " + describe(placement_);
        }
    }
    int mismatches() const { return mismatches_; }
    std::string report() const {
        return "of " + std::to_string(runs_) + " runs; first: " + first_mismatch_;
    }

private:
    static constexpr size_t kBytes = kMaxCount * sizeof(uint32_t) + 64;
    GuardedPages key_pages_;
    GuardedPages tag_pages_;
    Placement placement_{};
    uint32_t n_ = 0;
    uint32_t* keys_ = nullptr;
    uint32_t* tags_ = nullptr;
    int runs_ = 0;
    int mismatches_ = 0;
    std::string first_mismatch_;
};

class PageEdges : public testing::TestWithParam<SortForm> {
protected:
    void SetUp() override {
        if (!cpu_runs(GetParam())) {
            GTEST_SKIP() << GetParam().name << " is not supported by this CPU";
        }
        ASSERT_TRUE(arrays_.valid()) << "could not map memory between inaccessible pages";
    }
    EdgeArrays arrays_;
};
// A build with the straight forms only has no case to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PageEdges);

// Descending keys take every record down to the array's first block; random keys stop anywhere;
// sorted keys stay, read a register at a time up to the array's last block.
const Distribution kSortDistributions[] = {Distribution::kDescending, Distribution::kRandom15Bit,
                                           Distribution::kSorted};

TEST_P(PageEdges, InsertSortMatchesStraight) {
    for (Distribution distribution : kSortDistributions) {
        for (uint32_t n : kCounts) {
            const Records input = make_records(distribution, n, n);
            Records straight = input;
            insert_sort_straight(straight.keys.data(), straight.tags.data(), n);
            for (const Placement& p : all_placements()) {
                arrays_.place_records(p, input);
                GetParam().insert_sort(arrays_.keys(), arrays_.tags(), n);
                arrays_.expect(straight, "insert_sort " + name_of(distribution));
            }
        }
    }
    EXPECT_EQ(arrays_.mismatches(), 0) << arrays_.report();
}

TEST_P(PageEdges, ReplaceSortMatchesStraight) {
    for (Distribution distribution : kSortDistributions) {
        for (uint32_t n : kCounts) {
            const Records input = make_records(distribution, n, n);
            Records straight = input;
            replace_sort_straight(straight.keys.data(), straight.tags.data(), 0, n - 1);
            for (const Placement& p : all_placements()) {
                arrays_.place_records(p, input);
                GetParam().replace_sort(arrays_.keys(), arrays_.tags(), 0, n - 1);
                arrays_.expect(straight, "replace_sort " + name_of(distribution));
            }
        }
    }
    EXPECT_EQ(arrays_.mismatches(), 0) << arrays_.report();
}

// Stretches that begin at the first record, end at the last, or both, where the moves' partial
// blocks meet the guard pages; two key values make chains through the whole stretch.
TEST_P(PageEdges, MovesMatchStraight) {
    for (uint32_t n : kCounts) {
        if (n < 2) {
            continue;
        }
        const Records input = make_records(Distribution::kTwoValues, n, n);
        const uint32_t ranges[][2] = {{0, n - 1}, {0, (n - 1) / 2}, {n / 2, n - 1}, {0, 1}};
        for (const auto& [first, last] : ranges) {
            if (first >= last) {
                continue;
            }
            for (const bool left : {true, false}) {
                Records straight = input;
                (left ? replace_left_straight : replace_right_straight)(
                    straight.keys.data(), straight.tags.data(), first, last);
                const MoveFn move = left ? GetParam().replace_left : GetParam().replace_right;
                for (const Placement& p : all_placements()) {
                    arrays_.place_records(p, input);
                    move(arrays_.keys(), arrays_.tags(), first, last);
                    arrays_.expect(straight, std::string(left ? "replace_left" : "replace_right") +
                                                 " [" + std::to_string(first) + ", " +
                                                 std::to_string(last) + "]");
                }
            }
        }
    }
    EXPECT_EQ(arrays_.mismatches(), 0) << arrays_.report();
}

// A move writes chain records and the carried record's place only: a stretch across three pages
// whose middle page holds no chain record, that page made read-only in both arrays while the move
// runs (a write there ends the program with an access fault), dense chains and sparse ones on the
// outer pages. The results must equal the straight form's.
TEST_P(PageEdges, MovesWriteNoPageWithoutChainRecords) {
    const size_t page = guarded_pages_os::page_size();
    const auto per_page = static_cast<uint32_t>(page / sizeof(uint32_t));
    const uint32_t n = 3 * per_page;
    GuardedPages key_pages(n * sizeof(uint32_t));
    GuardedPages tag_pages(n * sizeof(uint32_t));
    ASSERT_TRUE(key_pages.valid() && tag_pages.valid());
    uint32_t* keys = reinterpret_cast<uint32_t*>(key_pages.begin());
    uint32_t* tags = reinterpret_cast<uint32_t*>(tag_pages.begin());
    constexpr uint32_t kChainKey = 5;
    const uint32_t first = per_page / 2 + 3;
    const uint32_t last = 2 * per_page + per_page / 2 + 1;
    for (const uint32_t every : {1u, 2u, 3u, 17u}) {
        std::vector<uint32_t> input_keys(n);
        for (uint32_t i = 0; i < n; ++i) {
            const bool middle = i >= per_page && i < 2 * per_page;
            input_keys[i] = !middle && i % every == 0 ? kChainKey : 10 + i % 7;
        }
        input_keys[first] = kChainKey;
        input_keys[last] = kChainKey;
        const Records input = with_index_tags(input_keys);
        for (const bool left : {true, false}) {
            Records straight = input;
            (left ? replace_left_straight : replace_right_straight)(
                straight.keys.data(), straight.tags.data(), first, last);
            std::copy(input.keys.begin(), input.keys.end(), keys);
            std::copy(input.tags.begin(), input.tags.end(), tags);
            ASSERT_TRUE(guarded_pages_os::make_read_only(key_pages.begin() + page, page) &&
                        guarded_pages_os::make_read_only(tag_pages.begin() + page, page));
            (left ? GetParam().replace_left : GetParam().replace_right)(keys, tags, first, last);
            ASSERT_TRUE(guarded_pages_os::make_read_write(key_pages.begin() + page, page) &&
                        guarded_pages_os::make_read_write(tag_pages.begin() + page, page));
            EXPECT_TRUE(std::equal(straight.keys.begin(), straight.keys.end(), keys) &&
                        std::equal(straight.tags.begin(), straight.tags.end(), tags))
                << (left ? "replace_left" : "replace_right") << ", a chain record every " << every;
        }
    }
}

std::string form_name(const testing::TestParamInfo<SortForm>& form) {
    return form.param.name;
}

INSTANTIATE_TEST_SUITE_P(All, PageEdges, testing::ValuesIn(vector_forms()), form_name);

}  // namespace
