#ifndef DAXWIRE_CLIENT__PING_H_
#define DAXWIRE_CLIENT__PING_H_

/* Whether an agent answers: a GET_INFO asking for its activity, sent with or
 * without an open session, and the reading of its INFO answer. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <marl/buffer.h>

#include "daxwire_client/link.h"
#include "daxwire_client/session.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Through the session's transport and with its header: true when an attempt
 * got an answer from an agent that serves this session (pong flag 1). */
bool dax_ping_agent_session(dax_session_t * session, int timeout_ms, uint8_t attempts);

/* Without a session: true when an attempt got an answer from an available
 * agent. Each attempt sends once and receives for up to `timeout_ms`. */
bool dax_ping_agent_attempts(dax_link_t * comm, int timeout_ms, uint8_t attempts);
/* One attempt of the above. */
bool dax_ping_agent(dax_link_t * comm, int timeout_ms);

/* Writes the ping's GET_INFO message for `session_id` (no client key); true
 * when header and payload fit. */
MARL_WARN_UNUSED bool serialize_get_info_message(marl_buffer_t * mb, uint8_t session_id);
/* One receive of up to `timeout_ms`; true when it brought an answer from an
 * available agent. */
bool listen_info_message(dax_link_t * comm, int timeout_ms);
/* The pong flag (DAX_NO_PONG, DAX_PONG_IN_SESSION or DAX_PONG_NO_SESSION) of
 * an INFO submessage at `mb`'s position, right after a message header. */
uint8_t dax_acknack_pong(marl_buffer_t * mb);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__PING_H_ */
