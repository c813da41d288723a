#!/usr/bin/env bash
# The cost of a script line that may name a file: builds kelvane, then runs a script of LINES
# raw-data lines (each looked up as NAME.CFG and NAME before it is sent) and one of LINES
# commands, both to a .syx capture with no pauses, and prints the median of ROUNDS runs, the
# file-system calls each raw-data line makes and how often the script's folder is read
# (strace, where installed). It does so twice: with the capture beside the script (whose
# replacement, while it is written, must not make the folder's listing too fresh to trust)
# and with the capture in another folder.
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
mkdir elsewhere counts  # strace writes its counts outside the script's folder
for ((i = 0; i < lines; ++i)); do echo "F0 7E 7F 09 01 F7"; done >raw.cfg
for ((i = 0; i < lines; ++i)); do echo "R_TYPE=HALL1"; done >commands.cfg
echo "load average $(cut -d" " -f1-3 /proc/loadavg) at $(date -u +%H:%M) UTC"
# Each run starts with the script's folder last changed 10 s before (not the scripts just
# written, nor the previous run's capture just renamed into place), as a run started by hand
# does: a listing read sooner after a change than a tick of the file system's clock (20 ms,
# or 2 s where it keeps whole seconds: run with TMPDIR on such a file system) is too fresh
# to trust, whatever the run does.
settle() { touch -m -d "@$(($(date +%s) - 10))" .; }
run() {
  settle
  KELVANE_OUTPUT=$output KELVANE_BYTE_PAUSE=0 "$@" >/dev/null 2>&1
}
median_ms() {
  local times=()
  for _ in $(seq "$rounds"); do
    settle
    local start=$(date +%s%N)
    KELVANE_OUTPUT=$output KELVANE_BYTE_PAUSE=0 "$program" /Q "$1" >/dev/null 2>&1
    times+=($(( ($(date +%s%N) - start) / 1000 )))
  done
  local sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  echo "$(( sorted[rounds / 2] / 1000 )).$(( sorted[rounds / 2] % 1000 / 100 ))"
}
for output in out.syx elsewhere/out.syx; do
  echo "capture $output:"
  raw=$(median_ms RAW)
  commands=$(median_ms COMMANDS)
  echo "  $lines raw-data lines: $raw ms; $lines command lines: $commands ms (median of $rounds)"
  if command -v strace >/dev/null; then
    for script in RAW COMMANDS; do
      run strace -f -c -e trace=%file,%stat -o counts/calls.txt "$program" /Q "$script"
      calls=$(awk '/total/ {print $4}' counts/calls.txt)
      echo "  $script: $calls file-system calls, $(( calls / lines )).$(( calls * 10 / lines % 10 )) a line"
    done
    run strace -f -e trace=openat -o counts/opens.txt "$program" /Q RAW
    echo "  RAW: the script's folder read $(grep -c '"\.".*O_DIRECTORY' counts/opens.txt) times"
  fi
done
