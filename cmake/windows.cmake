# Build settings for Windows executables made with the mingw-w64 GCC (cross from Debian, or native).
include(CheckCXXCompilerFlag)

# <windows.h> without its min and max macros, which break the standard library's.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)

# printf of the numbers is mingw's own, linked into the executable, rather than that of the
# msvcrt.dll on the user's machine: the old msvcrt printf stops at 17 significant digits and does
# not round halfway cases to even, so "%f" and "%14.8f" would print other digits than the Linux
# build does. Recent mingw headers pick their own printf for C++11 by default; saying so here keeps
# it that way whatever a source includes first.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

# The Windows x64 ABI aligns the stack to 16 bytes only, so a 32-byte vector spilled with an
# aligned move can fault; the assembler then writes every aligned vector move as an unaligned one,
# which is just as fast on aligned data. Debian's mingw GCC already emits unaligned moves for
# all of its own code, aligned intrinsics included; the assembler option also covers inline
# assembly, and any other GCC build.
check_cxx_compiler_flag(-Wa,-muse-unaligned-vector-move SORTBENCH_HAVE_UNALIGNED_VECTOR_MOVE)
if(SORTBENCH_HAVE_UNALIGNED_VECTOR_MOVE)
  add_compile_options(-Wa,-muse-unaligned-vector-move)
endif()

# 32-bit: double arithmetic in SSE2 registers as on x86-64, so a value is rounded to double when
# the code says so and not whenever the x87 stack spills; long double stays x87 extended precision.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# Each .exe runs on its own: no libgcc, libstdc++ or winpthread DLLs beside it. The main thread
# reserves 1 MiB of stack, the usual Windows default (GNU ld would reserve 2 MiB).
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--stack,1048576)

if(CMAKE_CROSSCOMPILING)
  # The executables run under Wine, with a prefix of their own in the build directory: the 64-bit
  # ones under wine64, the 32-bit ones under Debian's 32-bit loader (package wine32:i386, which
  # needs a kernel that runs 32-bit programs, natively or on qemu-i386 through binfmt_misc).
  # Without it the tests that run them are left out, or, where the test libraries are required,
  # configuring stops (tests/CMakeLists.txt). Every run goes through tests/runners/run_under_wine.sh, which starts a
  # process once more only where Wine itself failed to start it; the prefix and its server are a
  # CTest fixture (tests/CMakeLists.txt).
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      find_program(SORTBENCH_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
      set(sortbench_wine ${SORTBENCH_WINE64})
    else()
      # /usr/lib/wine/wine alone: the wine on PATH is a wrapper that may pick another loader.
      find_program(SORTBENCH_WINE32 wine PATHS /usr/lib/wine NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
      set(sortbench_wine ${SORTBENCH_WINE32})
    endif()
    if(sortbench_wine)
      set(SORTBENCH_WINE_LOADER ${sortbench_wine})
      set(SORTBENCH_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
      # No crash debugger: under the emulator a crashing test program would otherwise wait in
      # winedbg, holding its test's output open, until the test's time limit.
      set(SORTBENCH_WINE_ENVIRONMENT -u DISPLAY WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe="
          SORTBENCH_WINE_RETRY_LOG=${CMAKE_BINARY_DIR}/wine-start-retries.log)
      set(CMAKE_CROSSCOMPILING_EMULATOR
          env ${SORTBENCH_WINE_ENVIRONMENT} WINEPREFIX=${SORTBENCH_WINE_PREFIX}
          bash ${PROJECT_SOURCE_DIR}/tests/runners/run_under_wine.sh ${sortbench_wine})
      # Whether the 32-bit loader runs on the user-mode emulator: an enabled binfmt_misc entry
      # whose interpreter is qemu-i386 takes every i386 program, whatever the kernel runs itself.
      set(SORTBENCH_WINE_ON_QEMU OFF)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND EXISTS /proc/sys/fs/binfmt_misc/status)
        file(READ /proc/sys/fs/binfmt_misc/status binfmt_status)
        file(GLOB binfmt_entries /proc/sys/fs/binfmt_misc/*)
        foreach(entry IN LISTS binfmt_entries)
          if(binfmt_status MATCHES "^enabled" AND NOT entry MATCHES "/(register|status)$")
            file(READ ${entry} entry_text)
            if(entry_text MATCHES "^enabled\n" AND entry_text MATCHES "\ninterpreter [^\n]*qemu-i386")
              set(SORTBENCH_WINE_ON_QEMU ON)
              message(STATUS "32-bit Wine runs on qemu-i386 (binfmt_misc entry ${entry})")
            endif()
          endif()
        endforeach()
      endif()
    endif()
  endif()
endif()
