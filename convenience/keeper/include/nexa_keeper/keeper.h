#ifndef NEXA_KEEPER__KEEPER_H_
#define NEXA_KEEPER__KEEPER_H_

/* The session keeper: starts an application's support record against one
 * agent, tells within about two seconds when that agent stops answering (or
 * comes back restarted, without the application's session), waits until it
 * answers again and starts anew; Ctrl-C ends the work and any wait, and with
 * no agent the application then ends without waiting out a time-out.
 *
 *   nexa_keeper_t keeper;
 *   nexa_keeper_options_t options = nexa_keeper_get_default_options();
 *   options.agent_address = "192.168.1.10";  // or a host name
 *   if (nexa_keeper_init(&keeper, &options) != NEX_RET_OK ||
 *     !nexa_keeper_stop_on_signals()) { return 2; }
 *   nexa_support_t support;
 *   while (nexa_keeper_begin(&keeper, &support)) {
 *     bool worked = <make the node and entities>;
 *     while (worked && nexa_keeper_running(&keeper, &support)) { <spin> }
 *     <finalise the entities>
 *     if (!nexa_keeper_end(&keeper, &support, worked)) { break; }
 *   }
 *   return nexa_keeper_failed(&keeper) ? 1 : 0;
 *
 * Everything the keeper has to say (no agent answers, the agent was lost,
 * it waits, the agent is back, why a start failed) goes to the notice
 * callback of its options; the keeper prints nothing itself.
 *
 * Threads: none started; one keeper per program, used from one thread. The
 * stop request is process-wide and may be set from a signal handler. */

#include <stdbool.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/time_arithmetic.h"
#include "nex/types.h"
#include "nexa/support.h"
#include "tela_daxwire/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a notice is about. */
typedef enum nexa_keeper_event_e
{
  /* The first start found no agent answering at the address, after about a
   * second and a half. */
  NEXA_KEEPER_NO_AGENT = 0,
  /* A start or a close failed: the address does not resolve, or the agent
   * answers but the session could not be opened (the text then carries the
   * middleware's failure report, a full pool say). */
  NEXA_KEEPER_FAILED,
  /* The agent stopped answering in a running session. */
  NEXA_KEEPER_AGENT_LOST,
  /* The keeper waits for the agent to answer again. */
  NEXA_KEEPER_WAITING,
  /* The agent answers again and a new session started. */
  NEXA_KEEPER_AGENT_BACK
} nexa_keeper_event_t;

/* One notice: its kind, a text of one line without the program's name, and
 * the options' notice context. */
typedef void (*nexa_keeper_notice_t)(nexa_keeper_event_t event, const char * text, void * context);

typedef struct nexa_keeper_options_s
{
  /* The agent's IPv4 address or host name; null: "127.0.0.1". Resolved at
   * every start, so a name that moves is followed. */
  const char * agent_address;
  /* The agent's UDP port, 1 to 65535; null: "8888". */
  const char * agent_port;
  /* Handed to the client library at every start (its own arguments, e.g.
   * remappings); 0 and null by default. */
  int argc;
  char const * const * argv;
  /* The allocator of the support record; null: the default allocator. The
   * keeper keeps a copy, which the support record points to. */
  const corva_allocator_t * allocator;
  /* Where notices go; null: nowhere. */
  nexa_keeper_notice_t notice;
  void * notice_context;
} nexa_keeper_options_t;

/* Owned by the application, which reads it only through the functions below.
 * The texts the options point to must outlive it. The address and port have
 * the room the middleware gives them in its options. */
typedef struct nexa_keeper_s
{
  nexa_keeper_options_t options;
  corva_allocator_t allocator;
  /* The agent's address as a start last resolved it; empty before. */
  char agent_address[TELA_DAXCE_AGENT_ADDRESS_SIZE];
  char agent_port[TELA_DAXCE_AGENT_PORT_SIZE];
  bool begun;             /* the first start was tried */
  bool agent_lost;        /* the agent stopped answering in the current session */
  bool failed;            /* a start or a step failed while the agent answered */
  unsigned missed_pings;
  corva_steady_time_t next_ping;
} nexa_keeper_t;

/* Options with every default: the agent at 127.0.0.1 port 8888, no
 * arguments, the default allocator, no notices. */
nexa_keeper_options_t nexa_keeper_get_default_options(void);

/* Whether `text` is a UDP port the keeper takes: 1 to 65535 in decimal
 * digits (for checking a command line before the keeper is made); the
 * middleware's own check, tela_daxce_is_agent_port. */
bool nexa_keeper_is_port(const char * text);

/* Readies the keeper; nothing is started yet. NEX_RET_OK;
 * NEX_RET_INVALID_ARGUMENT for a null argument, an empty agent address, a
 * port that is not 1 to 65535 in decimal digits, or an allocator that is not
 * valid. */
nex_ret_t nexa_keeper_init(nexa_keeper_t * keeper, const nexa_keeper_options_t * options);

/* Starts the support record for a session. The first time it first pings
 * the agent (three pings of half a second; a start with no agent would
 * otherwise try ten times a second before it failed) and then starts the
 * support record pointed at it. After a lost agent it notices that it waits,
 * pings until the agent answers and starts anew. False when the application
 * should end: the first start failed (nexa_keeper_failed then tells), a stop
 * was requested, or a new start failed while the agent answered. */
bool nexa_keeper_begin(nexa_keeper_t * keeper, nexa_support_t * support);

/* True while the application should go on working: no stop requested, and
 * the agent still answers. It pings the agent through the session about once
 * a second and counts it as lost after two pings in a row went unanswered.
 * When it returns false because the agent was lost, or because of a stop
 * with the agent gone, finalising entities no longer waits for the agent. */
bool nexa_keeper_running(nexa_keeper_t * keeper, nexa_support_t * support);

/* Closes the support record of the session. `worked` false says that making,
 * running or finalising the entities failed: when the agent no longer
 * answers that counts as its loss, else as a failure. True when the
 * application should begin a new session (the agent was lost and no stop was
 * requested). */
bool nexa_keeper_end(nexa_keeper_t * keeper, nexa_support_t * support, bool worked);

/* Whether a start or a step failed while the agent answered (or the first
 * start found no agent): the application should end with a failure status. */
bool nexa_keeper_failed(const nexa_keeper_t * keeper);

/* Whether the agent stopped answering in the current session. */
bool nexa_keeper_agent_lost(const nexa_keeper_t * keeper);

/* The address and port of the agent in use: the address as the options give
 * it (or "127.0.0.1") until a start resolved it, then its IPv4 address. */
const char * nexa_keeper_agent_address(const nexa_keeper_t * keeper);
const char * nexa_keeper_agent_port(const nexa_keeper_t * keeper);

/* Makes SIGINT (Ctrl-C) and SIGTERM request a stop; false when the handlers
 * could not be installed. */
bool nexa_keeper_stop_on_signals(void);
/* Requests a stop (safe in a signal handler), reads and clears the request. */
void nexa_keeper_request_stop(void);
bool nexa_keeper_stop_requested(void);
void nexa_keeper_clear_stop_request(void);

#ifdef __cplusplus
}
#endif

#endif /* NEXA_KEEPER__KEEPER_H_ */
