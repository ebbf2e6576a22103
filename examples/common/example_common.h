#ifndef EXAMPLES__EXAMPLE_COMMON_H_
#define EXAMPLES__EXAMPLE_COMMON_H_

/* What every example does the same way: read its command line, start the
 * client library pointed at the agent, stop cleanly on Ctrl-C and close the
 * client library again.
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

#include "nex/types.h"
#include "nexa/support.h"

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

/* Starts the convenience layer's support record (context, allocator and
 * steady clock), pointed at the agent that `args` names; `argc` and `argv` go
 * on to the client library. First makes sure that an agent answers there, so
 * that a wrong address or port is told within about a second and a half, by
 * its cause: an address that does not resolve, no agent answering, or an
 * agent that did not open a session. Prints that and returns false when the
 * start did not succeed; there is then nothing to stop. */
bool example_start(const example_args_t * args, int argc, char ** argv, nexa_support_t * support);

/* Closes the support record when it is running; prints every step that
 * failed and returns false when one did. Does nothing for a support record
 * whose start failed. */
bool example_stop(nexa_support_t * support);

/* The life of an example across the loss of its agent. The example makes its
 * node and entities once per session and works while the session runs:
 *
 *   example_session_t session;
 *   example_session_init(&session, &args, argc, argv);
 *   while (example_session_begin(&session, &support)) {
 *     bool worked = <make the node and entities>;
 *     while (worked && example_session_running(&session, &support)) { <spin> }
 *     <finalise the entities>
 *     if (!example_session_end(&session, &support, worked)) { break; }
 *   }
 *   return example_session_status(&session);
 *
 * While it runs, the session pings the agent about once a second through its
 * XRCE session. When two pings in a row go unanswered (the agent is gone, or
 * it was restarted and no longer knows the session) it says so, makes the
 * finalising steps go out without waiting for the agent's confirmations, and
 * the next begin waits until the agent answers again and starts anew. Ctrl-C
 * ends the work and the wait; with no agent the example then ends without
 * waiting out any time-out. */
typedef struct example_session_s
{
  const example_args_t * args;
  int argc;
  char ** argv;
  bool begun;          /* the first start was tried */
  bool agent_lost;     /* the agent stopped answering in the current session */
  bool failed;         /* a start or a step failed while the agent answered */
  unsigned missed_pings;
  int64_t next_ping_ms;
} example_session_t;

void example_session_init(
  example_session_t * session, const example_args_t * args, int argc, char ** argv);

/* Starts the support record for a session. The first time it is
 * example_start. After a lost agent it says that it waits, pings the agent
 * until it answers and starts anew. False when the example should end: the
 * first start failed, Ctrl-C came, or a new start failed while the agent
 * answered. */
bool example_session_begin(example_session_t * session, nexa_support_t * support);

/* True while the example should go on working: no Ctrl-C, and the agent
 * still answers. When it returns false because of Ctrl-C with the agent gone,
 * or because the agent was lost, finalising no longer waits for the agent. */
bool example_session_running(example_session_t * session, nexa_support_t * support);

/* Closes the support record of the session. `worked` false says that making,
 * running or finalising the entities failed: when the agent no longer answers
 * that counts as its loss, else the example ends with status 1. True when the
 * example should begin a new session (the agent was lost and no Ctrl-C came). */
bool example_session_end(example_session_t * session, nexa_support_t * support, bool worked);

/* The exit status: 1 when a start or a step failed while the agent answered,
 * else 0. */
int example_session_status(const example_session_t * session);

/* Ctrl-C (SIGINT) and SIGTERM set a flag that example_stop_requested reads. */
bool example_install_stop_handler(void);
bool example_stop_requested(void);

/* Prints "<example>: <what> failed (code <code>)" on standard error when
 * `ret` is not OK and returns whether it was OK. */
bool example_ok(nex_ret_t ret, const char * what);

#ifdef __cplusplus
}
#endif

#endif /* EXAMPLES__EXAMPLE_COMMON_H_ */
