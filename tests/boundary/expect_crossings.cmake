# Runs the include boundary check on a small tree in which every kind of crossing occurs once,
# and fails unless the check fails and names each of them, and nothing that is allowed.
cmake_minimum_required(VERSION 3.24)
execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_LIST_DIR}/crossing
            -P ${CMAKE_CURRENT_LIST_DIR}/check_include_boundary.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with crossings:\n${output}")
endif()
set(expected
    "emulator/game/commands.cpp: #include \"world/ped.h\""
    "emulator/game/commands.cpp: #include \"src/host/logger.h\""
    "src/host/menu_trell.h: #include \"host/logger.h\""
    "src/world/peds.cpp: #include \"emulator/game/game.h\""
    "src/world/peds.cpp: #include \"../../emulator/game/world.h\""
    "tests/scenarios/fixtures/fixture_mod.cpp: #include \"src/world/ped.h\"")
set(allowed
    "#include \"emulator/game/world.h\""
    "#include \"src/host/menu_trell.h\""
    "#include \"src/bridge/aml_interface.h\""
    "#include \"host/menu_trell.h\"")
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not name: ${line}\n${output}")
    endif()
endforeach()
foreach(line IN LISTS allowed)
    string(FIND "${output}" "${line}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the check named an allowed include: ${line}\n${output}")
    endif()
endforeach()
message(STATUS "every crossing was named")
