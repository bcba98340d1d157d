# Runs a program with standard output redirected to a file and compares the bytes it wrote with
# the expected ones.
# Usage: cmake -DPROGRAM=<command, ";" written as "|"> -DOUTPUT=<file> -DEXPECTED_HEX=<hex bytes>
#        -P check_platform_output_bytes.cmake
string(REPLACE "|" ";" command "${PROGRAM}")
execute_process(COMMAND ${command} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${command} ended with ${status}")
endif()
file(READ ${OUTPUT} actual HEX)
string(TOLOWER "${EXPECTED_HEX}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "standard output differs\n  written:  ${actual}\n  expected: ${expected}")
endif()
