#!/usr/bin/env bash
# Pacing of a device output: builds kelvane and the bench helper, then measures both the
# program and a plain usleep(10000) sender on a named pipe.
#   bench/pacing.sh [ROUNDS] [BYTES] [PAUSE] [quiet|loaded|both]
#   (defaults: 3 rounds of 200 bytes, 10 ms each, quiet then loaded)
# It prints the machine it ran on first.
# It builds in its own folder (BUILD_DIR, build-bench unless set), without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target kelvane pacing_bench >/dev/null
echo "load average $(cut -d" " -f1-3 /proc/loadavg) at $(date -u +%H:%M) UTC"
echo "$(nproc) processors, Linux $(uname -r), $(lscpu | sed -n 's/^Model name: *//p' | head -1)"
KELVANE_BYTE_PAUSE=${3:-10} "$build/bench/pacing_bench" "$build/kelvane" "${1:-3}" "${2:-200}" "${4:-both}"
