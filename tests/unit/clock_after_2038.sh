#!/bin/sh
# The program on a clock set by the preloaded shim, its output a file and
# Esc on its input, in UTC:
#   clock_after_2038.sh SHIM EXPECTED COMMAND...
# EXPECTED is the date line the first frame shows, "Datum: dd.mm.yyyy",
# or "fail": the reading fails, and the program must end with status 1
# and its own message, having drawn no time.
# ZENDRIVO_CLOCK_AT (the shim's) is in the environment.
set -u
shim=$1
expected=$2
shift 2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
printf '\033' | LD_PRELOAD=$shim TZ=UTC "$@" >"$out" 2>"$err"
status=$?
if [ "$expected" = fail ]; then
  if [ "$status" -ne 1 ] || ! grep -q '^zendrivo: cannot read the system clock: ' "$err" ||
    grep -aq 'Datum' "$out"; then
    echo "a clock that cannot be read: status $status, told '$(cat "$err")'," \
      "drew: $(grep -ao 'Datum: [0-9.]*' "$out")" >&2
    exit 1
  fi
  exit 0
fi
if [ "$status" -ne 0 ] || ! grep -aq "$expected" "$out"; then
  echo "at ZENDRIVO_CLOCK_AT=$ZENDRIVO_CLOCK_AT: status $status, told '$(cat "$err")'," \
    "wanted '$expected', drew '$(grep -ao 'Datum: [0-9.]*' "$out")'" >&2
  exit 1
fi
