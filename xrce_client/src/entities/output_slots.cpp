#include "output_slots.hpp"

#include "daxwire_client/stream.h"

namespace daxwire_client_detail::entities
{

namespace
{

constexpr size_t kFragmentHeaderSize = DAX_SUBHEADER_SIZE;

}  // namespace

Slots::Slots(dax_output_reliable_stream_t * s)
: stream(s)
{
  if (s == nullptr || s->buffer == nullptr || s->history == 0u) {
    return;
  }
  const size_t size = s->size / s->history;
  // A slot must hold its used length, the header room and a FRAGMENT header
  // with at least one byte.
  if (size <= DAX_SLOT_LENGTH_SIZE + s->offset + kFragmentHeaderSize) {
    return;
  }
  slot_size = size;
  capacity = size - DAX_SLOT_LENGTH_SIZE;
  fragment_capacity = capacity - s->offset - kFragmentHeaderSize;
}

uint8_t * Slots::slot(uint16_t seq_num) const
{
  return stream->buffer + static_cast<size_t>(seq_num % stream->history) * slot_size;
}

uint32_t Slots::used(const uint8_t * slot)
{
  uint32_t length = 0u;
  std::memcpy(&length, slot, sizeof length);
  return length;
}

void Slots::set_used(uint8_t * slot, size_t length)
{
  const uint32_t value = static_cast<uint32_t>(length);
  std::memcpy(slot, &value, sizeof value);
}

uint8_t * Slots::header_room_end(uint16_t seq_num) const
{
  return slot(seq_num) + DAX_SLOT_LENGTH_SIZE + stream->offset;
}

bool Slots::is_empty(uint16_t seq_num) const
{
  return used(slot(seq_num)) <= stream->offset;
}

bool Slots::can_take(uint16_t seq_num) const
{
  const uint16_t window_end = dax_seq_num_add(stream->last_acknowledged, stream->history);
  return is_empty(seq_num) && dax_seq_num_cmp(seq_num, window_end) <= 0;
}

void Slots::put_fragment(uint16_t seq_num, uint8_t flags, size_t length) const
{
  put_submessage_header(header_room_end(seq_num), DAX_SUBMSG_ID_FRAGMENT, flags, length);
  set_used(slot(seq_num), stream->offset + kFragmentHeaderSize + length);
}

dax_output_reliable_stream_t * reliable_output(dax_session_t * session, dax_stream_id_t stream_id)
{
  if (stream_id.type != DAX_STREAM_KIND_RELIABLE || stream_id.direction != DAX_STREAM_DIR_OUT) {
    return nullptr;
  }
  return dax_get_output_reliable_stream(&session->streams, stream_id.index);
}

bool settle_owed_chain_end(dax_session_t * session, dax_stream_id_t stream_id)
{
  if (session->fragmented_remaining != kChainEndOwed ||
    session->fragmented_stream_id.raw != stream_id.raw ||
    stream_id.type != DAX_STREAM_KIND_RELIABLE)
  {
    return true;
  }
  const Slots slots(reliable_output(session, stream_id));
  if (!slots.usable()) {
    return true;
  }
  dax_output_reliable_stream_t & stream = *slots.stream;
  // A stream back in its initial state was reset with its session: the agent
  // dropped the chain along with the old session.
  constexpr uint16_t kNoneYet = 0xFFFFu;
  if (stream.last_sent == kNoneYet && stream.last_acknowledged == kNoneYet &&
    stream.last_written == 0u)
  {
    session->fragmented_remaining = 0u;
    return true;
  }
  if (!slots.can_take(stream.last_written)) {
    return false;
  }
  // An empty last fragment: the agent joins a WRITE_DATA shorter than its
  // length says and drops it, and the stream's sequence goes on cleanly.
  slots.put_fragment(stream.last_written, DAX_FLAG_LAST_FRAGMENT, 0u);
  stream.last_written = dax_seq_num_add(stream.last_written, 1u);
  session->fragmented_remaining = 0u;
  return true;
}

bool reserve_submessage(
  dax_session_t * session, dax_stream_id_t stream_id, size_t length, marl_buffer_t * mb,
  uint8_t submessage_id, uint8_t flags)
{
  if (length > kMaxSubmessagePayload || !settle_owed_chain_end(session, stream_id)) {
    return false;
  }
  return dax_prepare_stream_to_write_submessage(
    session, stream_id, static_cast<uint16_t>(length), mb, submessage_id, flags);
}

void restart_alignment_at_cursor(marl_buffer_t * mb)
{
  const marl_on_full_buffer_t callback = mb->on_full_buffer;
  void * const args = mb->args;
  const marl_endianness_t order = mb->endianness;
  if (callback == nullptr) {
    marl_init_buffer_origin_offset_endian(
      mb, mb->iterator, static_cast<size_t>(mb->final - mb->iterator), 0u, 0u, order);
    return;
  }
  // A block that runs on through a callback keeps its start, from which the
  // callback finds the next block; the origin moves back instead (stream
  // positions count modulo the size type, which alignment allows).
  const size_t consumed = static_cast<size_t>(mb->iterator - mb->init);
  marl_init_buffer_origin_offset_endian(
    mb, mb->init, static_cast<size_t>(mb->final - mb->init), 0u - consumed, consumed, order);
  marl_set_on_full_buffer_callback(mb, callback, args);
}

}  // namespace daxwire_client_detail::entities
