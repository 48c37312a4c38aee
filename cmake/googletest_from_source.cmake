# GoogleTest built inside a cross build from the sources Debian's googletest package ships, since
# the packaged libraries are the host's. Nothing is downloaded; find_package(GTest) then finds
# these targets (GTest::gtest_main, GTest::gmock, ...).
include(FetchContent)

set(CORVANE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${CORVANE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${CORVANE_GOOGLETEST_SOURCE_DIR}: install the googletest package")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
FetchContent_Declare(GTest SOURCE_DIR ${CORVANE_GOOGLETEST_SOURCE_DIR} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)
