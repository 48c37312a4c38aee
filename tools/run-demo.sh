#!/usr/bin/env bash
# Sets the machine up if needed, builds the mod and the simulator, and plays the bundled demo.
# Extra arguments go to corvane-sim (for example a scenario file, or --quiet).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target corvane-sim CorvaneTrell_64
exec build/default/bin/corvane-sim "$@"
