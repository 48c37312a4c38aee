# Runs corvane-sim and checks how the run ended: its exit status, texts its output must hold, and
# lines the files it wrote must match. Used for the runs that are meant to fail, and for the
# simulator's own outputs.
#
#   -DSIM=<corvane-sim>  -DARGS=<arguments separated by |>  -DEXIT=<expected exit status>
#   -DEMULATOR=<the program, and its arguments separated by |, that runs SIM in a cross build>
#   -DOUTPUT_HAS=<texts separated by |>  -DFILE_MATCHES=<file=regex pairs separated by |>
#   -DSCENARIO=<a .scn file whose "# run exits with N" and "# run prints: TEXT" lines add to EXIT
#               and OUTPUT_HAS>
cmake_minimum_required(VERSION 3.24)

string(REPLACE "|" ";" arguments "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" wanted_texts "${OUTPUT_HAS}")
string(REPLACE "|" ";" file_checks "${FILE_MATCHES}")

if(SCENARIO)
    file(STRINGS "${SCENARIO}" header_lines REGEX "^# run (exits with|prints:) ")
    foreach(line IN LISTS header_lines)
        if(line MATCHES "^# run exits with ([0-9]+)$")
            set(EXIT "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^# run prints: (.+)$")
            list(APPEND wanted_texts "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    list(PREPEND arguments "${SCENARIO}")
endif()
if(NOT DEFINED EXIT)
    message(FATAL_ERROR "no expected exit status given")
endif()

execute_process(COMMAND ${emulator} "${SIM}" ${arguments}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
set(everything "${output}${errors}")

set(problems "")
if(NOT "${status}" STREQUAL "${EXIT}")
    string(APPEND problems "exit status ${status}, expected ${EXIT}\n")
endif()
foreach(text IN LISTS wanted_texts)
    string(FIND "${everything}" "${text}" at)
    if(at EQUAL -1)
        string(APPEND problems "the output does not hold: ${text}\n")
    endif()
endforeach()
foreach(check IN LISTS file_checks)
    if(NOT check MATCHES "^([^=]+)=(.+)$")
        message(FATAL_ERROR "bad file check: ${check}")
    endif()
    set(path "${CMAKE_MATCH_1}")
    set(pattern "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${path}")
        string(APPEND problems "${path} was not written\n")
        continue()
    endif()
    file(STRINGS "${path}" matching REGEX "${pattern}")
    if(NOT matching)
        string(APPEND problems "no line of ${path} matches ${pattern}\n")
    endif()
endforeach()

if(problems)
    message("${everything}")
    message(FATAL_ERROR "${problems}")
endif()
