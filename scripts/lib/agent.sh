# Starting the test agent from a script and waiting until it serves; sourced
# by the scripts that run programs against an agent of their own.
#
#   agent_start OUT_FILE COMMAND...   starts COMMAND (the agent with its
#                                     arguments) in the background with its
#                                     output in OUT_FILE; agent_pid is its id
#   port=$(agent_port OUT_FILE PID)   waits until the agent names the UDP port
#                                     it serves; fails when it ended first or
#                                     said nothing within 10 s
#   agent_stop PID [SIGNAL]           ends it (SIGINT by default) and waits

agent_pid=

agent_start() {
  local out=$1
  shift
  # The file is there before the agent starts, so that agent_port never reads
  # a file the background job has not made yet.
  : >"$out"
  "$@" >"$out" 2>&1 &
  agent_pid=$!
}

agent_port() {
  local out=$1 pid=$2 i port
  for ((i = 0; i < 100; ++i)); do
    port=$(sed -n 's/^daxwire_agent: udp [^ ]*:\([0-9][0-9]*\)$/\1/p' "$out")
    if [ -n "$port" ]; then
      echo "$port"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

agent_stop() {
  kill "-${2:-INT}" "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
