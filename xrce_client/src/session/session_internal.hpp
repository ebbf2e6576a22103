// What the session's units share: sending through the transport, the message
// intake, the listen step and the session-level messages.

#ifndef DAXWIRE_CLIENT__SRC__SESSION__SESSION_INTERNAL_HPP_
#define DAXWIRE_CLIENT__SRC__SESSION__SESSION_INTERNAL_HPP_

#include <cstddef>
#include <cstdint>

#include "daxwire_client/session.h"

extern "C" {
// Reader of an incoming DATA payload (entity read access): hands samples,
// requests and replies to the session's callbacks. `mb` holds exactly the
// payload after the request record when it lies in one block; a payload that
// runs over a fragment chain keeps the chain's full-buffer callback and must
// be read no further than `length`. The session moves past the submessage
// itself afterwards, whatever the reader consumed.
void read_submessage_format(
  dax_session_t * session, marl_buffer_t * mb, uint16_t length, uint8_t format,
  dax_stream_id_t stream_id, dax_object_id_t object_id, uint16_t request_id);
}

namespace daxwire_client_detail::session
{

// Bytes of a FRAGMENT submessage header before each fragment's payload.
constexpr size_t kFragmentOffset = DAX_SUBHEADER_SIZE;

bool send(dax_session_t & session, const uint8_t * buffer, size_t length);
bool receive(dax_session_t & session, uint8_t ** buffer, size_t * length, int32_t timeout);

// Accepts or drops one received message by its header and stream and
// dispatches its submessages; reliable input is acknowledged.
void process_message(dax_session_t & session, uint8_t * data, size_t length);

// Hands on again the reliable input that a data callback kept, as far as the
// callbacks now take it; true when anything was handed on (and acknowledged).
bool resume_held_input(dax_session_t & session);

// Waits up to `timeout` ms (negative: unlimited) for one message, sending due
// HEARTBEATs meanwhile; true when a message came (and was taken in).
bool listen_message_reliably(dax_session_t & session, int32_t timeout);

void send_acknack(dax_session_t & session, uint8_t stream_id_raw);
void send_heartbeat(dax_session_t & session, const dax_output_reliable_stream_t & stream, uint8_t stream_id_raw);
void send_info_reply(dax_session_t & session, const BaseObjectRequest & request);
void send_timestamp(dax_session_t & session, int64_t now_ns);

// Classifies a stored reliable message by its first submessage header.
uint8_t fragmentation_info(const uint8_t * message);

}  // namespace daxwire_client_detail::session

#endif  // DAXWIRE_CLIENT__SRC__SESSION__SESSION_INTERNAL_HPP_
