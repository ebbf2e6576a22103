// Stream facts the session needs beyond the public stream functions.

#ifndef DAXWIRE_CLIENT__SRC__STREAM__STREAM_INTERNAL_HPP_
#define DAXWIRE_CLIENT__SRC__STREAM__STREAM_INTERNAL_HPP_

#include <cstddef>
#include <cstdint>

#include "daxwire_client/stream.h"

namespace daxwire_client_detail::stream
{

// Whether a message of `length` bytes fits one slot of the stream.
bool fits_slot(const dax_input_reliable_stream_t & stream, size_t length);

// The next stored message that can be handed on: its bytes as read from
// `fragment_offset` on (a plain message whole, a chain as its joined fragment
// payloads), and the number of its last slot.
struct NextMessage
{
  size_t length = 0u;
  uint16_t last = 0u;
};

// Lays `mb` over the next stored message and tells its length and last
// number, leaving the stream as it is; false when nothing can be handed on.
bool peek_next_message(
  const dax_input_reliable_stream_t & stream, marl_buffer_t & mb, size_t fragment_offset,
  NextMessage & next);
// The next stored message, whose last number `peek_next_message` gave, was
// handed on whole: its slots become empty, last_handled `last`, and a hold
// of it ends.
void take_next_message(dax_input_reliable_stream_t & stream, uint16_t last);
// The next stored message stays for a later hand-on from `resume_offset`
// bytes on; until then it is not acknowledged.
void hold_next_message(dax_input_reliable_stream_t & stream, uint32_t resume_offset);
// The message last handed on in place (number last_handled) goes back into
// its slot and is held as above; false, with nothing changed, when it does
// not fit a slot.
bool hold_handed_in_place(
  dax_input_reliable_stream_t & stream, const uint8_t * message, size_t length,
  uint32_t resume_offset);

// Passes over what can never be handed on: the rest of a dropped chain as it
// comes in order, and a chain whose fragments fill every slot without its
// last one. True when it dropped such a chain: up to `capacity` bytes of the
// chain's message (after the first FRAGMENT header) are copied to `head`,
// `head_length` of them, and the chain's later fragments will be passed
// over too. The dropped numbers count as handed on, so they are
// acknowledged.
bool drop_unjoinable_chain(
  dax_input_reliable_stream_t & stream, uint8_t * head, size_t capacity, size_t & head_length);

}  // namespace daxwire_client_detail::stream

#endif  // DAXWIRE_CLIENT__SRC__STREAM__STREAM_INTERNAL_HPP_
