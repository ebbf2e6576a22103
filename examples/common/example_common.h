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
