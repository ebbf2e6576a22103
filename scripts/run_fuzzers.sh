#!/usr/bin/env bash
# run_fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target of BUILD_DIR in
# parallel for SECONDS each, starting from its saved corpus fuzz/corpus/NAME,
# which it only reads. What a target finds stays in the build folder: new
# inputs in BUILD_DIR/corpus/NAME, the input of a failure in
# BUILD_DIR/artifacts/. A failed target's log goes to standard error in full
# (without libFuzzer's progress lines); standard output gets one line, e.g.
# "9 targets, 1234567 runs, none failed". Status 1 when a target failed.
set -euo pipefail
dir=$1; seconds=$2
list=$dir/fuzzers.txt
[ -s "$list" ] || { echo "no fuzz targets"; exit 0; }
dir=$(cd "$dir" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
logs=$dir/fuzz_logs
mkdir -p "$logs" "$dir/artifacts"

pids=(); names=(); missing=()
while read -r name; do
  [ -n "$name" ] || continue
  bin=$(find "$dir" -type f -name "$name" -perm -u+x | head -n1)
  [ -n "$bin" ] || { missing+=("$name"); continue; }
  found=$dir/corpus/$name
  mkdir -p "$found"
  seeds=()
  [ -d "$source_dir/fuzz/corpus/$name" ] && seeds=("$source_dir/fuzz/corpus/$name")
  # libFuzzer adds new inputs to the first corpus folder only.
  ( cd "$logs" && "$bin" -max_total_time="$seconds" -print_final_stats=0 \
      -artifact_prefix="$dir/artifacts/$name-" "$found" "${seeds[@]}" \
      >"$logs/$name.log" 2>&1 ) &
  pids+=($!); names+=("$name")
done <"$list"

failed=(); runs=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    done_runs=$(sed -n 's/^Done \([0-9]*\) runs in .*$/\1/p' "$logs/$name.log" | tail -n1)
    runs=$((runs + ${done_runs:-0}))
  else
    failed+=("$name")
    echo "== fuzz target $name failed; its log ($logs/$name.log):" >&2
    grep -v -E '^#[0-9]+\s' "$logs/$name.log" >&2 || true
  fi
done
for name in "${missing[@]}"; do
  echo "== fuzz target $name was not built" >&2
done

text="${#names[@]} targets, $runs runs"
if [ ${#failed[@]} -eq 0 ] && [ ${#missing[@]} -eq 0 ]; then
  echo "$text, none failed"
  exit 0
fi
[ ${#failed[@]} -gt 0 ] && text+=", FAILED: ${failed[*]}"
[ ${#missing[@]} -gt 0 ] && text+=", not built: ${missing[*]}"
echo "$text"
exit 1
