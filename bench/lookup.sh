#!/usr/bin/env bash
# The cost of a script line that may name a file: builds kelvane, then runs a script of LINES
# raw-data lines (each looked up as NAME.CFG and NAME before it is sent) and one of LINES
# commands, both to a .syx capture with no pauses, and prints the median of ROUNDS runs and
# the file-system calls each raw-data line makes (strace, where installed).
#   bench/lookup.sh [LINES] [ROUNDS]   (defaults 20000 and 5)
# It builds in its own folder (BUILD_DIR, build-bench unless set), without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
lines=${1:-20000}
rounds=${2:-5}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j6 --target kelvane >/dev/null
program=$(realpath "$build/kelvane")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for ((i = 0; i < lines; ++i)); do echo "F0 7E 7F 09 01 F7"; done >raw.cfg
for ((i = 0; i < lines; ++i)); do echo "R_TYPE=HALL1"; done >commands.cfg
echo "load average $(cut -d" " -f1-3 /proc/loadavg) at $(date -u +%H:%M) UTC"
median_ms() {
  local times=()
  for _ in $(seq "$rounds"); do
    local start=$(date +%s%N)
    KELVANE_OUTPUT=out.syx KELVANE_BYTE_PAUSE=0 "$program" /Q "$1" >/dev/null 2>&1
    times+=($(( ($(date +%s%N) - start) / 1000 )))
  done
  local sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  echo "$(( sorted[rounds / 2] / 1000 )).$(( sorted[rounds / 2] % 1000 / 100 ))"
}
raw=$(median_ms RAW)
commands=$(median_ms COMMANDS)
echo "$lines raw-data lines: $raw ms; $lines command lines: $commands ms (median of $rounds)"
if command -v strace >/dev/null; then
  for script in RAW COMMANDS; do
    calls=$(KELVANE_OUTPUT=out.syx KELVANE_BYTE_PAUSE=0 strace -f -c -e trace=%file,%stat \
              -o calls.txt "$program" /Q "$script" >/dev/null 2>&1; awk '/total/ {print $4}' calls.txt)
    echo "$script: $calls file-system calls, $(( calls / lines )).$(( calls * 10 / lines % 10 )) a line"
  done
fi
