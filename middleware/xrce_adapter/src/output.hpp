// Writing one message into an output stream: reserving room (whole, or in
// fragments over the reliable slots), serialising in place, and sending.
#ifndef TELA_DAXWIRE__SRC__OUTPUT_HPP_
#define TELA_DAXWIRE__SRC__OUTPUT_HPP_

#include <cstddef>
#include <cstdint>

#include <marl/buffer.h>

#include "tela_daxwire/tela_daxwire.h"

namespace tela_daxwire_detail
{

// The flush callback of a fragmented publish: runs the session until the
// oldest message in flight on the publisher's stream is acknowledged (which
// frees its slot) or the publisher's session_timeout ends.
bool flush_session(dax_session_t * session, void * args);

// Writes zeros from the buffer's position up to `length` bytes after the
// start of the reserved data, so that bytes a serialisation left unwritten
// carry nothing stale from earlier messages in the stream's memory. `mb` must
// have been prepared by dax_prepare_output_stream (or its fragmented form).
void zero_slack(marl_buffer_t * mb, size_t length);

// Sends what was written: at once on a best-effort stream (true), or runs the
// session until the agent confirms delivery or `timeout` ms end (whether it
// confirmed).
bool send_output(tela_context_impl_t * context, dax_stream_id_t stream_id, int32_t timeout);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__OUTPUT_HPP_
