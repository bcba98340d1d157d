# Build settings for the 32-bit x86 Linux cross build (cmake/toolchains/i686-linux-gnu.cmake),
# and where its programs run: natively where the kernel runs 32-bit programs, else under
# qemu-i386-static (package qemu-user-static), which then is CTest's emulator. Emulated runs check
# correctness only; their times say nothing about speed.

# Double arithmetic in SSE2 registers as on x86-64 and in the 32-bit Windows build, so a value is
# rounded to double when the code says so and not whenever the x87 stack spills; long double stays
# x87 extended precision.
add_compile_options(-msse2 -mfpmath=sse)
# Position-dependent code, as the 32-bit Windows build has: Debian's compilers make position-
# independent executables by default, and on 32-bit x86 that keeps one of the eight general
# registers for the global offset table in every function that reaches a constant or calls the
# C library. This build stands in for the Windows one wherever its kernels are timed or compared.
add_compile_options(-fno-pie)
add_link_options(-no-pie)
# Two choices of the 32-bit Windows compiler, so that the kernels' object code is the Windows
# build's (scripts/compare-kernel-code.sh shows where it still differs): a call's arguments
# stored into stack space reserved once at the function's entry rather than pushed before each
# call, and no more than 4-byte stack alignment assumed at a function's entry, so that a function
# that keeps vectors on the stack aligns its frame itself and gives up a register for it, as on
# Windows. Neither changes an interface: calls still get the 16-byte alignment Linux's libraries
# assume.
add_compile_options(-maccumulate-outgoing-args -mincoming-stack-boundary=2)

option(SORTBENCH_I386_ON_QEMU
       "Run the 32-bit x86 Linux programs under qemu-i386-static even where they run natively" OFF)
set(SORTBENCH_I386_RUN_NATIVELY OFF)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  # A probe built as the programs are (the C++ library linked the same way): where it starts and
  # ends with its status, the kernel runs them, natively or through a binfmt_misc entry that was
  # registered before, which is then used as it is.
  set(probe_dir ${CMAKE_BINARY_DIR}/i386-probe)
  file(WRITE ${probe_dir}/probe.cpp "#include <string>\nint main(int argc, char **) { return std::to_string(argc + 41) == \"42\" ? 42 : 1; }\n")
  try_compile(probe_built ${probe_dir}/build SOURCES ${probe_dir}/probe.cpp
              COPY_FILE ${probe_dir}/probe OUTPUT_VARIABLE probe_output)
  if(NOT probe_built)
    message(FATAL_ERROR "The 32-bit x86 compiler cannot build a program:\n${probe_output}")
  endif()
  set(probe_status "not tried")
  if(NOT SORTBENCH_I386_ON_QEMU)
    execute_process(COMMAND ${probe_dir}/probe RESULT_VARIABLE probe_status
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(probe_status EQUAL 42)
    set(SORTBENCH_I386_RUN_NATIVELY ON)
    message(STATUS "32-bit x86 programs run here natively")
  else()
    find_program(SORTBENCH_QEMU_I386 qemu-i386-static NO_CMAKE_FIND_ROOT_PATH)
    if(SORTBENCH_QEMU_I386)
      # The loader and the libraries are those a native run loads, of Debian's i386 architecture
      # (/lib/ld-linux.so.2, /usr/lib/i386-linux-gnu). Not the cross compiler's sysroot (qemu's
      # -L /usr/i686-linux-gnu): a process forked under qemu-i386 with its C library spins
      # without end, and its C library has no character set converters.
      set(CMAKE_CROSSCOMPILING_EMULATOR ${SORTBENCH_QEMU_I386})
      if(SORTBENCH_I386_ON_QEMU)
        message(STATUS "32-bit x86 programs run under ${SORTBENCH_QEMU_I386} (SORTBENCH_I386_ON_QEMU)")
      else()
        message(STATUS "32-bit x86 programs run under ${SORTBENCH_QEMU_I386}: the kernel does not run them (the probe gave: ${probe_status})")
      endif()
    endif()
  endif()
endif()
