/*
 * Turns a seed and a pattern into a reproducible set of records, with keys shaped by the pattern
 * and tags holding the starting indices. The seed, read from the environment or defaulted, goes
 * with a pattern into fill_pattern, which derives a generator from the two and writes into the
 * caller's arrays. That generator is local to the call, so results do not depend on earlier calls.
 * The pattern list, the name switch and the fill switch are separate, so a new pattern has to be
 * entered in each.
 */
#include "input_patterns.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

uint64_t SplitMix64::next() {
    // Unsigned arithmetic wraps modulo 2^64, and because the step is odd the state visits all 2^64
    // values before repeating.
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t SplitMix64::below(uint32_t bound) {
    // Both factors are below 2^32, so the 64-bit product cannot overflow. With bound 10, a draw of
    // 0x80000000 gives 5.
    return static_cast<uint32_t>(((next() >> 32) * bound) >> 32);
}

const std::vector<InputPattern>& all_input_patterns() {
    static const std::vector<InputPattern> all = {
        InputPattern::kProgramData, InputPattern::kRandom32,  InputPattern::kTwoKeys,
        InputPattern::kSixteenKeys, InputPattern::kAllEqual,  InputPattern::kAscending,
        InputPattern::kDescending,  InputPattern::kOrganPipe, InputPattern::kSawtooth,
        InputPattern::kNearlySorted};
    return all;
}

const char* pattern_name(InputPattern pattern) {
    switch (pattern) {
        case InputPattern::kProgramData:
            return "program_data";
        case InputPattern::kRandom32:
            return "random_32bit";
        case InputPattern::kTwoKeys:
            return "2_keys";
        case InputPattern::kSixteenKeys:
            return "16_keys";
        case InputPattern::kAllEqual:
            return "all_equal";
        case InputPattern::kAscending:
            return "ascending";
        case InputPattern::kDescending:
            return "descending";
        case InputPattern::kOrganPipe:
            return "organ_pipe";
        case InputPattern::kSawtooth:
            return "sawtooth";
        case InputPattern::kNearlySorted:
            return "nearly_sorted";
    }
    return "unknown";
}

namespace {

// `count` distinct keys drawn at random, then each record's key one of them at random.
void fill_few_keys(SplitMix64& rng, uint32_t count, uint32_t* keys, uint32_t n) {
    std::vector<uint32_t> distinct;
    // A repeated key is drawn again, so the number of draws used up here depends on the seed.
    while (distinct.size() < count) {
        const uint32_t key = static_cast<uint32_t>(rng.next() >> 32);
        bool seen = false;
        for (uint32_t k : distinct) {
            seen = seen || k == key;
        }
        if (!seen) {
            distinct.push_back(key);
        }
    }
    for (uint32_t i = 0; i < n; ++i) {
        keys[i] = distinct[rng.below(count)];
    }
}

}  // namespace

// The generator's seed depends on the enumerator's numeric value, so a new pattern belongs at the
// end of the enum; inserted earlier, it would change the data of those after it.
void fill_pattern(InputPattern pattern, uint64_t seed, uint32_t* keys, uint32_t* tags, uint32_t n) {
    // Each pattern draws from its own sequence, so that adding a pattern changes no other one.
    SplitMix64 rng{seed ^ (0x5851F42D4C957F2Dull * (static_cast<uint64_t>(pattern) + 1))};
    for (uint32_t i = 0; i < n; ++i) {
        tags[i] = i;
    }
    switch (pattern) {
        case InputPattern::kProgramData:
            for (uint32_t i = 0; i < n; ++i) {
                // As fill_test_data: the divisor is 0x7FFF, so draws 0 and 32767 both give key 1.
                keys[i] = static_cast<uint32_t>(rng.next() >> 49) % 32767u + 1u;
            }
            break;
        case InputPattern::kRandom32:
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = static_cast<uint32_t>(rng.next() >> 32);
            }
            break;
        case InputPattern::kTwoKeys:
            fill_few_keys(rng, 2, keys, n);
            break;
        case InputPattern::kSixteenKeys:
            fill_few_keys(rng, 16, keys, n);
            break;
        case InputPattern::kAllEqual: {
            const uint32_t key = static_cast<uint32_t>(rng.next() >> 32);
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = key;
            }
            break;
        }
        case InputPattern::kAscending:
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = i;
            }
            break;
        case InputPattern::kDescending:
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = n - 1 - i;
            }
            break;
        case InputPattern::kOrganPipe:
            for (uint32_t i = 0; i < n; ++i) {
                // Keys rise while i < n - i, then mirror: n = 5 gives 0, 1, 2, 1, 0 and n = 4
                // gives 0, 1, 1, 0.
                keys[i] = i < n - i ? i : n - 1 - i;
            }
            break;
        case InputPattern::kSawtooth:
            for (uint32_t i = 0; i < n; ++i) {
                // Run r holds the records i with floor(i * runs / n) = r; it starts at
                // ceil(r * n / runs).
                const uint64_t run = uint64_t{i} * kSawtoothRuns / n;
                // Adding kSawtoothRuns - 1 rounds the division up. For n = 20 and i = 7, run is 56
                // / 20 = 2, start is 47 / 8 = 5 and the key is 2.
                const uint64_t start = (run * n + kSawtoothRuns - 1) / kSawtoothRuns;
                keys[i] = static_cast<uint32_t>(i - start);
            }
            break;
        case InputPattern::kNearlySorted:
            for (uint32_t i = 0; i < n; ++i) {
                keys[i] = i;
            }
            // Below 100 records there are no swaps, and the keys stay fully ascending.
            for (uint32_t s = 0; s < n / 100; ++s) {
                // The two draws may be evaluated in either order, but swapping is symmetric, so
                // the result is the same with every compiler. Equal draws change nothing.
                std::swap(keys[rng.below(n)], keys[rng.below(n)]);
            }
            break;
    }
}

bool parse_pattern_seed(const char* text, uint64_t& seed) {
    // Requiring a leading digit shuts out the blanks and signs that strtoull accepts; it would
    // turn "-1" into the largest value.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    // Base 0 would read a leading 0 as octal; a seed is decimal or hexadecimal only.
    if (text[0] == '0' && text[1] != '\0' && text[1] != 'x' && text[1] != 'X') {
        return false;
    }
    char* end = nullptr;
    // strtoull leaves errno alone on success, so a stale value would otherwise look like an
    // overflow.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 0);
    // Overflow sets errno, and trailing characters leave end short of the terminator: "12abc"
    // stops at 'a', a bare "0x" at 'x'.
    if (errno != 0 || end == text || *end != '\0') {
        return false;
    }
    seed = static_cast<uint64_t>(value);
    return true;
}

uint64_t pattern_seed_from_environment() {
    const char* text = std::getenv("SORTBENCH_SEED");
    if (text == nullptr) {
        return kDefaultPatternSeed;
    }
    uint64_t seed = kDefaultPatternSeed;
    // A variable that is set but empty is rejected here too; only an unset one selects the
    // default.
    if (!parse_pattern_seed(text, seed)) {
        std::fprintf(stderr,
                     "SORTBENCH_SEED=%s is not a seed: give a decimal or 0x-prefixed hexadecimal "
                     "64-bit number\n",
                     text);
        std::exit(2);
    }
    return seed;
}
