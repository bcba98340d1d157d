// Prints what the replace sort does to each input pattern's records, as recorded from its straight
// form (every form does the same): the partitions and the positions they visit, the moves, the
// positions of their stretches and how many of those hold the chain key, and the block exchanges
// with the records they exchange (both blocks and the pivot) and those of their smaller blocks.
// These counts say where a pattern's time can go.
//
//   replace_work [RECORDS=100000]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "floor.h"
#include "input_patterns.h"
#include "suite_data.h"

int main(int argc, char** argv) {
    uint32_t n = 100000;
    if (argc > 1) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[1], &end, 10);
        if (*end != '\0' || value < 2 || value > 1000000) {
            std::fprintf(stderr, "usage: replace_work [RECORDS from 2 to 1000000]\n");
            return 2;
        }
        n = static_cast<uint32_t>(value);
    }
    std::printf("%u records, seed %llu\n", n, static_cast<unsigned long long>(suite_seed()));
    std::printf("%-14s %10s %14s %10s %14s %14s %10s %12s %12s\n", "pattern", "partitions",
                "visited", "moves", "stretch", "chain", "exchanges", "exchanged", "smaller");
    for (InputPattern pattern : all_input_patterns()) {
        TestSet sorted;
        const ReplaceWork work = record_replace_work(test_set(pattern, n), sorted);
        uint64_t visited = 0;
        for (const MoveStretch& visit : work.visits) {
            visited += visit.high - visit.low;  // the pivot's own position is not visited
        }
        uint64_t stretch = 0;
        for (const MoveStretch& move : work.moves) {
            stretch += move.high - move.low + 1;
        }
        uint64_t chain = 0;
        for (uint32_t records : work.chain_records) {
            chain += records;
        }
        uint64_t exchanged = 0;
        uint64_t smaller = 0;
        for (const BlockExchange& exchange : work.exchanges) {
            exchanged += uint64_t{exchange.left_count} + exchange.right_count + 1;
            smaller += exchange.left_count < exchange.right_count ? exchange.left_count
                                                                  : exchange.right_count;
        }
        std::printf(
            "%-14s %10zu %14llu %10zu %14llu %14llu %10zu %12llu %12llu\n", pattern_name(pattern),
            work.visits.size(), static_cast<unsigned long long>(visited), work.moves.size(),
            static_cast<unsigned long long>(stretch), static_cast<unsigned long long>(chain),
            work.exchanges.size(), static_cast<unsigned long long>(exchanged),
            static_cast<unsigned long long>(smaller));
    }
    return 0;
}
