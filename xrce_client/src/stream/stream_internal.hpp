// Stream facts the session needs beyond the public stream functions.

#ifndef DAXWIRE_CLIENT__SRC__STREAM__STREAM_INTERNAL_HPP_
#define DAXWIRE_CLIENT__SRC__STREAM__STREAM_INTERNAL_HPP_

#include <cstddef>
#include <cstdint>

#include "daxwire_client/stream.h"

namespace daxwire_client_detail::stream
{

// Bytes of the next stored message of a reliable input stream as
// dax_next_input_reliable_buffer_available will hand it on with
// `fragment_offset`: a plain message whole, a chain as its joined fragment
// payloads. 0 when nothing can be handed on. Call it before the hand-out.
size_t next_message_length(const dax_input_reliable_stream_t & stream, size_t fragment_offset);

}  // namespace daxwire_client_detail::stream

#endif  // DAXWIRE_CLIENT__SRC__STREAM__STREAM_INTERNAL_HPP_
