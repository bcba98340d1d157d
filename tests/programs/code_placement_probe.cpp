// A program that links every form of the sorts and, with SORTBENCH_PROBE_FLOORS=1, every floor scan
// (through the forms' table and the floors' choice of scan), for the check of where the linker puts
// their code (tests/system/check_code_placement.sh): it is inspected, not run for its result. Run,
// it sorts a few records with each form this CPU runs and exits with 0 if each sorted them.
#include <cstdint>

#include "sort.h"
#include "sort_forms.h"
#if SORTBENCH_PROBE_FLOORS
#include "floor.h"
#endif

int main() {
    int failures = 0;
#if SORTBENCH_PROBE_FLOORS
    failures += widest_move_scan().scan == nullptr ? 1 : 0;
#endif
    for (const SortForm& form : built_sort_forms()) {
        if (!cpu_runs(form)) {
            continue;
        }
        uint32_t keys[4] = {3, 1, 2, 1};
        uint32_t tags[4] = {0, 1, 2, 3};
        form.insert_sort(keys, tags, 4);
        if (keys[0] != 1 || tags[0] != 1 || keys[1] != 1 || tags[1] != 3 || keys[3] != 3) {
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
