// A WRITE_DATA larger than the free slots of a reliable stream: FRAGMENT
// submessages written slot by slot while the caller serializes, with the
// caller's flush asked to get slots acknowledged when none is free.
//
// The fragment being filled always carries the last-fragment flag until the
// next one is started, so that whatever the caller does, the slots written so
// far never form an open chain; a chain the agent has partly received and
// that cannot be completed is ended with an empty last fragment.

#include <marl/marl.h>

#include "daxwire_client/write_access.h"
#include "daxwire_client/xrce_serialization.h"
#include "output_slots.hpp"

namespace
{

using daxwire_client_detail::entities::kChainEndOwed;
using daxwire_client_detail::entities::kWriteDataHeadSize;
using daxwire_client_detail::entities::Slots;

constexpr size_t kLargestWriteDataLength = 0xFFFFu;

// Marks the fragment in slot `seq_num` as one that more fragments follow.
void clear_last_flag(const Slots & slots, uint16_t seq_num)
{
  slots.header_room_end(seq_num)[1] &= static_cast<uint8_t>(~DAX_FLAG_LAST_FRAGMENT);
}

bool is_fragment(const Slots & slots, uint16_t seq_num, bool last_allowed)
{
  if (slots.is_empty(seq_num)) {
    return false;
  }
  const uint8_t * header = slots.header_room_end(seq_num);
  return header[0] == DAX_SUBMSG_ID_FRAGMENT &&
         (last_allowed || (header[1] & DAX_FLAG_LAST_FRAGMENT) == 0u);
}

// Until a slot is sent, its header room is free: every fragment of a chain
// keeps there the sequence number of the chain's first fragment, so that an
// abandoned chain can tell whether its start has already gone out (sent slots
// may have been confirmed and reused since).
void mark_chain(const Slots & slots, uint16_t seq_num, uint16_t first)
{
  uint8_t * room = slots.slot(seq_num) + DAX_SLOT_LENGTH_SIZE;
  room[0] = static_cast<uint8_t>(first & 0xFFu);
  room[1] = static_cast<uint8_t>(first >> 8);
}

uint16_t chain_start(const Slots & slots, uint16_t seq_num)
{
  const uint8_t * room = slots.slot(seq_num) + DAX_SLOT_LENGTH_SIZE;
  return static_cast<uint16_t>(room[0] | (room[1] << 8));
}

// Gives up the chain that ends at the slot before last_written: the slots not
// sent yet are emptied, and a chain of which the agent already has a part is
// ended (now, or before anything else is written into the stream).
void abandon_chain(dax_session_t * session, const Slots & slots)
{
  dax_output_reliable_stream_t & stream = *slots.stream;
  const uint16_t newest = dax_seq_num_sub(stream.last_written, 1u);
  // The chain's fragments not sent yet, newest first: each names the same
  // first fragment.
  const uint16_t first = chain_start(slots, newest);
  uint16_t unsent = 0u;
  while (unsent < stream.history) {
    const uint16_t seq_num = dax_seq_num_sub(newest, unsent);
    if (dax_seq_num_cmp(seq_num, stream.last_sent) <= 0 ||
      !is_fragment(slots, seq_num, unsent == 0u) || chain_start(slots, seq_num) != first)
    {
      break;
    }
    ++unsent;
  }
  bool start_sent = true;
  if (unsent != 0u) {
    const uint16_t oldest = dax_seq_num_sub(newest, static_cast<uint16_t>(unsent - 1u));
    start_sent = oldest != first;
    for (uint16_t i = 0u; i < unsent; ++i) {
      Slots::set_used(slots.slot(dax_seq_num_add(oldest, i)), stream.offset);
    }
    stream.last_written = oldest;
  }
  if (!start_sent) {
    return;
  }
  // The agent holds the start of a chain: it gets its end as soon as a slot
  // allows (fragmented_stream_id already names this stream).
  session->fragmented_remaining = kChainEndOwed;
  (void)daxwire_client_detail::entities::settle_owed_chain_end(
    session, session->fragmented_stream_id);
}

// The slot for the first fragment: last_written when it is free, else the
// one after it.
bool pick_first_slot(const Slots & slots, uint16_t * seq_num)
{
  const uint16_t last_written = slots.stream->last_written;
  if (slots.can_take(last_written)) {
    *seq_num = last_written;
    return true;
  }
  const uint16_t next = dax_seq_num_add(last_written, 1u);
  if (slots.can_take(next)) {
    *seq_num = next;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

uint16_t dax_prepare_output_stream_fragmented(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id,
  marl_buffer_t * mb, size_t data_size, dax_flush_callback_t flush_callback, void * flush_args)
{
  // The content (data and head) counts down in fragmented_remaining, where
  // the largest size stands for an owed chain end: content that reached it
  // would be taken for one. With a 32-bit size_t a 32-bit length gets there.
  if (session == nullptr || mb == nullptr || data_size >= kChainEndOwed - kWriteDataHeadSize) {
    return 0u;
  }
  // Only a reliable stream keeps its slots until the agent has them all.
  const Slots slots(daxwire_client_detail::entities::reliable_output(session, stream_id));
  if (!slots.usable() || slots.fragment_capacity < kWriteDataHeadSize ||
    !daxwire_client_detail::entities::settle_owed_chain_end(session, stream_id))
  {
    return 0u;
  }
  uint16_t first = 0u;
  if (!pick_first_slot(slots, &first)) {
    if (flush_callback == nullptr || !flush_callback(session, flush_args) ||
      !pick_first_slot(slots, &first))
    {
      return 0u;
    }
  }
  dax_output_reliable_stream_t & stream = *slots.stream;
  const size_t content = data_size + kWriteDataHeadSize;
  const size_t first_length = content <= slots.fragment_capacity ? content : slots.fragment_capacity;
  slots.put_fragment(first, DAX_FLAG_LAST_FRAGMENT, first_length);
  mark_chain(slots, first, first);
  stream.last_written = dax_seq_num_add(first, 1u);

  marl_init_buffer(mb, slots.header_room_end(first) + DAX_SUBHEADER_SIZE, first_length);
  const size_t write_data_length = data_size + DAX_SUBHEADER_SIZE;
  if (!dax_buffer_submessage_header(
      mb, DAX_SUBMSG_ID_WRITE_DATA,
      static_cast<uint16_t>(write_data_length > kLargestWriteDataLength ? 0u : write_data_length),
      0u))
  {
    // Expected: the header announces the whole WRITE_DATA while this fragment
    // holds only its first part, so less room remains than announced. The
    // header itself fits, as does the payload head below: a fragment holds at
    // least kWriteDataHeadSize bytes.
  }
  WRITE_DATA_Payload_Data payload{};
  const uint16_t request_id = dax_init_base_object_request(&session->info, entity_id, &payload.base);
  if (!dax_serialize_WRITE_DATA_Payload_Data(mb, &payload)) {
    // Cannot happen: see above.
  }
  // The data's CDR alignment counts from its own first byte.
  marl_init_buffer_origin_offset_endian(
    mb, mb->iterator, static_cast<size_t>(mb->final - mb->iterator), 0u, 0u, MARL_LITTLE_ENDIANNESS);
  marl_set_on_full_buffer_callback(mb, on_full_output_buffer_fragmented, session);

  session->on_flush = flush_callback;
  session->on_flush_args = flush_args;
  session->fragmented_stream_id = stream_id;
  session->fragmented_remaining = content;
  return request_id;
}

bool on_full_output_buffer_fragmented(marl_buffer_t * mb, void * args)
{
  auto * session = static_cast<dax_session_t *>(args);
  if (session == nullptr || session->fragmented_remaining == kChainEndOwed) {
    return true;
  }
  const Slots slots(
    daxwire_client_detail::entities::reliable_output(session, session->fragmented_stream_id));
  if (!slots.usable()) {
    return true;
  }
  dax_output_reliable_stream_t & stream = *slots.stream;
  const size_t fragment_capacity = slots.fragment_capacity;
  // The slot just filled held everything announced: the caller writes more
  // than it reserved.
  if (session->fragmented_remaining <= fragment_capacity) {
    abandon_chain(session, slots);
    return true;
  }
  const uint16_t filled = dax_seq_num_sub(stream.last_written, 1u);
  // Read before a flush sends the slot and its header takes the room.
  const uint16_t first = chain_start(slots, filled);
  clear_last_flag(slots, filled);
  if (!slots.can_take(stream.last_written)) {
    const bool flushed =
      session->on_flush != nullptr && session->on_flush(session, session->on_flush_args);
    if (!flushed || !slots.can_take(stream.last_written)) {
      abandon_chain(session, slots);
      return true;
    }
  }
  session->fragmented_remaining -= fragment_capacity;
  const size_t remaining = session->fragmented_remaining;
  const size_t length = remaining <= fragment_capacity ? remaining : fragment_capacity;
  const uint16_t seq_num = stream.last_written;
  slots.put_fragment(seq_num, DAX_FLAG_LAST_FRAGMENT, length);
  mark_chain(slots, seq_num, first);
  stream.last_written = dax_seq_num_add(seq_num, 1u);

  // Alignment runs on as in one contiguous sample.
  const size_t position = mb->offset;
  const marl_endianness_t order = mb->endianness;
  marl_init_buffer_origin_offset_endian(
    mb, slots.header_room_end(seq_num) + DAX_SUBHEADER_SIZE, length, position, 0u, order);
  marl_set_on_full_buffer_callback(mb, on_full_output_buffer_fragmented, session);
  return false;
}

}  // extern "C"
