// sortbench with std::stable_sort in place of both sorts: the real driver, platform layer and
// streams, fast enough for a test of how the process ends when its output cannot be written.
#include "bench_fakes.h"
#include "driver.h"
#include "platform.h"

int main() {
    platform_console_setup();
    BenchEnvironment env = platform_environment();
    env.insert = fakes::stable_sort_records;
    env.replace = fakes::stable_sort_range;
    return run_benchmark(env);
}
