#!/usr/bin/env bash
# Pacing of a device output: builds kelvane and the bench helper, then measures both the
# program and a plain usleep(10000) sender on a named pipe.
#   bench/pacing.sh [RUNS] [BYTES] [PAUSE]   (defaults: 5 runs of 200 bytes, 10 ms each)
# It builds in its own folder (BUILD_DIR, build-bench unless set), without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j --target kelvane pacing_bench >/dev/null
KELVANE_BYTE_PAUSE=${3:-10} "$build/bench/pacing_bench" "$build/kelvane" "${1:-5}" "${2:-200}"
