# Cross build for 32-bit x86 Linux with Debian's cross compiler (g++-i686-linux-gnu). Debian's
# g++-multilib (g++ -m32) would serve too, but it cannot be installed beside the AArch64 cross
# compiler. The programs run natively where the kernel runs 32-bit programs and under
# qemu-i386-static elsewhere (cmake/linux-i686.cmake decides).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# The C and C++ libraries come from the cross compiler's sysroot; Google Benchmark from Debian's
# i386 architecture (libbenchmark-dev:i386, in /usr/lib/i386-linux-gnu, where the cross compiler
# looks too). Programs (tools run during the build) come from the host.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
