#!/usr/bin/env bash
# Installs a built tree into a fresh prefix, builds the application in
# examples/installed_app against that prefix alone (it generates its own
# message type, which embeds std_msgs/Header), and runs it against the
# installed agent: the readings it publishes must come back unchanged.
#   scripts/check_install.sh BUILD_DIR [WORK_DIR] [-- CMAKE_ARGS...]
# WORK_DIR (default BUILD_DIR/installed_app_check) is emptied first. The
# arguments after -- go to the application's configure step (compilers, flags);
# a -DCMAKE_PREFIX_PATH among them is searched after the install prefix.
set -euo pipefail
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
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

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
agent_start "$agent_out" "$prefix/bin/daxwire_agent" udp --address 127.0.0.1 --port 0
agent=$agent_pid
trap 'agent_stop "$agent"' EXIT
port=$(agent_port "$agent_out" "$agent") ||
  { cat "$agent_out" >&2; echo "the installed agent did not start" >&2; exit 1; }
"$work/app/reading_loopback" -a 127.0.0.1 -p "$port" -n 3
echo "== The installed package works"
