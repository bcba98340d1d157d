# What both mingw-w64 toolchain files share; SORTBENCH_MINGW_TRIPLET names the target.

# The -posix variant: its libstdc++ has std::thread, std::mutex and std::condition_variable (on
# winpthreads), which GoogleTest needs; GCC 12's -win32 variant has none of them. The benchmark
# itself is one thread and uses none of it; winpthreads is linked statically like the rest, so the
# executables still need no DLL beyond those of Windows.
set(CMAKE_C_COMPILER ${SORTBENCH_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SORTBENCH_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SORTBENCH_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's sysroot only; programs (tools run during the build)
# from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${SORTBENCH_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
