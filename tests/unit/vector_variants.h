// The vector forms of the kernels built into this program, for tests that compare each one with
// the straight form.
#pragma once

#include <vector>

#include "sort_variants.h"

// Every built form but the straight one, whether or not this CPU runs it: a test skips those the
// CPU lacks, so the list of tests is the same on every machine.
inline std::vector<SortVariant> vector_variants() {
    std::vector<SortVariant> out;
    for (const SortVariant& v : built_sort_variants()) {
        if (v.isa != InstructionSet::kStraight) {
            out.push_back(v);
        }
    }
    return out;
}
