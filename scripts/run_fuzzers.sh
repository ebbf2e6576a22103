#!/usr/bin/env bash
# run_fuzzers.sh BUILD_DIR SECONDS: runs every fuzz target of BUILD_DIR in
# parallel for SECONDS each, starting from (and adding to) fuzz/corpus/NAME.
set -euo pipefail
dir=$1; seconds=$2
list=$dir/fuzzers.txt
[ -s "$list" ] || { echo "no fuzz targets"; exit 0; }
pids=(); names=()
while read -r name; do
  [ -n "$name" ] || continue
  corpus=fuzz/corpus/$name
  mkdir -p "$corpus"
  bin=$(find "$dir" -type f -name "$name" -perm -u+x | head -n1)
  [ -n "$bin" ] || { echo "fuzz $name: not built"; continue; }
  work=$(mktemp -d)
  ( cd "$work" && "$OLDPWD/$bin" -max_total_time="$seconds" -print_final_stats=0 \
      "$OLDPWD/$corpus" >"$work/log" 2>&1 || { tail -n 60 "$work/log"; exit 1; } ) &
  pids+=($!); names+=("$name")
done <"$list"
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then echo "fuzz ${names[$i]}: ok"; else echo "fuzz ${names[$i]}: FAILED"; failed=1; fi
done
exit $failed
