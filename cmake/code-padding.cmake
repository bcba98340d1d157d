# SORTBENCH_CODE_PADDING=N (bytes, 0 to 4096) links N bytes of code into the suite's programs in
# front of the libraries' code (cmake/code_padding.cpp), moving every kernel and floor by N (rounded up to
# their alignment); empty, the default, links none. scripts/compare-code-paddings.sh builds and
# times several paddings.
set(SORTBENCH_CODE_PADDING "" CACHE STRING
    "Bytes of code linked in front of the sort library in the suite's programs (empty: none)")
if(NOT SORTBENCH_CODE_PADDING STREQUAL "")
  if(NOT SORTBENCH_CODE_PADDING MATCHES "^[0-9]+$" OR SORTBENCH_CODE_PADDING GREATER 4096)
    message(FATAL_ERROR "SORTBENCH_CODE_PADDING must be a number of bytes from 0 to 4096, "
                        "not '${SORTBENCH_CODE_PADDING}'")
  endif()
endif()
# sortbench_pad_code(TARGET BYTES): BYTES of code (code_padding.cpp) linked after TARGET's own
# sources, so in front of the libraries on its link line.
function(sortbench_pad_code target bytes)
  if(NOT TARGET code_padding_${bytes})
    add_library(code_padding_${bytes} OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/code_padding.cpp)
    target_compile_definitions(code_padding_${bytes} PRIVATE SORTBENCH_CODE_PADDING=${bytes})
  endif()
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:code_padding_${bytes}>)
endfunction()
