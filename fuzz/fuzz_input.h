// Helpers shared by the fuzzers: reading the input bytes and reporting a mismatch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Reads the fuzzer's input from the front; once the bytes run out every read yields 0, so any
// input, however short, decodes to something.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - at_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint32_t u16() {
        const uint32_t low = byte();
        return low | static_cast<uint32_t>(byte()) << 8;
    }

    uint32_t u32() {
        const uint32_t low = u16();
        return low | u16() << 16;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// How a key is made from the input. The small alphabets give the long runs of equal keys on
// which the displacement moves and the stable partition do their real work; the top-bit flag
// catches a key compared as signed.
struct KeyAlphabet {
    uint32_t mask;      // applied to one input byte; 0 means four bytes make one raw key
    bool top_bit_flag;  // bit 7 of the input byte becomes bit 31 of the key
};

inline KeyAlphabet alphabet_from(uint8_t selector) {
    static const uint32_t kMasks[4] = {0x01u, 0x07u, 0xFFu, 0u};
    return {kMasks[selector & 3u], (selector & 4u) != 0};
}

inline uint32_t next_key(ByteReader& in, KeyAlphabet alphabet) {
    if (alphabet.mask == 0) {
        return in.u32();
    }
    const uint32_t b = in.byte();
    uint32_t key = b & alphabet.mask;
    if (alphabet.top_bit_flag && (b & 0x80u) != 0) {
        key |= 0x80000000u;
    }
    return key;
}

// Reads keys until the input runs out or `max_count` keys have been read. Tags are distinct and
// out of order, so that a record lost, doubled or ordered by tag shows in the result.
inline void read_records(ByteReader& in, KeyAlphabet alphabet, uint32_t max_count,
                         std::vector<uint32_t>& keys, std::vector<uint32_t>& tags) {
    const size_t bytes_per_key = alphabet.mask == 0 ? 4 : 1;
    while (in.remaining() >= bytes_per_key && keys.size() < max_count) {
        const auto i = static_cast<uint32_t>(keys.size());
        keys.push_back(next_key(in, alphabet));
        tags.push_back(i * 2654435761u);
    }
}

// Reports the first position where two record arrays differ and aborts, which makes libFuzzer
// save the input as a crash artifact.
[[noreturn]] inline void report_mismatch(const char* what, const char* context,
                                         const std::vector<uint32_t>& got_keys,
                                         const std::vector<uint32_t>& got_tags,
                                         const std::vector<uint32_t>& want_keys,
                                         const std::vector<uint32_t>& want_tags) {
    size_t i = 0;
    while (i < got_keys.size() && got_keys[i] == want_keys[i] && got_tags[i] == want_tags[i]) {
        ++i;
    }
    std::fprintf(stderr, "%s: wrong result (%s), %zu records\n", what, context, got_keys.size());
    if (i < got_keys.size()) {
        std::fprintf(stderr, "  first difference at %zu: got (%u, %u), want (%u, %u)\n", i,
                     got_keys[i], got_tags[i], want_keys[i], want_tags[i]);
    }
    std::abort();
}
