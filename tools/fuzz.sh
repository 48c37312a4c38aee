#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each of them: first on its saved crash reproducers (fuzz/crashes/TARGET/), which must no
# longer fail, then on fresh inputs grown from its seed corpus (fuzz/corpus/TARGET/).
#
#   tools/fuzz.sh              a short run of every target: 10000 inputs each (what CI runs)
#   tools/fuzz.sh 10m          every target for ten minutes (s, m or h), four at a time
#   tools/fuzz.sh 30s fuzz_names fuzz_items    only the targets named
#
# CORVANE_FUZZ_JOBS sets how many targets run at once (default 4), CORVANE_FUZZ_BUILD the build
# folder (default build/fuzz). New inputs of a long run are
# kept in build/fuzz/corpus/TARGET/, findings in build/fuzz/findings/TARGET/ with the log of each
# run beside them; a finding that is mended goes into fuzz/crashes/TARGET/ as a reproducer.
set -euo pipefail
cd "$(dirname "$0")/.."

budget=""
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+[smh]$ ]]; then
    budget=$1
    shift
fi
build=${CORVANE_FUZZ_BUILD:-build/fuzz}
jobs=${CORVANE_FUZZ_JOBS:-4}

for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz: $tool is needed (apt-get install clang)" >&2; exit 2; }
done
cmake -S fuzz -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for source in fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

seconds_of() {
    local amount=${1%?}
    case "${1: -1}" in
        s) echo "$amount" ;;
        m) echo $((amount * 60)) ;;
        h) echo $((amount * 3600)) ;;
    esac
}

run_target() {
    local target=$1 binary=$build/bin/$1
    local findings=$build/findings/$target corpus=$build/corpus/$target
    local dict=fuzz/dict/ini.dict
    [ "$target" = fuzz_wav_reader ] && dict=fuzz/dict/wav.dict
    [ "$target" = fuzz_callouts ] && dict=fuzz/dict/callouts.dict
    [ -x "$binary" ] || { echo "fuzz: no target $target" >&2; return 2; }
    mkdir -p "$findings" "$corpus"
    local options=(-dict="$dict" -artifact_prefix="$findings/" -print_final_stats=1)
    if [ -n "$(ls -A "fuzz/crashes/$target" 2>/dev/null)" ]; then
        if ! "$binary" "${options[@]}" "fuzz/crashes/$target"/* >"$findings/reproducers.log" 2>&1; then
            echo "fuzz: $target fails on a saved reproducer, see $findings/reproducers.log" >&2
            return 1
        fi
    fi
    if [ -n "$budget" ]; then
        options+=(-max_total_time="$(seconds_of "$budget")")
    else
        options+=(-runs=10000)
    fi
    if "$binary" "${options[@]}" "$corpus" "fuzz/corpus/$target" >"$findings/run.log" 2>&1; then
        local executions
        executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$findings/run.log" | grep -o '[0-9]*$' || true)
        echo "fuzz: $target: ${executions:-?} inputs, no finding"
    else
        echo "fuzz: $target: FINDING, see $findings/run.log and the crash-* file beside it" >&2
        return 1
    fi
}
export -f run_target seconds_of
export build budget

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target {}'
