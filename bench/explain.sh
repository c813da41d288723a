#!/usr/bin/env bash
# Start-up of --explain: builds kelvane and the bench helper, then measures the reverse index
# in the process (explain_bench) and whole runs of `kelvane --explain` of a one-message file.
#   bench/explain.sh [ROUNDS]   (default 20)
# It builds in its own folder (BUILD_DIR, build-bench unless set), without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
rounds=${1:-20}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target kelvane explain_bench >/dev/null
echo "load average $(cut -d" " -f1-3 /proc/loadavg) at $(date -u +%H:%M) UTC"
"$build/bench/explain_bench" "$rounds"
file=$(mktemp --suffix=.syx)
trap 'rm -f "$file"' EXIT
printf '\xF0\x43\x10\x4C\x08\x00\x0B\x40\xF7' >"$file"
times=()
for _ in $(seq "$rounds"); do
  start=$(date +%s%N)
  "$build/kelvane" --explain="$file" >/dev/null 2>&1
  times+=($(( ($(date +%s%N) - start) / 1000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "kelvane --explain of one message, $rounds runs: median $(( sorted[rounds / 2] / 1000 )).$(( sorted[rounds / 2] % 1000 / 100 )) ms, slowest $(( sorted[rounds - 1] / 1000 )).$(( sorted[rounds - 1] % 1000 / 100 )) ms"
