#!/usr/bin/env bash
# The browser view's server with many pages at once, in the release build: how many viewers it
# holds, how long the page's requests take meanwhile, whether a page that stops reading is
# dropped, and how large the first event of a page that connects is (see view_server_load.cpp).
#
#   bench/view_server.sh        50 viewers
#   bench/view_server.sh 64     another number of viewers
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release -j "${CORVANE_BUILD_JOBS:-4}" --target corvane-sim CorvaneTrell_64 view_server_load >/dev/null
build/release/bin/view_server_load build/release/bin/corvane-sim "${1:-50}"
