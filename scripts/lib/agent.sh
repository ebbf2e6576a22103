# Starting the test agent from a script and waiting until it, or a program
# run against it, says it is ready; sourced by the scripts that run programs
# against an agent of their own.
#
#   agent_start OUT_FILE COMMAND...   starts COMMAND (the agent with its
#                                     arguments) in the background with its
#                                     output in OUT_FILE; agent_pid is its id
#   agent_start_for_restarts OUT_FILE COMMAND...
#                                     as agent_start, with "--port P" added
#                                     for a free P below the kernel's
#                                     ephemeral range, and waits until it
#                                     serves; agent_port then names P
#   port=$(agent_port OUT_FILE PID)   waits until the agent names the UDP port
#                                     it serves; fails when it ended first or
#                                     said nothing within 10 s
#   agent_stop PID [SIGNAL]           ends it (SIGINT by default) and waits
#   line=$(await_line FILE REGEX [PID [SECONDS [SKIP]]])
#                                     waits until a line of FILE, after its
#                                     first SKIP bytes (0), matches the basic
#                                     regular expression REGEX and prints the
#                                     first such line; fails when process PID
#                                     (none when empty) ended without one, or
#                                     none came within SECONDS (10)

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

await_line() {
  local out=$1 pattern=$2 pid=${3:-} seconds=${4:-10} skip=${5:-0} i alive line
  for ((i = 0; i <= seconds * 10; ++i)); do
    alive=1
    [ -z "$pid" ] || kill -0 "$pid" 2>/dev/null || alive=0
    # Read after the look at the process, so that a line written just before
    # it ended still counts. grep's status alone decides (tail may see its
    # reader leave early).
    if line=$(grep -m 1 -e "$pattern" < <(tail -c +"$((skip + 1))" "$out" 2>/dev/null)); then
      printf '%s\n' "$line"
      return 0
    fi
    [ "$alive" -eq 1 ] || return 1
    sleep 0.1
  done
  return 1
}

# An agent that is killed and started again on the same port needs a port
# that nothing else takes while it is away: another program's socket on port 0
# (another test's agent, say) may be given any port of the ephemeral range,
# and would then answer this agent's clients.
agent_start_for_restarts() {
  local out=$1 start=32768 end attempt
  shift
  read -r start end </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || start=32768
  if [ "$start" -gt 10100 ]; then
    for ((attempt = 0; attempt < 20; ++attempt)); do
      agent_start "$out" "$@" --port "$((10000 + (RANDOM * 32768 + RANDOM) % (start - 10000)))"
      agent_port "$out" "$agent_pid" >/dev/null && return 0
      agent_stop "$agent_pid"
    done
  fi
  agent_start "$out" "$@" --port 0
}

agent_port() {
  local line
  line=$(await_line "$1" '^daxwire_agent: udp [^ ]*:[0-9][0-9]*$' "$2") || return 1
  echo "${line##*:}"
}

agent_stop() {
  kill "-${2:-INT}" "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
