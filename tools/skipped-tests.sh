#!/bin/sh
# Tells, one line each, which tests of the last ctest run skipped and why,
# from the log ctest keeps (the first argument): a GoogleTest test that
# skips is counted as passed, and its reason shows only in its output,
# which ctest prints only when verbose. Says nothing when none skipped or
# no tests ran (no log, as in a build without tests).
set -eu
log=${1:-build/dev/Testing/Temporary/LastTest.log}
[ -f "$log" ] || exit 0
# GoogleTest writes "FILE:LINE: Skipped", the reason on the lines after,
# then "[  SKIPPED ] NAME (N ms)".
awk '
  /:[0-9]+: Skipped$/ { reason = ""; collecting = 1; next }
  collecting && /^\[  SKIPPED \] / {
    name = substr($0, 14)
    sub(/ \([0-9]+ ms\)$/, "", name)
    print "Skipped: " name ": " (reason == "" ? "no reason given" : reason)
    collecting = 0
    next
  }
  collecting && NF { reason = reason == "" ? $0 : reason "; " $0 }
' "$log"
