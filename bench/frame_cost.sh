#!/usr/bin/env bash
# Instructions per frame of the mod (its own code and the script commands it runs), counted by
# callgrind over a stretch of steady frames of the release build, in two scenes: the crowded
# street, for 1, 50 and 140 peds with 0 and 110 vehicles, and the same street at full pools while
# a busy patrol runs in it (three partners in the player's car, a fleeing car pursued by five
# backup cars and the helicopter, an accepted dispatch call on its way, the radio window open).
# Each configuration runs twice: once counting everything the mod does in a frame, once with the
# commands left out; the commands are the difference. The peak is the most expensive single frame
# of the stretch, shown also against the median frame; the allocations are the mod's per frame of
# a second stretch of as many frames (on average, and the most in one frame).
#
#   bench/frame_cost.sh             the table
#   FRAMES=200 bench/frame_cost.sh  a longer stretch (default 100 frames, 3.3 s of game time: every
#                                   3 s search of the patrol's behaviours runs in it)
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${FRAMES:-100}
command -v valgrind >/dev/null || { echo "frame_cost: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
cmake --preset release >/dev/null
cmake --build --preset release -j "${CORVANE_BUILD_JOBS:-4}" --target frame_cost >/dev/null
binary=build/release/bin/frame_cost
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of each dumped frame, one number a line, in frame order.
per_frame() {
    local out=$1; shift
    local collect=("$@")
    valgrind --tool=callgrind --collect-atstart=no "${collect[@]}" --callgrind-out-file="$out/cg" \
        "$binary" $scene "$peds" "$vehicles" "$frames" >"$out/stdout" 2>"$out/stderr" || {
        cat "$out/stderr" "$out/stdout" >&2
        exit 1
    }
    # One dump per frame, numbered from 1; the file without a number is the rest of the run.
    for frame in $(seq 1 "$frames"); do
        awk '/^(summary|totals):/ { print $2; exit }' "$out/cg.$frame"
    done
}

row() {
    local name=$1
    mkdir -p "$work/all" "$work/own"
    rm -f "$work"/all/* "$work"/own/*
    per_frame "$work/all" --toggle-collect='*ModFrame*' >"$work/all.txt"
    per_frame "$work/own" --toggle-collect='*ModFrame*' --toggle-collect='*ProcessOneCommand*' >"$work/own.txt"
    # "peds P vehicles V frames F allocations A most M"
    allocations=$(awk '/^peds/ { printf "%g (%d)", $8 / $6, $10 }' "$work/all/stdout")
    median=$(sort -n "$work/all.txt" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    paste "$work/all.txt" "$work/own.txt" | awk -v name="$name" -v peds="$peds" -v vehicles="$vehicles" \
        -v allocs="$allocations" -v median="$median" '
        { total += $1; own += $2; if ($1 > peak) peak = $1; n++ }
        END {
            printf "%-7s %5d %8d | %10.0f %10.0f %10.0f | %10d %10d %6.3f | %s\n", name, peds, vehicles,
                   total / n, own / n, (total - own) / n, median, peak, peak / median, allocs
        }'
}

printf '%-7s %5s %8s | %10s %10s %10s | %10s %10s %6s | %s\n' scene peds vehicles "mean" "own" "commands" \
    "median" "peak" "peak/m" "allocs/frame (most)"
scene=""
for peds in 1 50 140; do
    for vehicles in 0 110; do
        row street
    done
done
scene="--features"
peds=140
vehicles=110
row patrol
echo "instructions per frame over $frames steady frames (callgrind, release build); patrol: the street with the busy patrol"
