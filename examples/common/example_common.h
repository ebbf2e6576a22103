#ifndef EXAMPLES__EXAMPLE_COMMON_H_
#define EXAMPLES__EXAMPLE_COMMON_H_

/* What every example does the same way: read its command line and keep its
 * session with the agent that it names through the session keeper, which
 * also ends it cleanly on Ctrl-C.
 *
 *   <example> [-a ADDRESS] [-p PORT] [-n COUNT] [arguments...]
 *   <example> -h | --help
 *
 * The agent's address (an IPv4 address or a host name) and UDP port (1 to
 * 65535) come from -a and -p, else from the environment (ZAL_AGENT_ADDRESS,
 * ZAL_AGENT_PORT), else the middleware's default, 127.0.0.1 port 8888. -n
 * ends the example after COUNT messages, requests or replies (0, the default,
 * runs until Ctrl-C). Every message names the example and the cause. */

#include <stdbool.h>
#include <stdint.h>

#include <stddef.h>

#include "nex/node.h"
#include "nex/types.h"
#include "nexa/support.h"
#include "nexa_keeper/keeper.h"
#include "tela/qos_profile.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct example_args_s
{
  const char * agent_address; /* null: the middleware's default */
  const char * agent_port;    /* null: the middleware's default */
  uint64_t count;             /* 0: no limit */
  int first_argument;         /* argv index of the first plain argument */
} example_args_t;

/* Reads the options; prints what is wrong and the usage and returns false
 * for a malformed command line or environment (a port outside 1 to 65535
 * among them). -h or --help prints the usage with every option on standard
 * output and ends the program with status 0. Also makes standard output
 * line-buffered, so each line shows as soon as it is printed, in a pipe as on
 * a terminal. */
bool example_parse_args(int argc, char ** argv, const char * usage, example_args_t * args);

/* Readies the session keeper (nexa_keeper/keeper.h) for the agent that
 * `args` names, with `argc` and `argv` for the client library, its notices
 * printed as "<example>: <text>" on standard error (no agent answering with a
 * hint how to start one), and Ctrl-C and SIGTERM ending the example. Prints
 * why and returns false when that fails. The example then runs its sessions:
 *
 *   while (nexa_keeper_begin(&keeper, &support)) {
 *     bool worked = <make the node and entities>;
 *     while (worked && nexa_keeper_running(&keeper, &support)) { <spin> }
 *     <finalise the entities>
 *     if (!nexa_keeper_end(&keeper, &support, worked)) { break; }
 *   }
 *   return nexa_keeper_failed(&keeper) ? 1 : 0; */
bool example_keeper_init(
  nexa_keeper_t * keeper, const example_args_t * args, int argc, char ** argv);

/* How long example_ask waits for an answer. */
#define EXAMPLE_ASK_TIMEOUT_MS 3000

/* One question to a service of another node, for example_ask. */
typedef struct example_question_s
{
  const char * node;    /* the asked node's fully qualified name */
  const char * suffix;  /* its service, e.g. "get_state" for NODE/get_state */
  const zalidl_service_type_support_t * type;
  const tela_qos_profile_t * qos;  /* null: the default QoS of services */
  const void * request;
  /* The answer goes here; its strings and sequences must already have their
   * room (a take never allocates). */
  void * response;
} example_question_t;

/* Makes a client of NODE/<suffix> on `node`, sends the request and spins
 * until the answer is taken, for up to EXAMPLE_ASK_TIMEOUT_MS, then removes
 * the client. True when the answer came; otherwise prints why (no answer, a
 * step that failed) and returns false, also at once when the keeper says to
 * stop (Ctrl-C, a lost agent). */
bool example_ask(nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node,
  const example_question_t * question);

/* The work of a tool: asks and prints; true when it got what it asked for. */
typedef bool (*example_work_t)(
  nexa_keeper_t * keeper, nexa_support_t * support, nex_node_t * node, void * context);

/* Runs `work` once, on a node named `node_name` in a session of the keeper;
 * once more in a new session when the agent was lost on the way. The exit
 * status: 0 when the work succeeded, else 1. */
int example_run_once(
  nexa_keeper_t * keeper, const char * node_name, example_work_t work, void * context);

/* Writes the fully qualified name of the node given as `given` ("/name", or
 * "name" in the root namespace) into `name`; prints why and returns false for
 * an empty or too long name. */
bool example_node_name(const char * given, char * name, size_t size);

/* Prints "<example>: <what> failed (code <code>)" on standard error when
 * `ret` is not OK, with the middleware's failure report when it has one (a
 * full pool, say), and returns whether it was OK. */
bool example_ok(nex_ret_t ret, const char * what);

#ifdef __cplusplus
}
#endif

#endif /* EXAMPLES__EXAMPLE_COMMON_H_ */
