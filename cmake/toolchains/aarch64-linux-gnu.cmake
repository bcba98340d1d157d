# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and headers come from the target's sysroot only; programs (tools run during the build)
# from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# On any other build machine the programs run under user-mode QEMU (package qemu-user-static), with
# the target's shared libraries from the cross compiler's sysroot: CTest runs every test that way.
# Without it the tests that run them are left out, or, where the test libraries are required,
# configuring stops (tests/CMakeLists.txt).
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$" AND
   NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(SORTBENCH_QEMU_AARCH64 qemu-aarch64-static NO_CMAKE_FIND_ROOT_PATH)
  if(SORTBENCH_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${SORTBENCH_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
  endif()
endif()
