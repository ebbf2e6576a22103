#!/usr/bin/env bash
# Static RAM of the talker and the listener, each built in the smallest
# configuration of the middleware that serves it (pools, stream history and
# sample buffers are CMake settings), for the host and, with g++-multilib, for
# a 32-bit build. Prints the bytes of every pool's records and
# the total (.data + .bss of the program; the C and C++ runtimes are linked
# dynamically and not counted).
#   scripts/footprint.sh        ZAL_FOOTPRINT_BUILD=DIR puts the builds there
#                               (default build/footprint)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
root=${ZAL_FOOTPRINT_BUILD:-build/footprint}
jobs=${ZAL_JOBS:-$(nproc 2>/dev/null || echo 4)}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# Both at MTU 512 and history 4. The talker publishes on one topic from one
# node, with a timer (a wait set and a guard condition); it receives nothing
# but the agent's statuses, so it has no sample buffer and one slot of
# reliable input. The listener subscribes to one topic and keeps
# one sample of at most 260 bytes: a String of up to 255 characters, the room
# it takes its text into (a larger one is reported, not kept).
common=(-DTELA_DAXCE_MTU=512 -DTELA_DAXCE_MAX_HISTORY=4 -DTELA_DAXCE_MAX_NODES=1
  -DTELA_DAXCE_MAX_SERVICES=0 -DTELA_DAXCE_MAX_CLIENTS=0 -DTELA_DAXCE_MAX_TOPICS=1
  -DTELA_DAXCE_MAX_INIT_OPTIONS=2 -DTELA_DAXCE_MAX_WAIT_SETS=1)
talker=(-DTELA_DAXCE_INPUT_HISTORY=1 -DTELA_DAXCE_MAX_PUBLISHERS=1 -DTELA_DAXCE_MAX_SUBSCRIPTIONS=0
  -DTELA_DAXCE_MAX_GUARD_CONDITIONS=1 -DTELA_DAXCE_MAX_SAMPLE_BUFFERS=0)
listener=(-DTELA_DAXCE_MAX_PUBLISHERS=0 -DTELA_DAXCE_MAX_SUBSCRIPTIONS=1
  -DTELA_DAXCE_MAX_GUARD_CONDITIONS=0 -DTELA_DAXCE_MAX_SAMPLE_BUFFERS=1
  -DTELA_DAXCE_SAMPLE_BUFFER_SIZE=260)

# The 32-bit build needs a compiler that can link -m32 programs: g++-multilib,
# installed when missing where apt-get may (as scripts/run_tests.sh does).
if ! links_m32 && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "Installing g++-multilib for the 32-bit build" >&2
  install_packages g++-multilib >/dev/null
fi
targets=(host)
if links_m32; then
  targets+=(32-bit)
else
  echo "(no 32-bit build: g++-multilib is not installed)" >&2
fi

build() {  # build <example> <target> <settings...>
  local example=$1 target=$2
  shift 2
  local dir=$root/$example-$target
  local flags=()
  [ "$target" = 32-bit ] && flags=(-DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32)
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=MinSizeRel -DZAL_BUILD_TESTS=OFF \
    -DZAL_BUILD_BENCHMARKS=OFF "${flags[@]}" "${common[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$example" >/dev/null
  echo "$dir/examples/$example"
}

# Bytes of one symbol of static storage (0 when the program has none).
symbol() {
  local hex
  hex=$(nm -S "$1" | awk -v name="$2" '$4 == name && $3 ~ /^[bBdD]$/ {print $2; exit}')
  echo $(( ${hex:+0x$hex} + 0 ))
}

section() {
  size -A "$1" | awk -v name="$2" '$1 == name {print $2; found = 1} END {if (!found) print 0}'
}

rows=(
  "custom_sessions|session: 2 reliable streams, best-effort output, transport"
  "custom_static_buffers|sample buffers"
  "custom_nodes|nodes"
  "custom_publishers|publishers"
  "custom_subscriptions|subscriptions"
  "custom_topics|topics"
  "custom_init_options|init options"
  "custom_wait_set|wait sets"
  "custom_guard_condition|guard conditions"
)

declare -A programs
for example in talker listener; do
  for target in "${targets[@]}"; do
    if [ "$example" = talker ]; then
      programs[$example-$target]=$(build "$example" "$target" "${talker[@]}")
    else
      programs[$example-$target]=$(build "$example" "$target" "${listener[@]}")
    fi
  done
done

columns=()
for example in talker listener; do
  for target in "${targets[@]}"; do
    columns+=("$example-$target")
  done
done

printf '%-56s' "static RAM, bytes"
for c in "${columns[@]}"; do printf '%17s' "$c"; done
printf '\n'
for row in "${rows[@]}"; do
  name=${row%%|*}
  label=${row#*|}
  printf '%-56s' "$label"
  for c in "${columns[@]}"; do printf '%17s' "$(symbol "${programs[$c]}" "$name")"; done
  printf '\n'
done
printf '%-56s' "everything else (pool heads, runtime state, examples)"
for c in "${columns[@]}"; do
  p=${programs[$c]}
  total=$(( $(section "$p" .data) + $(section "$p" .bss) ))
  listed=0
  for row in "${rows[@]}"; do listed=$((listed + $(symbol "$p" "${row%%|*}"))); done
  printf '%17s' $((total - listed))
done
printf '\n'
printf '%-56s' "total (.data + .bss)"
for c in "${columns[@]}"; do
  p=${programs[$c]}
  printf '%17s' $(( $(section "$p" .data) + $(section "$p" .bss) ))
done
printf '\n'
