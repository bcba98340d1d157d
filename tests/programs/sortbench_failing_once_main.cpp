// sortbench with fast stand-in sorts, the first replace run of which leaves its result unsorted on
// purpose: the real driver, platform layer and streams report that one failure in the message box,
// then the run goes on to its end and exits with status 1. It shows the box as a user meets it.
#include "bench_fakes.h"
#include "driver.h"
#include "platform.h"

namespace {

bool replace_has_run = false;

// Leaves the test data unsorted the first time it is called; sorts it every later time.
void replace_wrong_first_time(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    if (!replace_has_run) {
        replace_has_run = true;
        return;
    }
    fakes::stable_sort_range(keys, tags, lo, hi);
}

}  // namespace

int main() {
    platform_console_setup();
    BenchEnvironment env = platform_environment();
    env.insert = fakes::stable_sort_records;
    env.replace = replace_wrong_first_time;
    return run_benchmark(env);
}
