/*
 * Fills the driver's table of function pointers with the platform calls, the C heap and the two
 * sorts, ready for main to hand to run_benchmark.
 */
#include <cstdlib>

#include "driver.h"
#include "platform.h"
#include "sort.h"

namespace {

void* heap_allocate(std::size_t bytes) {
    return std::malloc(bytes);
}

void heap_release(void* block) {
    // free ignores null, which release_arrays passes for the arrays not obtained when an
    // allocation fails.
    std::free(block);
}

}  // namespace

BenchEnvironment platform_environment() {
    BenchEnvironment env{};
    env.query_frequency = platform_query_frequency;
    env.query_counter = platform_query_counter;
    env.message_box = platform_message_box;
    env.print_text = platform_print_text;  // writes to stdout
    env.out = stdout;
    env.err = stderr;
    env.allocate = heap_allocate;
    env.release = heap_release;
    env.insert = insert_sort;
    env.replace = replace_sort;
    env.copy = copy_records;
    env.check = check_order;
    return env;
}
