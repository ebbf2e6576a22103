#ifndef TELA_DAXWIRE__TELA_DAXWIRE_H_
#define TELA_DAXWIRE__TELA_DAXWIRE_H_

/* tela_daxwire: the middleware implementation over the XRCE client. It maps
 * every context onto one XRCE session with one agent over UDP, every node onto
 * a participant, every publisher and subscription onto a topic, a publisher or
 * subscriber and a data writer or reader, every service onto a replier and
 * every client onto a requester. It never allocates while running: every
 * record comes from a fixed pool sized when the library is built
 * (tela_daxwire/config.h). The entry points are those of tela/tela.h. */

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
 * "8888". 0 on success, 1 when the transport could not be opened. */
tela_ret_t tela_daxce_transport_init(
  tela_context_impl_t * context, tela_init_options_impl_t * init_options,
  dax_udp_transport_t * transport);

#ifdef __cplusplus
}
#endif

#endif /* TELA_DAXWIRE__TELA_DAXWIRE_H_ */
