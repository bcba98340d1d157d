// The vector forms of the kernels built into this program, for tests that compare each one with
// the straight form.
#pragma once

#include <vector>

#include "sort_forms.h"

// Every built form but the straight one, whether or not this CPU runs it: a test skips those the
// CPU lacks, so the list of tests is the same on every machine.
inline std::vector<SortForm> vector_forms() {
    std::vector<SortForm> out;
    for (const SortForm& v : built_sort_forms()) {
        if (v.id != FormId::kStraight) {
            out.push_back(v);
        }
    }
    return out;
}
