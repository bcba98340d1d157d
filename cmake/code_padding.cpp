// SORTBENCH_CODE_PADDING bytes of code (0xcc, x86's int3; never run) linked into a program after
// its own objects and before the libraries', so that every function of the sort library and of the
// floors lands that many bytes further on (rounded up to its alignment) while its code stays the
// same. The padding starts on a 64-byte boundary, so that a padding of 0 is a fixed starting point
// too. Linked into the suite's programs where the CMake option SORTBENCH_CODE_PADDING is set
// (scripts/compare-code-paddings.sh), and into the probes of the code placement test.
#ifndef SORTBENCH_CODE_PADDING
#error SORTBENCH_CODE_PADDING must be given
#endif

#define SORTBENCH_TEXT(x) #x
#define SORTBENCH_NUMBER_TEXT(x) SORTBENCH_TEXT(x)

asm(".text\n"
    ".p2align 6\n"
    ".globl sortbench_code_padding\n"
    "sortbench_code_padding:\n"
    ".skip " SORTBENCH_NUMBER_TEXT(SORTBENCH_CODE_PADDING) ", 0xcc\n");
