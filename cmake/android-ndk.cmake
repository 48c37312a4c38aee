# Android build: hands over to the NDK's own toolchain file, found through ANDROID_NDK, after
# checking that it is there, so that a missing NDK is one clear message instead of a compiler
# probe failing further on. ABI, platform level and C++ runtime come from the preset.
#
# The NDK found on the first run is remembered, so that the build tree reconfigures itself later
# (cmake --build after a CMakeLists.txt changed) without ANDROID_NDK in the environment.
set(corvane_ndk "$ENV{ANDROID_NDK}")
if(corvane_ndk STREQUAL "" AND DEFINED CORVANE_ANDROID_NDK)
    set(corvane_ndk "${CORVANE_ANDROID_NDK}")
endif()
if(corvane_ndk STREQUAL "")
    message(FATAL_ERROR
        "ANDROID_NDK is not set: point it at the Android NDK, the folder that holds "
        "build/cmake/android.toolchain.cmake (for example export ANDROID_NDK=$HOME/android-ndk-r26d)")
endif()
set(corvane_ndk_toolchain_file "${corvane_ndk}/build/cmake/android.toolchain.cmake")
if(NOT EXISTS "${corvane_ndk_toolchain_file}")
    message(FATAL_ERROR "ANDROID_NDK=${corvane_ndk} is not an Android NDK: "
        "${corvane_ndk_toolchain_file} does not exist")
endif()
set(CORVANE_ANDROID_NDK "${corvane_ndk}" CACHE PATH "The Android NDK this build tree uses" FORCE)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_ANDROID_NDK)

include("${corvane_ndk_toolchain_file}")
