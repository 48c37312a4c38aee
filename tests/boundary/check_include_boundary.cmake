# Checks who includes whom across the line between the mod and the stand-in platform:
#   - emulator/ and the fixture libraries (tests/*/fixtures) include, of the mod, only the three
#     contract headers, which the real platform defines for itself;
#   - the contract headers include only standard headers;
#   - the mod (src/) includes nothing of emulator/.
# The unit tests and benchmarks link both sides on purpose and are not checked.
#
#   cmake -DROOT=<source tree> -P check_include_boundary.cmake
# Fails with one line per include that crosses the line.
cmake_minimum_required(VERSION 3.24)

if(NOT ROOT)
    message(FATAL_ERROR "check_include_boundary: give the source tree as -DROOT=<dir>")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(CONTRACTS src/bridge/aml_interface.h src/host/menu_trell.h src/host/android_log.h)
set(VIOLATIONS "")

# Every quoted or bracketed include of a file, as "<line>|<included name>".
function(read_includes file out)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    set(result "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" name "${line}")
        list(APPEND result "${name}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(report file name why)
    file(RELATIVE_PATH shown "${ROOT}" "${file}")
    set(VIOLATIONS "${VIOLATIONS}  ${shown}: #include \"${name}\" (${why})\n" PARENT_SCOPE)
endfunction()

function(is_under path dir out)
    get_filename_component(path "${path}" ABSOLUTE)
    string(FIND "${path}/" "${dir}/" at)
    if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(sources_under dir out)
    file(GLOB_RECURSE found LIST_DIRECTORIES false
        "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.c" "${dir}/*.cc" "${dir}/*.cpp")
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The platform's side: only its own files (next to the includer or by their emulator/ path), the
# contracts and system headers.
sources_under("${ROOT}/emulator" platform_files)
file(GLOB fixture_dirs LIST_DIRECTORIES true "${ROOT}/tests/*/fixtures")
foreach(dir IN LISTS fixture_dirs)
    sources_under("${dir}" found)
    list(APPEND platform_files ${found})
endforeach()
foreach(file IN LISTS platform_files)
    get_filename_component(here "${file}" DIRECTORY)
    read_includes("${file}" names)
    foreach(name IN LISTS names)
        if(name IN_LIST CONTRACTS)
            continue()
        endif()
        if(EXISTS "${here}/${name}")
            is_under("${here}/${name}" "${ROOT}/src" into_mod)
            if(into_mod)
                report("${file}" "${name}" "a mod header other than the contracts")
            endif()
            continue()
        endif()
        if(EXISTS "${ROOT}/src/${name}" OR name MATCHES "^src/")
            report("${file}" "${name}" "a mod header other than the contracts")
        elseif(EXISTS "${ROOT}/${name}" AND NOT name MATCHES "^emulator/")
            report("${file}" "${name}" "a project file outside the platform")
        endif()
    endforeach()
endforeach()

# The contracts stand alone.
foreach(contract IN LISTS CONTRACTS)
    if(NOT EXISTS "${ROOT}/${contract}")
        continue()
    endif()
    read_includes("${ROOT}/${contract}" names)
    foreach(name IN LISTS names)
        if(EXISTS "${ROOT}/src/${name}" OR EXISTS "${ROOT}/${name}"
           OR EXISTS "${ROOT}/${contract}/../${name}")
            report("${ROOT}/${contract}" "${name}" "a contract includes only standard headers")
        endif()
    endforeach()
endforeach()

# The mod's side: nothing of the platform, however it is spelled.
sources_under("${ROOT}/src" mod_files)
foreach(file IN LISTS mod_files)
    get_filename_component(here "${file}" DIRECTORY)
    read_includes("${file}" names)
    foreach(name IN LISTS names)
        set(into_platform FALSE)
        if(name MATCHES "^emulator/" OR name MATCHES "/emulator/")
            set(into_platform TRUE)
        elseif(EXISTS "${here}/${name}")
            is_under("${here}/${name}" "${ROOT}/emulator" into_platform)
        endif()
        if(into_platform)
            report("${file}" "${name}" "the mod includes nothing of the stand-in platform")
        endif()
    endforeach()
endforeach()

if(VIOLATIONS)
    message(FATAL_ERROR "Includes that cross the line between the mod and the platform:\n${VIOLATIONS}")
endif()
list(LENGTH platform_files platform_count)
list(LENGTH mod_files mod_count)
message(STATUS "include boundary holds: ${platform_count} platform and fixture files, ${mod_count} mod files")
