#ifndef TELA_DAXWIRE__TELA_DAXWIRE_H_
#define TELA_DAXWIRE__TELA_DAXWIRE_H_

/* tela_daxwire: the middleware implementation over the XRCE client. It maps
 * every context onto one XRCE session with one agent over UDP, every node onto
 * a participant, every publisher and subscription onto a topic, a publisher or
 * subscriber and a data writer or reader, every service onto a replier and
 * every client onto a requester. It never allocates while running: every
 * record comes from a fixed pool sized when the library is built
 * (tela_daxwire/config.h). The entry points are those of tela/tela.h. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tela/tela.h"
#include "tela_daxwire/memory.h"
#include "tela_daxwire/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The implementation's identifier text: the same text as
 * tela_get_implementation_identifier for the whole process. */
extern const char * const quenta_daxwire_identifier;

/* Opens the UDP transport (IPv4) of `context` when given, else `transport`,
 * to the agent named in `init_options` when given, else "127.0.0.1" port
 * "8888". TELA_RET_OK on success, TELA_RET_ERROR when the transport could not
 * be opened or both `context` and `transport` are null. */
tela_ret_t tela_daxce_transport_init(
  tela_context_impl_t * context, tela_init_options_impl_t * init_options,
  dax_udp_transport_t * transport);

/* Whether `text` is a UDP port that tela_pixo_options_set_udp_address takes:
 * 1 to 65535 in decimal digits (false for null), so that a program can check
 * a command line before it makes any options. */
bool tela_daxce_is_agent_port(const char * text);

/* A sample, request or reply larger than a sample buffer
 * (TELA_DAXCE_SAMPLE_BUFFER_SIZE bytes) is dropped when it arrives, but not
 * silently: its subscription, service or client becomes ready in a wait as if
 * it had come, and the take that meets it in its place takes nothing and
 * returns TELA_RET_ERROR (through the client library, NEX_RET_ERROR). This
 * writes the text of the last such report into `text` (cut to `capacity`
 * bytes, always terminated), naming the cause and the setting that raises the
 * limit, and forgets it. True when there was a report since the last call;
 * false, with `text` untouched, otherwise or for a null `text` or a capacity
 * of 0. */
bool tela_daxce_get_take_report(char * text, size_t capacity);

/* Why the last start or creation failed, for a failure a bare code cannot
 * tell: a pool without a free record (which one, how many records it has and
 * the build setting that raises it; a creation, tela_init or
 * tela_init_options_init then fails with TELA_RET_ERROR), no agent answering
 * at the address and port of the options or an agent refusing the session
 * (tela_init, which asked TELA_DAXCE_SESSION_CREATION_ATTEMPTS times, one
 * second each), a transport that could not be opened to that address, or a
 * long agent host name that did not resolve (tela_pixo_options_set_udp_address).
 * Writes the text of the last such failure into `text` (cut to `capacity`
 * bytes, always terminated) and forgets it. True when there was one since the
 * last call; false, with `text` untouched, otherwise or for a null `text` or a
 * capacity of 0. Nothing is printed by the middleware itself. */
bool tela_daxce_get_failure_report(char * text, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* TELA_DAXWIRE__TELA_DAXWIRE_H_ */
