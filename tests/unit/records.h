// Test helpers: record arrays, input distributions and the reference result.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "input_families.h"

// One move call of a partition or a sort, for the tests that record them in order: a
// replace_left (left) or replace_right, and its two positions.
struct MoveCall {
    bool left;
    uint32_t first;
    uint32_t last;
    bool operator==(const MoveCall& other) const {
        return left == other.left && first == other.first && last == other.last;
    }
};

struct Records {
    std::vector<uint32_t> keys;
    std::vector<uint32_t> tags;

    bool operator==(const Records& other) const { return keys == other.keys && tags == other.tags; }
};

inline uint32_t count_of(const Records& r) {
    return static_cast<uint32_t>(r.keys.size());
}

// Records with the given keys and tags 0, 1, 2, ...
inline Records with_index_tags(std::vector<uint32_t> keys) {
    Records r{std::move(keys), {}};
    r.tags.resize(r.keys.size());
    for (uint32_t i = 0; i < count_of(r); ++i) {
        r.tags[i] = i;
    }
    return r;
}

// Stable sort of the records by key alone: the result both sorts must produce.
inline Records stable_reference(const Records& in) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < in.keys.size(); ++i) {
        pairs.emplace_back(in.keys[i], in.tags[i]);
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Records out;
    for (const auto& [key, tag] : pairs) {
        out.keys.push_back(key);
        out.tags.push_back(tag);
    }
    return out;
}

enum class Distribution {
    kRandom15Bit,  // 1..32767, as the benchmark's test data
    kTwoValues,
    kFiveValues,
    kSixteenValues,
    kTopBitSet,  // 64 values, each key's most significant bit set or not at random
    kSorted,
    kDescending,
    kAllEqual,
    kTwoRuns,  // a run of one key, then a run of a smaller one
};

inline std::string name_of(Distribution d) {
    switch (d) {
        case Distribution::kRandom15Bit:
            return "Random15Bit";
        case Distribution::kTwoValues:
            return "TwoValues";
        case Distribution::kFiveValues:
            return "FiveValues";
        case Distribution::kSixteenValues:
            return "SixteenValues";
        case Distribution::kTopBitSet:
            return "TopBitSet";
        case Distribution::kSorted:
            return "Sorted";
        case Distribution::kDescending:
            return "Descending";
        case Distribution::kAllEqual:
            return "AllEqual";
        case Distribution::kTwoRuns:
            return "TwoRuns";
    }
    return "?";
}

// n records of the given distribution, made from `seed` as a point of an input family
// (input_families.h). Tags are arbitrary distinct values in no particular order, so that a sort
// which orders by tag, or loses or doubles a record, shows in the result.
inline Records make_records(Distribution d, uint32_t n, uint32_t seed) {
    PatternRecipe recipe{InputFamily::kProgramKeys, 32767, n, seed};
    switch (d) {
        case Distribution::kRandom15Bit:
            break;
        case Distribution::kTwoValues:
            recipe.family = InputFamily::kDistinctKeys;
            recipe.value = 2;
            break;
        case Distribution::kFiveValues:
            recipe.family = InputFamily::kDistinctKeys;
            recipe.value = 5;
            break;
        case Distribution::kSixteenValues:
            recipe.family = InputFamily::kDistinctKeys;
            recipe.value = 16;
            break;
        case Distribution::kTopBitSet:
            recipe.value = 64;  // 64 values, then each key's top bit set or cleared at random
            break;
        case Distribution::kSorted:
            recipe.family = InputFamily::kStairsUp;
            recipe.value = 3;
            break;
        case Distribution::kDescending:
            recipe.family = InputFamily::kDescendingRuns;
            recipe.value = 1;
            break;
        case Distribution::kAllEqual:
            recipe.family = InputFamily::kDistinctKeys;
            recipe.value = 1;
            break;
        case Distribution::kTwoRuns:
            // Steps as wide as half the records: a run of key 1, then a run of key 0.
            recipe.family = InputFamily::kStairsDown;
            recipe.value = n < 2 ? 1 : (n + 1) / 2;
            break;
    }
    Records r;
    r.keys.resize(n);
    r.tags.resize(n);
    fill_family(recipe, r.keys.data(), r.tags.data());
    scatter_tags(r.tags.data(), n);
    if (d == Distribution::kTopBitSet) {
        flip_top_bits(r.keys.data(), n, seed);
    }
    return r;
}

inline void PrintTo(Distribution d, std::ostream* os) {
    *os << name_of(d);
}

inline const std::vector<Distribution>& all_distributions() {
    static const std::vector<Distribution> all = {
        Distribution::kRandom15Bit,   Distribution::kTwoValues, Distribution::kFiveValues,
        Distribution::kSixteenValues, Distribution::kTopBitSet, Distribution::kSorted,
        Distribution::kDescending,    Distribution::kAllEqual,  Distribution::kTwoRuns};
    return all;
}
