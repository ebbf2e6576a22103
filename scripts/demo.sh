#!/usr/bin/env bash
# The demonstration: builds the test agent, the examples and the tools,
# starts the agent on 127.0.0.1:8888, runs the listener and the talker for a
# few seconds, one call of the add_two_ints service, two goals of the
# fibonacci action (the second canceled half way), a parameter server whose
# parameters the parameter tool lists, reads and sets, and a lifecycle node
# that the lifecycle tool moves through its states, and shows what they
# exchanged. Stops everything it started, also on Ctrl-C or an error. When the
# agent cannot start (its port is taken, say) it says why and no example runs.
#   scripts/demo.sh        ZAL_DEMO_PORT=NNNN picks another agent port (0: any
#                          free one); ZAL_DEMO_BUILD=DIR runs the programs of
#                          that build as they are, without building
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/agent.sh
port=${ZAL_DEMO_PORT:-8888}
messages=5
# Every program the README names, built here.
programs=(daxwire_agent talker listener add_two_ints_server add_two_ints_client
  parameter_server parameter_tool lifecycle_node lifecycle_tool
  fibonacci_action_server fibonacci_action_client)

if [ -n "${ZAL_DEMO_BUILD:-}" ]; then
  build=$ZAL_DEMO_BUILD
else
  build=build/demo
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  echo "== Building the agent, the examples and the tools in $build"
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DZAL_BUILD_TESTS=OFF -DZAL_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j "${ZAL_JOBS:-$(nproc 2>/dev/null || echo 4)}" \
    --target "${programs[@]}" >/dev/null
fi

started=()
scratch=$(mktemp -d)
# Last started, first stopped: the examples end while the agent still
# answers their deletions, then the agent.
stop_all() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; --i)); do
    pid=${started[i]}
    kill -INT "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Runs a program in the foreground with its output prefixed by $1, all of
# it printed before the next step; the program's status.
in_front() {
  local prefix=$1
  shift
  "$@" 2>&1 | sed -u "s/^/$prefix/"
  return "${PIPESTATUS[0]}"
}

# Starts a program in the background with its output prefixed by $1, to be
# stopped with the others, and waits until it prints a line matching $2, which
# it prints once its entities are at the agent; its id in $last. The wait is
# long because the tests run this under the sanitizers on a loaded machine;
# a program that ends or stays silent instead ends the demonstration.
in_back() {
  local prefix=$1 ready=$2 out=$scratch/background.${#started[@]}.out
  shift 2
  : >"$out"
  "$@" > >(tee "$out" | sed -u "s/^/$prefix/") 2>&1 &
  last=$!
  started+=("$last")
  await_line "$out" "$ready" "$last" 60 >/dev/null ||
    { echo "== $(basename "$1") did not say '$ready'" >&2; exit 1; }
}

# Waits up to $2 tenths of a second for process $1 to end; false when it did not.
ended_within() {
  local i
  for ((i = 0; i < $2; ++i)); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

echo "== Starting the agent on 127.0.0.1:$port"
# In a session of its own, so that Ctrl-C reaches the examples but not the
# agent, which stays until they have left it.
setsid=()
command -v setsid >/dev/null && setsid=(setsid)
agent_start "$scratch/agent.out" "${setsid[@]}" "$build/tools/daxwire_agent/daxwire_agent" udp \
  --address 127.0.0.1 --port "$port"
started+=("$agent_pid")
# The agent names its address and port once it serves; anything else (it
# ended, or it says nothing) means there is no agent for the examples.
if ! port=$(agent_port "$scratch/agent.out" "$agent_pid"); then
  sed 's/^/[agent]    /' "$scratch/agent.out" >&2
  echo "== The agent did not start, so no example runs. ZAL_DEMO_PORT=NNNN picks another port." >&2
  exit 1
fi
sed 's/^/[agent]    /' "$scratch/agent.out"

export ZAL_AGENT_ADDRESS=127.0.0.1 ZAL_AGENT_PORT=$port

echo "== Listener and talker: $messages messages on /chatter"
# The listener's reader stands before the first message goes out: it says
# it listens once its reader is at the agent.
in_back '[listener] ' 'listening on /chatter' "$build/examples/listener" -n "$messages"
listener=$last
in_front '[talker]   ' "$build/examples/talker" -n "$messages"
# The last message may still be on its way; then the listener ends by itself.
ended_within "$listener" 30 || kill -INT "$listener"
listener_status=0
wait "$listener" || listener_status=$?

echo "== add_two_ints: one request and its reply"
in_back '[server]   ' 'serving /add_two_ints' "$build/examples/add_two_ints_server" -n 1
server=$last
client_status=0
in_front '[client]   ' "$build/examples/add_two_ints_client" 2 3 || client_status=$?
ended_within "$server" 30 || kill -INT "$server"
wait "$server" || true

echo "== fibonacci: a goal of order 10 with its feedback, then one canceled half way"
in_back '[server]   ' 'serving /fibonacci' "$build/examples/fibonacci_action_server" -n 2
server=$last
action_status=0
in_front '[client]   ' "$build/examples/fibonacci_action_client" 10 ||
  action_status=$?
in_front '[client]   ' "$build/examples/fibonacci_action_client" 10 cancel ||
  action_status=$?
ended_within "$server" 30 || kill -INT "$server"
wait "$server" || true

# Runs one tool command, its output prefixed and printed before the next
# one starts, and counts a failure.
tool_failures=0
tool() {
  local name=$1
  shift
  echo "[tool]     \$ $name $*"
  in_front '[tool]     ' "$build/examples/$name" "$@" || tool_failures=$((tool_failures + 1))
}

echo "== Parameters: the parameter tool lists, reads and sets those of parameter_server"
in_back '[server]   ' 'serving /parameter_server' "$build/examples/parameter_server"
server=$last
tool parameter_tool parameter_server list
tool parameter_tool parameter_server get count gain
tool parameter_tool parameter_server set gain 2.5
tool parameter_tool parameter_server get gain
kill -INT "$server"
wait "$server" || true

echo "== Lifecycle: the lifecycle tool moves lifecycle_talker through its states"
in_back '[node]     ' 'serving /lifecycle_talker/change_state' "$build/examples/lifecycle_node"
node=$last
tool lifecycle_tool lifecycle_talker get
tool lifecycle_tool lifecycle_talker set configure
tool lifecycle_tool lifecycle_talker set activate
sleep 1.2  # two messages go out while it is active
tool lifecycle_tool lifecycle_talker set deactivate
tool lifecycle_tool lifecycle_talker set shutdown
ended_within "$node" 30 || kill -INT "$node"
wait "$node" || true
sleep 0.2  # lets the prefixing pipes print their last lines

if [ "$listener_status" -ne 0 ] || [ "$client_status" -ne 0 ] || [ "$action_status" -ne 0 ] ||
  [ "$tool_failures" -ne 0 ]; then
  echo "== The demonstration did not complete (listener $listener_status," \
    "client $client_status, action client $action_status, tool commands failed $tool_failures)" >&2
  exit 1
fi
echo "== Done; stopping the agent"
