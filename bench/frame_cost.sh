#!/usr/bin/env bash
# Instructions per frame of the mod (its own code and the script commands it runs) for 1, 50 and
# 140 peds with 0 and 110 vehicles, counted by callgrind over a stretch of steady frames of the
# release build. Each configuration runs twice: once counting everything the mod does in a frame,
# once with the commands left out; the commands are the difference. The peak is the most
# expensive single frame of the stretch.
#
#   bench/frame_cost.sh            the table
#   FRAMES=120 bench/frame_cost.sh a longer stretch (default 60 frames, 2 s of game time)
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${FRAMES:-60}
command -v valgrind >/dev/null || { echo "frame_cost: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
cmake --preset release >/dev/null
cmake --build --preset release -j "${CORVANE_BUILD_JOBS:-4}" --target frame_cost >/dev/null
binary=build/release/bin/frame_cost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of each dumped frame, one number a line, in frame order.
per_frame() {
    local out=$1; shift
    valgrind --tool=callgrind --collect-atstart=no "$@" --callgrind-out-file="$out/cg" \
        "$binary" "$peds" "$vehicles" "$frames" >"$out/stdout" 2>"$out/stderr"
    # One dump per frame, numbered from 1; the file without a number is the rest of the run.
    for frame in $(seq 1 "$frames"); do
        awk '/^(summary|totals):/ { print $2; exit }' "$out/cg.$frame"
    done
}

printf '%5s %8s | %10s %10s %10s | %10s %10s %10s | %s\n' peds vehicles "total" "own" "commands" \
    "peak" "peak own" "peak cmds" "allocs/frame"
for peds in 1 50 140; do
    for vehicles in 0 110; do
        mkdir -p "$work/all" "$work/own"
        rm -f "$work"/all/* "$work"/own/*
        per_frame "$work/all" --toggle-collect='*ModFrame*' >"$work/all.txt"
        per_frame "$work/own" --toggle-collect='*ModFrame*' --toggle-collect='*ProcessOneCommand*' >"$work/own.txt"
        allocations=$(awk '{ print $NF / $6 }' "$work/all/stdout")
        paste "$work/all.txt" "$work/own.txt" | awk -v peds="$peds" -v vehicles="$vehicles" -v allocs="$allocations" '
            { total += $1; own += $2; if ($1 > peak) { peak = $1; peakOwn = $2 } ; n++ }
            END {
                printf "%5d %8d | %10.0f %10.0f %10.0f | %10d %10d %10d | %s\n", peds, vehicles,
                       total / n, own / n, (total - own) / n, peak, peakOwn, peak - peakOwn, allocs
            }'
    done
done
echo "instructions per frame, averaged over $frames steady frames (callgrind, release build)"
