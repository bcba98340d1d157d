# GoogleTest for a cross build (Windows, AArch64): Debian's libgtest-dev holds libraries for the
# build machine only, so GoogleTest is built here with the cross compiler from Debian's sources
# (package googletest); without them the unit tests are left out (tests/CMakeLists.txt says so).

set(SORTBENCH_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(SORTBENCH_BUILD_TESTS AND EXISTS ${SORTBENCH_GOOGLETEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SORTBENCH_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # The project's warning options are for the project's code.
  set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
endif()
