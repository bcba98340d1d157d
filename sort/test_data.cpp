// The program's own test data and its order check (fill_test_data, check_order in sort.h).
#include <cstdlib>
#include <ctime>

#include "sort.h"

namespace {

constexpr int bit_width(unsigned long long v) {
    int bits = 0;
    for (; v != 0; v >>= 1) {
        ++bits;
    }
    return bits;
}

// rand() yields 15 bits on some C runtimes and 31 on others; the draw is its top 15 bits, which
// are the best-mixed ones of the usual linear generators.
constexpr int kRandBits = bit_width(static_cast<unsigned long long>(RAND_MAX));
static_assert(kRandBits >= 15, "rand() must yield at least 15 bits");
static_assert((static_cast<unsigned long long>(RAND_MAX) & (RAND_MAX + 1ULL)) == 0,
              "RAND_MAX + 1 must be a power of two for the draws to stay uniform");

uint32_t draw_15_bits() {
    return static_cast<uint32_t>(std::rand()) >> (kRandBits - 15);
}

}  // namespace

void fill_test_data(uint32_t* keys, uint32_t* tags, uint32_t n) {
    std::srand(static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr))));
    for (uint32_t i = 0; i < n; ++i) {
        // The divisor is 0x7FFF, not 0x8000: draws 0 and 32767 both give key 1.
        keys[i] = draw_15_bits() % 32767u + 1u;
        tags[i] = i;
    }
}

int check_order(const uint32_t* keys, const uint32_t* tags, uint32_t n) {
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (keys[i] < keys[i + 1]) {
            continue;
        }
        if (keys[i] != keys[i + 1] || tags[i] >= tags[i + 1]) {
            return 1;
        }
    }
    return 0;
}
