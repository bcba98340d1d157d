// sortbench: times the insert and replace sorts on ten sizes of test data and says which is faster.
// The command line is ignored. Exit statuses: see ExitStatus in driver.h.
#include "driver.h"
#include "platform.h"

int main() {
    platform_console_setup();
    return run_benchmark(platform_environment());
}
