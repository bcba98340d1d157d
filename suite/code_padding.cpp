// SORTBENCH_CODE_PADDING bytes of code (int3 fill) linked into a suite program after its own
// objects and before the libraries', so that every function of the sort library and of the floors
// lands that many bytes further on while its code stays the same. The padding starts on a 64-byte
// boundary, so that a padding of 0 is a fixed starting point too. Built only when the option is set
// (scripts/compare-code-paddings.sh), for measuring how the kernels' speed depends on where the
// linker puts them.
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
