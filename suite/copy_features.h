// The instruction-set features the C library itself treats as usable, which pick the memmove that
// the insertion sort's floor runs. GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,... takes some away,
// so that the floor runs as it would on a CPU of a vector form's level (scripts/suite-forms.sh).
#pragma once

#include <string>

// The features, as "AVX512F=1 AVX512VL=1 AVX2=1 ...", or "unknown" where the C library does not
// say.
std::string c_library_copy_features();

// Whether the C library's copies use no vector wider than the form's ("sse2", "avx2", "avx512";
// any other form passes): for sse2 neither AVX nor AVX2 nor AVX-512 may be in use, for avx2 no
// AVX-512. Where it is not so, `in_use` names the features that are. Where the C library does not
// say, the answer is true.
bool c_library_copies_within(const std::string& form, std::string& in_use);
