#!/usr/bin/env bash
# The long patrol: on duty with the streets peopled, the player drives between two far points of
# Los Santos and stops a car at each (documents, frisk, release), and after each stop plays one more
# feature in turn: a partner in and out of the car and sent away; a chase with the position
# reported, a backup car and the helicopter called, the chase called off and the units gone; a
# robbery call accepted and finished, a stolen-car call turned down and the paramedics; the radio
# window throughout. Played by corvane-sim from a preset's build (the sanitizer build by default)
# for about the minutes of game time asked.
#
#   tools/soak.sh                 ten minutes in the sanitizer build (what CI runs)
#   tools/soak.sh 60m             the hour
#   tools/soak.sh 60m default     the hour in the default build (faster, without the sanitizers)
#
# It passes when the run passes (no failed step, no protocol or diagnostic error, no sanitizer
# report, no leak at exit), the mod keeps a record of exactly the peds and vehicles the game has at
# the end, and the mod's live heap has not grown: with the share that follows the number of peds
# and vehicles around taken out (fitted over the run), its mean over the last minutes is within 5 %
# of its mean over the minutes after the start (minutes 2 to 10, or to half the run when shorter).
# The heap log (build/PRESET/soak/heap.txt) has a line per game minute.
set -euo pipefail
cd "$(dirname "$0")/.."

minutes=10
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+m$ ]]; then
    minutes=${1%m}
    shift
fi
preset=${1:-sanitize}
sim=build/$preset/bin/corvane-sim
[ -x "$sim" ] || { echo "soak: no $sim; build the $preset preset first" >&2; exit 2; }

out=build/$preset/soak
mkdir -p "$out"
scenario=$out/patrol_${minutes}m.scn
heap=$out/heap.txt

plus() { awk -v a="$1" -v b="$2" 'BEGIN { print a + b }'; }

# Four legs make a round of every feature: at the station a partner rides along and is sent away,
# at the east end a chase with backup and the helicopter one time, dispatch calls and the paramedics
# the next. A leg with its stop and what follows takes about 110 s of game time.
legs=$(( (minutes * 60 + 109) / 110 ))
{
    cat tests/soak/patrol_start.scn
    for leg in $(seq 1 "$legs"); do
        if [ $((leg % 2)) = 1 ]; then x=1538.6; y=-1675.6; else x=2500; y=-1680; fi
        episodes=()
        case $((leg % 4)) in
            1 | 3) episodes=(tests/soak/patrol_partners.scn) ;;
            2) episodes=(tests/soak/patrol_chase.scn) ;;
            0) episodes=(tests/soak/patrol_calls.scn) ;;
        esac
        for part in tests/soak/patrol_stop.scn "${episodes[@]}"; do
            sed -e "s/@N@/$leg/g; s/@X@/$x/g; s/@Y@/$y/g" \
                -e "s/@YSTEP@/$(plus "$y" 5)/g; s/@YAHEAD@/$(plus "$y" 11)/g" \
                -e "s/@XSIDE@/$(plus "$x" 2)/g; s/@YSIDE@/$(plus "$y" 9)/g" "$part"
        done
    done
} >"$scenario"

started=$SECONDS
status=0
"$sim" "$scenario" --quiet --heap-log "$heap" >"$out/run.log" 2>&1 || status=$?
wall=$((SECONDS - started))
tail -n 12 "$out/run.log"
if [ "$status" != 0 ]; then
    echo "soak: the run failed (exit status $status), see $out/run.log" >&2
    exit 1
fi

# game_s mod_live_bytes mod_live_blocks sim_resident_kb tracked_peds game_peds tracked_vehicles game_vehicles
awk -v wall="$wall" '
    /^#/ { next }
    { n++; t[n] = $1; heap[n] = $2; rss[n] = $4; records[n] = $5 + $7; end = n
      trackedPeds = $5; peds = $6; trackedVehicles = $7; vehicles = $8 }
    END {
        total = t[end]
        # The heap that goes with each ped and vehicle record, fitted over the samples after start-up.
        for (i = 1; i <= end; i++) if (t[i] >= 120) { fitted++; sumHeap += heap[i]; sumRecords += records[i] }
        if (fitted < 2) { print "soak: too short to compare the heap"; exit 1 }
        meanHeap = sumHeap / fitted; meanRecords = sumRecords / fitted
        for (i = 1; i <= end; i++) if (t[i] >= 120) {
            covariance += (heap[i] - meanHeap) * (records[i] - meanRecords); variance += (records[i] - meanRecords) ^ 2
        }
        perRecord = variance > 0 ? covariance / variance : 0
        earlyEnd = total / 2 < 600 ? total / 2 : 600
        for (i = 1; i <= end; i++) {
            if (t[i] >= 120 && t[i] <= earlyEnd) { early += heap[i] - perRecord * records[i]; earlyCount++ }
        }
        for (i = end; i > 0 && lateCount < earlyCount; i--) { late += heap[i] - perRecord * records[i]; lateCount++ }
        if (earlyCount == 0) { print "soak: too short to compare the heap"; exit 1 }
        early /= earlyCount; late /= lateCount
        for (i = 1; i <= end; i++) {
            if (t[i] >= 600 && at10 == "") { at10 = heap[i]; rss10 = rss[i]; records10 = records[i] }
            if (t[i] >= 3600 && at60 == "") { at60 = heap[i]; rss60 = rss[i]; records60 = records[i] }
        }
        printf "soak: %.0f s of game time in %d s of wall time\n", total, wall
        printf "soak: mod live heap %s B at 10 min (%s records), %s B at 60 min (%s records), %d B at the end (%d records)\n", \
            at10 == "" ? "-" : at10, records10 == "" ? "-" : records10, at60 == "" ? "-" : at60, \
            records60 == "" ? "-" : records60, heap[end], records[end]
        printf "soak: about %.0f B per ped or vehicle record; the rest %.0f B early, %.0f B late (%+.1f %%)\n", \
            perRecord, early, late, (late - early) * 100 / early
        printf "soak: simulator resident %s kB at 10 min, %s kB at 60 min, %d kB at the end\n", \
            rss10 == "" ? "-" : rss10, rss60 == "" ? "-" : rss60, rss[end]
        printf "soak: at the end the mod tracks %d of the game'"'"'s %d peds and %d of its %d vehicles\n", \
            trackedPeds, peds, trackedVehicles, vehicles
        failed = 0
        if (late > early * 1.05) { print "soak: FAILED: the mod'"'"'s live heap grew"; failed = 1 }
        if (trackedPeds != peds || trackedVehicles != vehicles) { print "soak: FAILED: records and game differ"; failed = 1 }
        exit failed
    }' "$heap"
