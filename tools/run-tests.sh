#!/usr/bin/env bash
# Sets the machine up if needed, then builds and runs every test: on the desktop, every scenario
# again with the device clock on far dates (clock), the fully optimised build with the demo played
# in it (release), the browser view in Chromium, under AddressSanitizer and
# UndefinedBehaviorSanitizer, the ten-minute patrol in the sanitizer build (soak), a short run of
# every fuzz target (fuzz), built with Clang, and built for 64-bit ARM Linux with the tests run
# under qemu-aarch64. With ANDROID_NDK set the Android library is built and checked as well. Every
# stage treats compiler warnings as errors. The last stage, format, checks that the sources are
# formatted (tools/format.sh --check lists the files that are not).
#
#   tools/run-tests.sh                          every stage
#   tools/run-tests.sh default aarch64-linux    only the stages named (presets, clock, browser, soak, fuzz, format)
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
    stages=(default clock release browser sanitize soak fuzz clang aarch64-linux)
    [ -n "${ANDROID_NDK:-}" ] && stages+=(android-arm64)
    stages+=(format)
fi

extra_packages=()
for stage in "${stages[@]}"; do
    case "$stage" in
        default|clock|release|sanitize|android-arm64|soak) ;;
        clang) extra_packages+=(clang) ;;
        # Clang's sanitizer and libFuzzer runtimes are only recommended by clang.
        fuzz) extra_packages+=(clang libclang-rt-14-dev) ;;
        format) extra_packages+=(clang-format git) ;;
        aarch64-linux) extra_packages+=("${cross_packages[@]}") ;;
        browser)
            extra_packages+=(nodejs chromium)
            # Debian's nodejs comes without npm; other builds of nodejs bring their own.
            command -v npm >/dev/null 2>&1 || extra_packages+=(npm)
            ;;
        *) echo "run-tests: unknown stage '$stage' (default, clock, release, browser, sanitize, soak, fuzz, clang, aarch64-linux, android-arm64, format)" >&2; exit 2 ;;
    esac
done
tools/install-deps.sh "${extra_packages[@]}"

jobs=$(nproc)
test_jobs=${CORVANE_TEST_JOBS:-$jobs}

# The browser view in Chromium, driven by Playwright (the npm package, installed into
# tests/browser/node_modules; it downloads no browser of its own). The stage fails, never passes,
# when the tests cannot start: a Node.js older than Playwright needs, no Chromium, no test run, a
# test skipped.
node_check='
const playwright = "./tests/browser/node_modules/playwright-core";
const wanted = require(playwright + "/package.json").engines.node;
if (Number(process.versions.node.split(".")[0]) < Number(/[0-9]+/.exec(wanted)[0])) {
    console.error(`browser: FAILED: Node.js ${process.version}, playwright-core needs ${wanted}`);
    process.exit(1);
}
require(playwright);
'
browser_stage() {
    echo "=== browser: build the simulator"
    cmake --preset default >/dev/null
    cmake --build --preset default -j "$jobs" --target corvane-sim
    echo "=== browser: install Playwright"
    (cd tests/browser && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
    local chromium_path results=build/browser/results.tap
    chromium_path=$(command -v chromium) || { echo "browser: FAILED: no chromium on the PATH" >&2; return 1; }
    node -e "$node_check" || return 1
    echo "=== browser: test ($(node --version), Chromium at $chromium_path)"
    mkdir -p build/browser
    rm -f "$results"
    CORVANE_SIM="$PWD/build/default/bin/corvane-sim" CORVANE_CHROMIUM="$chromium_path" \
        node --test --test-reporter=tap --test-reporter-destination=stdout \
        --test-reporter=tap --test-reporter-destination="$results" tests/browser/
    local total passed
    total=$(sed -n 's/^# tests \([0-9]*\)$/\1/p' "$results")
    passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$results")
    if [ "${total:-0}" -eq 0 ] || [ "${passed:-0}" -ne "$total" ]; then
        echo "browser: FAILED: ${passed:-0} of ${total:-0} tests passed (none skipped allowed), see $results" >&2
        return 1
    fi
    echo "=== browser: $passed tests passed; screenshots in tests/browser/artefacts/"
}

# The benchmarks' build, fully optimised: it has no tests, but the optimiser warns of what the
# other builds do not, and the demo must play in it.
release_stage() {
    local started=$SECONDS
    echo "=== release: configure and build"
    cmake --preset release -DCORVANE_WERROR=ON >/dev/null
    cmake --build --preset release -j "$jobs"
    echo "=== release: the demo (built in $((SECONDS - started)) s)"
    build/release/bin/corvane-sim --quiet
}

# Every scenario again on dates far from today's: a check that reads the device's date without
# setting it fails here on any day, not only once the real date has moved on.
clock_stage() {
    echo "=== clock: build the default preset"
    cmake --preset default -DCORVANE_WERROR=ON >/dev/null
    cmake --build --preset default -j "$jobs"
    for date in "2031-06-15 09:00" "1999-12-31 23:30"; do
        echo "=== clock: every scenario with the device clock at $date"
        CORVANE_SIM_CLOCK="$date" ctest --preset default -j "$test_jobs" -L scenario
    done
}

for stage in "${stages[@]}"; do
    if [ "$stage" = clock ]; then
        clock_stage
        continue
    fi
    if [ "$stage" = format ]; then
        echo "=== format: check (tools/format.sh formats the files it lists)"
        tools/format.sh --check
        continue
    fi
    if [ "$stage" = browser ]; then
        browser_stage
        continue
    fi
    if [ "$stage" = release ]; then
        release_stage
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
