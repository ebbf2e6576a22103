#!/usr/bin/env bash
# scripts/demo.sh over the programs of a build, as a user runs it.
#   demo_test.sh BUILD_DIR runs      the demonstration completes on a free port
#   demo_test.sh BUILD_DIR refuses   with its port taken by another agent, it
#                                    says why and starts no example
#   demo_test.sh BUILD_DIR readme    every program the README runs from
#                                    build/demo is one that demo.sh builds
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mode=$2
out=$(mktemp)
holder=
cleanup() {
  [ -n "$holder" ] && { kill -INT "$holder" 2>/dev/null || true; wait "$holder" 2>/dev/null || true; }
  rm -f "$out" "$out.holder"
}
trap cleanup EXIT

case $mode in
  runs)
    ZAL_DEMO_BUILD=$build ZAL_DEMO_PORT=0 "$source_dir/scripts/demo.sh" >"$out" 2>&1 ||
      { cat "$out"; echo "the demonstration failed" >&2; exit 1; }
    cat "$out"
    grep -q '^\[listener\] I heard: \[Hello World: 5\]$' "$out"
    grep -q '^\[client\]   Result of add_two_ints: 2 + 3 = 5$' "$out"
    grep -q '^\[client\]   Result (succeeded): 0 1 1 2 3 5 8 13 21 34 55$' "$out"
    grep -q '^\[client\]   Result (canceled): 0 1 1 2 3 5 8$' "$out"
    grep -q '^\[server\]   Parameter gain changed: 1.5 -> 2.5$' "$out"
    grep -q '^\[tool\]     gain = 2.5 (double)$' "$out"
    grep -q '^\[tool\]     /lifecycle_talker: activate (3) done, now active (3)$' "$out"
    grep -q '^\[node\]     lifecycle_node: lifecycle_talker is finalized$' "$out"
    ;;
  readme)
    # Every program the README runs from build/demo is one that demo.sh
    # builds, and this build has it.
    names=$(grep -o 'build/demo/[A-Za-z0-9_/]*' "$source_dir/README.md" | sort -u)
    [ -n "$names" ] || { echo "the README names no program of build/demo" >&2; exit 1; }
    targets=$(sed -n '/^programs=(/,/)/p' "$source_dir/scripts/demo.sh")
    for name in $names; do
      program=${name#build/demo/}
      [ -x "$build/$program" ] || { echo "the README runs $name, which the build lacks" >&2; exit 1; }
      grep -q -w "$(basename "$program")" <<<"$targets" ||
        { echo "the README runs $name, which demo.sh does not build" >&2; exit 1; }
    done
    ;;
  refuses)
    source "$source_dir/scripts/lib/agent.sh"
    agent_start "$out.holder" "$build/tools/daxwire_agent/daxwire_agent" udp --port 0
    holder=$agent_pid
    port=$(agent_port "$out.holder" "$holder") ||
      { echo "the agent holding a port did not start" >&2; exit 1; }
    status=0
    ZAL_DEMO_BUILD=$build ZAL_DEMO_PORT=$port "$source_dir/scripts/demo.sh" >"$out" 2>&1 || status=$?
    cat "$out"
    [ "$status" -eq 1 ] || { echo "expected status 1, got $status" >&2; exit 1; }
    grep -q "cannot bind 127.0.0.1:$port: Address already in use" "$out"
    grep -q 'The agent did not start, so no example runs' "$out"
    ! grep -q -e '^\[listener\]' -e '^\[talker\]' -e '^\[server\]' -e '^\[client\]' "$out"
    ;;
  *)
    echo "usage: $0 BUILD_DIR runs|refuses|readme" >&2
    exit 2
    ;;
esac
