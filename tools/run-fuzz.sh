#!/bin/sh
# Builds the libFuzzer targets (fuzz preset, clang) and runs each for a
# bounded time, FUZZ_SECONDS each (60 by default), starting from its seed
# corpus copied to a scratch folder so that the repository is not touched.
# Fails on any finding; the input that caused it is kept and named.
set -eu
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-4}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/zendrivo-fuzz.XXXXXX")"
status=0
for target in key_decoder screen; do
  work="$scratch/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp fuzz/corpus/"$target"/* "$work/corpus/"
  echo "== fuzzing $target for $seconds s"
  if build/fuzz/fuzz/"$target"_fuzz -max_total_time="$seconds" -timeout=10 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
      >"$work/log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")"
    echo "$target: $runs executions, no finding"
  else
    status=1
    grep -v '^#[0-9]' "$work/log" | tail -n 60
    echo "$target: FINDING; input kept in $work/artifacts:" >&2
    ls "$work/artifacts" >&2
  fi
done
[ "$status" -eq 0 ] && rm -rf "$scratch"
exit "$status"
