# Checks that tests/scenarios/README.md documents every condition of the scenario language: each
# line of "corvane-sim --list-conditions" must begin a `code` text of the README (a "\|" there, a
# pipe escaped for its table, counts as "|").
#
#   -DSIM=<corvane-sim>  -DEMULATOR=<the program that runs SIM in a cross build, | between words>
#   -DREADME=<the README>
cmake_minimum_required(VERSION 3.24)

string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${SIM}" --list-conditions RESULT_VARIABLE status OUTPUT_VARIABLE usages ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "corvane-sim --list-conditions failed (${status}): ${errors}")
endif()
file(READ "${README}" readme)
string(REPLACE "\\|" "|" readme "${readme}")
string(REPLACE "\n" ";" usages "${usages}")
set(missing "")
set(count 0)
foreach(usage IN LISTS usages)
    if(usage STREQUAL "")
        continue()
    endif()
    math(EXPR count "${count} + 1")
    string(FIND "${readme}" "`${usage}" at)
    if(at EQUAL -1)
        string(APPEND missing "  ${usage}\n")
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "corvane-sim --list-conditions listed no condition")
endif()
if(NOT missing STREQUAL "")
    message(FATAL_ERROR "the README does not document these conditions:\n${missing}")
endif()
