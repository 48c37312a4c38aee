#!/usr/bin/env bash
# Sets the machine up if needed, then builds and runs every test: on the desktop, under
# AddressSanitizer and UndefinedBehaviorSanitizer, the ten-minute patrol in the sanitizer build
# (soak), a short run of every fuzz target (fuzz), built with Clang, and built for 64-bit ARM Linux
# with the tests run under qemu-aarch64. With ANDROID_NDK set the Android library is built and
# checked as well. Every stage treats compiler warnings as errors. The last stage, format, checks
# that the sources are formatted (tools/format.sh --check lists the files that are not).
#
#   tools/run-tests.sh                          every stage
#   tools/run-tests.sh default aarch64-linux    only the stages named (presets, soak, fuzz, format)
#
# CORVANE_TEST_JOBS sets how many tests run at once (default: the number of cores).
# CORVANE_ARM_TEST_ARGS adds ctest arguments to the aarch64-linux stage only, to run a subset under
# emulation where time is short: "-I ,,2" runs every second test, "-L unit" only the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."

cross_packages=(g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user googletest)

if [ $# -gt 0 ]; then
    stages=("$@")
else
    stages=(default sanitize soak fuzz clang aarch64-linux)
    [ -n "${ANDROID_NDK:-}" ] && stages+=(android-arm64)
    stages+=(format)
fi

extra_packages=()
for stage in "${stages[@]}"; do
    case "$stage" in
        default|sanitize|android-arm64|soak) ;;
        clang|fuzz) extra_packages+=(clang) ;;
        format) extra_packages+=(clang-format) ;;
        aarch64-linux) extra_packages+=("${cross_packages[@]}") ;;
        *) echo "run-tests: unknown stage '$stage' (default, sanitize, soak, fuzz, clang, aarch64-linux, android-arm64, format)" >&2; exit 2 ;;
    esac
done
tools/install-deps.sh "${extra_packages[@]}"

jobs=$(nproc)
test_jobs=${CORVANE_TEST_JOBS:-$jobs}

for stage in "${stages[@]}"; do
    if [ "$stage" = format ]; then
        echo "=== format: check (tools/format.sh formats the files it lists)"
        tools/format.sh --check
        continue
    fi
    started=$SECONDS
    case "$stage" in
        soak)
            # The patrol runs in the sanitizer build; the sanitize stage has usually built it.
            echo "=== soak: ten minutes of patrol in the sanitizer build (tools/soak.sh 60m for the hour)"
            cmake --preset sanitize >/dev/null
            cmake --build --preset sanitize -j "$jobs" --target corvane-sim CorvaneTrell_64
            tools/soak.sh 10m sanitize
            echo "=== soak: done in $((SECONDS - started)) s"
            continue ;;
        fuzz)
            echo "=== fuzz: every target on its reproducers and 10000 fresh inputs (tools/fuzz.sh 10m for long runs)"
            CORVANE_FUZZ_JOBS=$jobs tools/fuzz.sh
            echo "=== fuzz: done in $((SECONDS - started)) s"
            continue ;;
    esac
    echo "=== $stage: configure and build"
    # Warnings are errors here, so that the build stays free of them.
    cmake --preset "$stage" -DCORVANE_WERROR=ON >/dev/null
    cmake --build --preset "$stage" -j "$jobs"
    # ctest reports the test time itself, and its summary stays the last thing printed.
    echo "=== $stage: test (built in $((SECONDS - started)) s)"
    stage_test_args=()
    if [ "$stage" = aarch64-linux ] && [ -n "${CORVANE_ARM_TEST_ARGS:-}" ]; then
        read -r -a stage_test_args <<<"$CORVANE_ARM_TEST_ARGS"
        echo "=== $stage: only the tests selected by: ${CORVANE_ARM_TEST_ARGS}"
    fi
    ctest --preset "$stage" -j "$test_jobs" "${stage_test_args[@]}"
done
