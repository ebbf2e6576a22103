#!/usr/bin/env bash
# Installs a built tree into a fresh prefix, builds the application in
# examples/installed_app against that prefix alone (it generates its own
# message type, which embeds std_msgs/Header, and an action), and runs it
# against the installed agent: the readings it publishes must come back
# unchanged. Then its talker and listener, which keep their sessions with the
# installed session keeper, run while the agent is killed and started again:
# the listener must hear the talker again, and with the agent killed once
# more both must end within 2 s of Ctrl-C.
#   scripts/check_install.sh BUILD_DIR [WORK_DIR] [-- CMAKE_ARGS...]
# WORK_DIR (default BUILD_DIR/installed_app_check) is emptied first. The
# arguments after -- go to the application's configure step (compilers, flags);
# a -DCMAKE_PREFIX_PATH among them is searched after the install prefix.
# ZAL_CHECK_STOP_WITHIN_MS replaces the 2 s: the test suite allows more for a
# sanitizer build (see cmake/ZalInstall.cmake).
set -euo pipefail
stop_within_ms=${ZAL_CHECK_STOP_WITHIN_MS:-2000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR [WORK_DIR] [-- CMAKE_ARGS...]}
shift
work=$build/installed_app_check
if [ $# -gt 0 ] && [ "$1" != -- ]; then
  work=$1
  shift
fi
[ $# -gt 0 ] && [ "$1" = -- ] && shift
# The application's configure step runs elsewhere: give it absolute paths.
mkdir -p "$work"
work=$(cd "$work" && pwd)
prefix=$work/prefix

rm -rf "$work"
mkdir -p "$work"
echo "== Installing $build into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "installing $build failed" >&2; exit 1; }

echo "== Building examples/installed_app against $prefix"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# The install prefix is searched first and nothing of the build tree at all,
# so nothing there can stand in for what the install lacks.
prefix_path=$prefix
configure_args=()
for arg in "$@"; do
  case $arg in
    -DCMAKE_PREFIX_PATH=?*) prefix_path="$prefix;${arg#-DCMAKE_PREFIX_PATH=}" ;;
    -DCMAKE_PREFIX_PATH=) ;;
    *) configure_args+=("$arg") ;;
  esac
done
cmake -S "$source_dir/examples/installed_app" -B "$work/app" "${generator[@]}" \
  -DCMAKE_PREFIX_PATH="$prefix_path" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  "${configure_args[@]}" >"$work/configure.log" ||
  { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/app"

echo "== Running it against the installed agent"
source "$source_dir/scripts/lib/agent.sh"
agent_out=$work/agent.out
agent_start_for_restarts "$agent_out" "$prefix/bin/daxwire_agent" udp --address 127.0.0.1
agent=$agent_pid
trap 'agent_stop "$agent"' EXIT
port=$(agent_port "$agent_out" "$agent") ||
  { cat "$agent_out" >&2; echo "the installed agent did not start" >&2; exit 1; }
"$work/app/reading_loopback" -a 127.0.0.1 -p "$port" -n 3

echo "== Its talker and listener across a restart of the agent"
programs=()
stop_programs() {
  local pid
  for pid in "${programs[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap 'stop_programs; agent_stop "$agent"' EXIT
listener_out=$work/listener.out
talker_out=$work/talker.out
"$work/app/reading_listener" -a 127.0.0.1 -p "$port" >"$listener_out" 2>&1 &
programs+=($!)
"$work/app/reading_talker" -a 127.0.0.1 -p "$port" >"$talker_out" 2>&1 &
programs+=($!)

# Waits up to 20 s until file $1 holds a line matching $2 after its first
# $3 bytes; prints the file and fails otherwise.
await() {
  await_line "$1" "$2" "" 20 "$3" >/dev/null && return 0
  echo "no '$2' in $1:" >&2
  cat "$1" >&2
  return 1
}
await "$listener_out" '^heard reading' 0
agent_stop "$agent" KILL
await "$listener_out" 'stopped answering' 0
await "$talker_out" 'stopped answering' 0
heard_before=$(wc -c <"$listener_out")
agent_start "$agent_out" "$prefix/bin/daxwire_agent" udp --address 127.0.0.1 --port "$port"
agent=$agent_pid
agent_port "$agent_out" "$agent" >/dev/null ||
  { cat "$agent_out" >&2; echo "the agent did not start again on port $port" >&2; exit 1; }
await "$talker_out" 'answers again; started a new session' 0
await "$listener_out" '^heard reading' "$heard_before"
echo "the listener hears the talker again after the agent restarted"

agent_stop "$agent" KILL
interrupted=$(date +%s%N)
kill -INT "${programs[@]}"
for pid in "${programs[@]}"; do
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] ||
    { cat "$listener_out" "$talker_out" >&2; echo "a program ended with status $status" >&2; exit 1; }
done
programs=()
elapsed_ms=$((($(date +%s%N) - interrupted) / 1000000))
echo "with the agent gone, both ended $elapsed_ms ms after Ctrl-C"
[ "$elapsed_ms" -lt "$stop_within_ms" ] ||
  { echo "that is more than $stop_within_ms ms" >&2; exit 1; }
echo "== The installed package works"
