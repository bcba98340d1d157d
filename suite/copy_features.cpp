/*
 * Reports which x86 vector features glibc has active, as text or as a check against a form's
 * width, and where glibc's platform header is not available answers "unknown" and true instead.
 */
#include "copy_features.h"

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__)) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define SORTBENCH_GLIBC_X86_FEATURES 1
#endif

std::string c_library_copy_features() {
#if SORTBENCH_GLIBC_X86_FEATURES
    std::string active;
    auto note = [&active](const char* name, bool on) {
        active += std::string(active.empty() ? "" : " ") + name + (on ? "=1" : "=0");
    };
    note("AVX512F", CPU_FEATURE_ACTIVE(AVX512F));
    note("AVX512VL", CPU_FEATURE_ACTIVE(AVX512VL));
    note("AVX2", CPU_FEATURE_ACTIVE(AVX2));
    note("AVX", CPU_FEATURE_ACTIVE(AVX));
    note("SSSE3", CPU_FEATURE_ACTIVE(SSSE3));
    note("ERMS", CPU_FEATURE_ACTIVE(ERMS));
    return active;
#else
    return "unknown";
#endif
}

bool c_library_copies_within(const std::string& form, std::string& in_use) {
    in_use.clear();
#if SORTBENCH_GLIBC_X86_FEATURES
    auto check = [&in_use](const char* name, bool on) {
        if (on) {
            in_use += std::string(in_use.empty() ? "" : " ") + name;
        }
    };
    // The sse2 form passes through both tests and the avx2 form through this one only; any other
    // name skips both, so the list stays empty and the answer is true. With only AVX2 and AVX
    // active, "sse2" yields "AVX2 AVX" and false, while "avx2" passes.
    if (form == "sse2" || form == "avx2") {
        check("AVX512F", CPU_FEATURE_ACTIVE(AVX512F));
        check("AVX512VL", CPU_FEATURE_ACTIVE(AVX512VL));
    }
    if (form == "sse2") {
        check("AVX2", CPU_FEATURE_ACTIVE(AVX2));
        check("AVX", CPU_FEATURE_ACTIVE(AVX));
    }
#else
    (void)form;
#endif
    return in_use.empty();
}
