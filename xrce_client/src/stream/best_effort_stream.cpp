// Best-effort streams: one output buffer per message, and input that only
// drops what is not newer than the last message handled.

#include "daxwire_client/stream.h"

namespace
{
constexpr uint16_t kNoneYet = 0xFFFFu;  // so that the first number is 0
}  // namespace

extern "C" {

// The stream keeps the caller's pointer and copies nothing. Payload starts after header_offset
// bytes, but sending hands out the buffer from its start, so that room goes out with the message.
void dax_init_output_best_effort_stream(
  dax_output_best_effort_stream_t * stream, uint8_t * buffer, size_t size, uint8_t header_offset)
{
  stream->buffer = buffer;
  stream->size = size;
  stream->offset = header_offset;
  dax_reset_output_best_effort_stream(stream);
}

void dax_reset_output_best_effort_stream(dax_output_best_effort_stream_t * stream)
{
  stream->writer = stream->offset;
  stream->last_sent = kNoneYet;
}

bool dax_prepare_best_effort_buffer_to_write(
  dax_output_best_effort_stream_t * stream, size_t length, marl_buffer_t * mb)
{
  // Each submessage starts on a multiple of 4 from the buffer start: a writer at 13 gets 3 bytes
  // of padding, one at 12 gets none.
  const size_t padding = (4u - (stream->writer % 4u)) % 4u;
  const size_t start = stream->writer + padding;
  // Testing start first keeps size - start from wrapping below zero. A refusal leaves the writer
  // where it was.
  if (stream->buffer == nullptr || start > stream->size || length > stream->size - start) {
    return false;
  }
  marl_init_buffer_origin_offset(mb, stream->buffer, start + length, 0u, start);
  stream->writer = start + length;
  return true;
}

bool dax_prepare_best_effort_buffer_to_send(
  dax_output_best_effort_stream_t * stream, uint8_t ** buffer, size_t * length,
  uint16_t * seq_num)
{
  if (stream->writer <= stream->offset) {
    return false;
  }
  stream->last_sent = dax_seq_num_add(stream->last_sent, 1u);
  *seq_num = stream->last_sent;
  *buffer = stream->buffer;
  *length = stream->writer;
  // Only the position is rewound. The returned bytes stay valid until the next write into this
  // buffer, so send them first.
  stream->writer = stream->offset;
  return true;
}

void dax_init_input_best_effort_stream(dax_input_best_effort_stream_t * stream)
{
  dax_reset_input_best_effort_stream(stream);
}

void dax_reset_input_best_effort_stream(dax_input_best_effort_stream_t * stream)
{
  stream->last_handled = kNoneYet;
}

bool dax_receive_best_effort_message(dax_input_best_effort_stream_t * stream, uint16_t seq_num)
{
  // Gaps are accepted, repeats and late arrivals are not: after 5, number 8 passes, and then 6, 7
  // and a second 8 are dropped.
  if (dax_seq_num_cmp(stream->last_handled, seq_num) != -1) {
    return false;
  }
  stream->last_handled = seq_num;
  return true;
}

}  // extern "C"
