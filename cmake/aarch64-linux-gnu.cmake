# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu). What it
# builds runs on the host under qemu-aarch64 user-mode emulation, with the cross libraries as the
# emulated system root, so the tests exercise what differs on ARM: plain char is unsigned, strict
# alignment rules in generated code, the ARM calling convention.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CORVANE_CROSS_TRIPLE aarch64-linux-gnu)
set(CORVANE_CROSS_ROOT /usr/${CORVANE_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${CORVANE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CORVANE_CROSS_TRIPLE}-g++)

# Libraries, headers and packages come from the cross root only; programs run at build time
# (code generators, the emulator) are the host's.
set(CMAKE_FIND_ROOT_PATH ${CORVANE_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(CORVANE_QEMU_AARCH64 qemu-aarch64)
if(NOT CORVANE_QEMU_AARCH64)
    message(FATAL_ERROR "qemu-aarch64 was not found: install the qemu-user package to run the ARM build")
endif()
# Used by add_test, gtest_discover_tests and the scripts that start the simulator.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CORVANE_QEMU_AARCH64};-L;${CORVANE_CROSS_ROOT}")
