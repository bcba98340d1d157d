// Test helpers: record arrays, input distributions and the reference result.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
    kTopBitSet,  // half the keys have the most significant bit set
    kSorted,
    kDescending,
    kAllEqual,
    kTwoRuns,  // a run of key 2, then a run of key 1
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

// n records of the given distribution. Tags are arbitrary distinct values in no particular order,
// so that a sort which orders by tag, or loses or doubles a record, shows in the result.
inline Records make_records(Distribution d, uint32_t n, uint32_t seed) {
    std::mt19937 engine(seed);
    auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    Records r;
    r.keys.resize(n);
    r.tags.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        r.tags[i] = i * 2654435761u;  // distinct for every i < 2^32
        switch (d) {
            case Distribution::kRandom15Bit:
                r.keys[i] = rng() % 32767u + 1u;
                break;
            case Distribution::kTwoValues:
                r.keys[i] = rng() % 2u;
                break;
            case Distribution::kFiveValues:
                r.keys[i] = 1000u * (rng() % 5u);
                break;
            case Distribution::kSixteenValues:
                r.keys[i] = rng() % 16u;
                break;
            case Distribution::kTopBitSet:
                r.keys[i] = (rng() % 64u) | ((rng() & 1u) << 31);
                break;
            case Distribution::kSorted:
                r.keys[i] = i / 3u;
                break;
            case Distribution::kDescending:
                r.keys[i] = n - i;
                break;
            case Distribution::kAllEqual:
                r.keys[i] = 7u;
                break;
            case Distribution::kTwoRuns:
                r.keys[i] = i < n / 2 ? 2u : 1u;
                break;
        }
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
