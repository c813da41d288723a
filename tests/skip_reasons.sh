#!/usr/bin/env bash
# Prints each skipped test of the last ctest run in BUILD_DIR with the reason it gave, from the
# run's full log (ctest itself prints only "Skipped"): `skip_reasons.sh BUILD_DIR`. A reason is
# a GoogleTest skip's message, or a line "SKIP: reason" or "SKIPPED: reason" of a script test.
log=${1:?usage: skip_reasons.sh BUILD_DIR}/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  / Testing: / { name = $3; reason = ""; keep = 0; next }
  /: Skipped$/ { keep = 1; next }
  keep && /^\[  SKIPPED \]/ { keep = 0; next }
  keep { reason = reason (reason == "" ? "" : " ") $0; next }
  /^SKIP(PED)?: / { sub(/^SKIP(PED)?: /, ""); reason = $0 }
  /^<end of output>$/ && reason != "" { printf "    skipped: %s: %s\n", name, reason; reason = "" }
' "$log"
