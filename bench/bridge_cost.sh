#!/usr/bin/env bash
# Instructions per command through the bridge (CommandByID) and through its floor (the same bytes
# encoded by hand, one direct call of the game's command processor), counted by callgrind in the
# release build for the condition, position and text commands, and the bridge over its floor.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || { echo "bridge_cost: valgrind is needed (apt-get install valgrind)" >&2; exit 2; }
cmake --preset release >/dev/null
cmake --build --preset release -j "${CORVANE_BUILD_JOBS:-4}" --target bridge_cost >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$work/cg" build/release/bin/bridge_cost >"$work/stdout" 2>"$work/stderr"
runs=$(awk '{ print $1 }' "$work/stdout")
for dump in "$work"/cg.*; do
    awk '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); name = $0 }
         /^(summary|totals):/ { print name "\t" $2; exit }' "$dump"
done | awk -F'\t' -v runs="$runs" '
    { split($1, part, " "); cost[part[1] " " part[2]] = $2 / runs }
    END {
        printf "%-10s %14s %14s %8s\n", "command", "bridge instr", "floor instr", "ratio"
        n = split("condition position text", commands, " ")
        for (i = 1; i <= n; ++i) {
            c = commands[i]
            printf "%-10s %14.1f %14.1f %7.3fx\n", c, cost[c " bridge"], cost[c " floor"], cost[c " bridge"] / cost[c " floor"]
        }
    }'
