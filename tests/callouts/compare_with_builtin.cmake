# Plays one call twice through corvane-sim, once as the built-in type and once as its data file,
# with the same steps and seeds, and fails unless both runs pass and the game ran the same
# commands in the same order with the same arguments.
#
#   -DSIM=<corvane-sim>  -DMOD=<the mod library>  -DEMULATOR=<runner of SIM in a cross build, | separated>
#   -DDATA=<the mod folder to copy>  -DCALLS=<folder of the data files>  -DTEMPLATE=<scenario with @CALLOUT@>
#   -DBUILTIN=<the built-in type's number>  -DFROM_FILE=<the data file's number>  -DOUT=<a scratch folder>
cmake_minimum_required(VERSION 3.24)

string(REPLACE "|" ";" emulator "${EMULATOR}")

# A data root of its own: the shipped mod folder with its calls replaced by the built-ins' files.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}/root/mods/data")
file(COPY "${DATA}/" DESTINATION "${OUT}/root/mods/data/corvaneTrell")
file(REMOVE_RECURSE "${OUT}/root/mods/data/corvaneTrell/callouts")
file(GLOB calls "${CALLS}/*.ini")
file(COPY ${calls} DESTINATION "${OUT}/root/mods/data/corvaneTrell/callouts")

file(READ "${TEMPLATE}" template)
set(problems "")
foreach(number IN ITEMS ${BUILTIN} ${FROM_FILE})
    string(REPLACE "@CALLOUT@" "${number}" scenario "${template}")
    file(WRITE "${OUT}/call_${number}.scn" "${scenario}")
    execute_process(COMMAND ${emulator} "${SIM}" "${OUT}/call_${number}.scn" --mod "${MOD}" --data "${OUT}/root"
                            --quiet --command-log "${OUT}/commands_${number}.log"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 120)
    if(NOT status EQUAL 0)
        string(APPEND problems "call ${number}: exit status ${status}\n${output}${errors}\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()

file(READ "${OUT}/commands_${BUILTIN}.log" builtin_commands)
file(READ "${OUT}/commands_${FROM_FILE}.log" file_commands)
if(builtin_commands STREQUAL "")
    message(FATAL_ERROR "the built-in run logged no command")
endif()
if(builtin_commands STREQUAL file_commands)
    string(REGEX MATCHALL "\n" lines "${builtin_commands}")
    list(LENGTH lines count)
    message(STATUS "${count} commands alike")
    return()
endif()

# The longest common start, found by halving, then the first line that differs.
string(LENGTH "${builtin_commands}" low_limit)
string(LENGTH "${file_commands}" high_limit)
if(high_limit LESS low_limit)
    set(low_limit ${high_limit})
endif()
set(low 0)
set(high ${low_limit})
while(low LESS high)
    math(EXPR middle "(${low} + ${high} + 1) / 2")
    string(SUBSTRING "${builtin_commands}" 0 ${middle} builtin_start)
    string(SUBSTRING "${file_commands}" 0 ${middle} file_start)
    if(builtin_start STREQUAL file_start)
        set(low ${middle})
    else()
        math(EXPR high "${middle} - 1")
    endif()
endwhile()
string(SUBSTRING "${builtin_commands}" 0 ${low} common)
string(FIND "${common}" "\n" line_start REVERSE)
math(EXPR line_start "${line_start} + 1")
string(REGEX MATCHALL "\n" earlier "${common}")
list(LENGTH earlier line)
math(EXPR line "${line} + 1")
string(SUBSTRING "${builtin_commands}" ${line_start} 300 builtin_rest)
string(SUBSTRING "${file_commands}" ${line_start} 300 file_rest)
string(REGEX REPLACE "\n.*" "" builtin_line "${builtin_rest}")
string(REGEX REPLACE "\n.*" "" file_line "${file_rest}")
message(FATAL_ERROR "command ${line} differs:\n  built-in:  ${builtin_line}\n  data file: ${file_line}")
