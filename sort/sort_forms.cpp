// The table of built forms, the choice of the fastest one, and the public entry points of sort.h
// that run it.
#include "sort_forms.h"

#include "sort.h"
#include "vector_forms.h"

const std::vector<SortForm>& built_sort_forms() {
    static const std::vector<SortForm> forms = {
        {FormId::kStraight, "straight", insert_sort_straight, replace_left_straight,
         replace_right_straight, replace_sort_straight, replace_sort_with_moves,
         exchange_blocks_straight},
#if SORTBENCH_X86_KERNELS
        {FormId::kSse2, "sse2", insert_sort_sse2, replace_left_sse2, replace_right_sse2,
         replace_sort_sse2, replace_sort_sse2_with_moves, exchange_blocks_sse2},
        {FormId::kAvx2, "avx2", insert_sort_avx2, replace_left_avx2, replace_right_avx2,
         replace_sort_avx2, replace_sort_avx2_with_moves, exchange_blocks_avx2},
        {FormId::kAvx512, "avx512", insert_sort_avx512, replace_left_avx512, replace_right_avx512,
         replace_sort_avx512, replace_sort_avx512_with_moves, exchange_blocks_avx512},
#endif
#if SORTBENCH_NEON_KERNELS
        {FormId::kNeon, "neon", insert_sort_neon, replace_left_neon, replace_right_neon,
         replace_sort_neon, replace_sort_neon_with_moves, exchange_blocks_neon},
#endif
    };
    return forms;
}

bool cpu_runs(const SortForm& form) {
#if SORTBENCH_X86_KERNELS
    // The checks include the operating system's support for the wider registers.
    __builtin_cpu_init();
    switch (form.id) {
        case FormId::kStraight:
            return true;
        case FormId::kSse2:
            return __builtin_cpu_supports("sse2") != 0;
        case FormId::kAvx2:
            return __builtin_cpu_supports("avx2") != 0;
        case FormId::kAvx512:
            return __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512bw") != 0;
        case FormId::kNeon:
            return false;
    }
    return false;
#elif SORTBENCH_NEON_KERNELS
    // Every AArch64 CPU has NEON: nothing to ask at run time.
    return form.id == FormId::kStraight || form.id == FormId::kNeon;
#else
    return form.id == FormId::kStraight;
#endif
}

const SortForm& fastest_sort_form() {
    static const SortForm& fastest = []() -> const SortForm& {
        const std::vector<SortForm>& all = built_sort_forms();
        const SortForm* best = &all.front();
        for (const SortForm& form : all) {
            if (cpu_runs(form)) {
                best = &form;
            }
        }
        return *best;
    }();
    return fastest;
}

namespace {

// The choice is made while the program starts, before main: a benchmark times its first sort
// call, which would otherwise pay for the CPU detection and the table inside its interval.
[[maybe_unused]] const SortForm& chosen_at_start = fastest_sort_form();

}  // namespace

void insert_sort(uint32_t* keys, uint32_t* tags, uint32_t n) {
    fastest_sort_form().insert_sort(keys, tags, n);
}

void replace_left(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    fastest_sort_form().replace_left(keys, tags, first, last);
}

void replace_right(uint32_t* keys, uint32_t* tags, uint32_t first, uint32_t last) {
    fastest_sort_form().replace_right(keys, tags, first, last);
}

void replace_sort(uint32_t* keys, uint32_t* tags, uint32_t lo, uint32_t hi) {
    fastest_sort_form().replace_sort(keys, tags, lo, hi);
}
