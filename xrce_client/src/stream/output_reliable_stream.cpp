// Reliable output: a ring of `history` slots, one message each, kept until the
// agent acknowledges it; submessages larger than a slot travel as FRAGMENT
// submessages over several slots.

#include <limits>

#include "daxwire_client/stream.h"

#include "slots.hpp"

namespace
{
using namespace daxwire_client_detail::slots;

// One before 0 in 16-bit arithmetic: with last_sent at this value the first candidate to send is
// 0, the number that a reset stream starts writing.
constexpr uint16_t kNoneYet = 0xFFFFu;

// Derived from the stream again on each call, so nothing has to be kept in step with it. Callers
// test slot for 0 before they touch the buffer.
struct Shape
{
  size_t slot = 0u;      // slot size, 0 when the stream cannot form slots
  size_t capacity = 0u;  // data bytes of a slot
};

Shape shape(const dax_output_reliable_stream_t & stream)
{
  Shape s;
  s.slot = slot_size(stream.buffer, stream.size, stream.history);
  // A slot must hold more than its length field, the header room and a FRAGMENT header. This keeps
  // the fragment capacity at 1 or more, and prepare_fragments divides by it.
  if (s.slot <= DAX_SLOT_LENGTH_SIZE + stream.offset + kFragmentHeaderSize) {
    return Shape{};
  }
  s.capacity = s.slot - DAX_SLOT_LENGTH_SIZE;
  return s;
}

uint8_t * slot_of(const dax_output_reliable_stream_t & stream, const Shape & s, uint16_t seq_num)
{
  return slot_at(stream.buffer, s.slot, stream.history, seq_num);
}

// An empty slot does not have length 0: reset and acknowledgement set it to the header room, and
// data counts only beyond that.
bool is_empty(const dax_output_reliable_stream_t & stream, const uint8_t * slot)
{
  return used_length(slot) <= stream.offset;
}

// The last number the window allows to be written.
uint16_t window_end(const dax_output_reliable_stream_t & stream)
{
  // With nothing acknowledged yet and a history of 4, this is 0xFFFF + 4 = 3, so 0 to 3 may be
  // written.
  return dax_seq_num_add(stream.last_acknowledged, stream.history);
}

size_t round_up_to_4(size_t value) {return (value + 3u) & ~static_cast<size_t>(3u);}

// Runs a CDR buffer from the fragment just filled into the next one of the
// chain. A serialiser that writes more than it reserved finds no further
// fragment after the last one and fails in its buffer instead of writing into
// slots it does not own.
bool on_full_output_buffer(marl_buffer_t * mb, void * args)
{
  auto * stream = static_cast<dax_output_reliable_stream_t *>(args);
  if (stream == nullptr) {
    return true;
  }
  const Shape s = shape(*stream);
  // The slot index below is computed from mb->init, so a buffer that does not start inside the
  // ring has to be turned away first.
  if (s.slot == 0u || mb->init < stream->buffer ||
    static_cast<size_t>(mb->init - stream->buffer) >= s.slot * stream->history)
  {
    return true;
  }
  const size_t index = static_cast<size_t>(mb->init - stream->buffer) / s.slot;
  uint8_t * current = stream->buffer + index * s.slot;
  // Every fragment's payload starts right after its FRAGMENT header.
  if (mb->init < slot_data(current) + kFragmentHeaderSize) {
    return true;
  }
  // Stepping back from init finds the header because both prepare_fragments and this callback
  // start a payload directly behind one. The last-fragment flag in it ends the chain.
  const uint8_t * header = mb->init - kFragmentHeaderSize;
  if (header[0] != DAX_SUBMSG_ID_FRAGMENT || (header[1] & DAX_FLAG_LAST_FRAGMENT) != 0u) {
    return true;
  }
  // Following the ring by index gives the slot of the next sequence number, also when the numbers
  // wrap, because history is a power of two.
  uint8_t * next = stream->buffer + ((index + 1u) % stream->history) * s.slot;
  const size_t used = used_length(next);
  uint8_t * next_header = slot_data(next) + stream->offset;
  if (used < stream->offset + kFragmentHeaderSize || used > s.capacity ||
    next_header[0] != DAX_SUBMSG_ID_FRAGMENT)
  {
    return true;
  }
  // Read before the buffer is set up again below. Carrying the position over lets CDR alignment go
  // on across the fragment border as if the payload were contiguous.
  const size_t position = mb->offset;
  const marl_endianness_t order = mb->endianness;
  marl_init_buffer_origin_offset_endian(
    mb, next_header + kFragmentHeaderSize, used - stream->offset - kFragmentHeaderSize, position,
    0u, order);
  marl_set_on_full_buffer_callback(mb, on_full_output_buffer, stream);
  return false;
}

// Lays out the whole chain, headers and lengths, before any payload exists; the serialiser then
// fills it through on_full_output_buffer. All checks come before the first write, so a refusal
// leaves slots and last_written untouched. The caller comes here only with a length that does not
// fit an empty slot.
bool prepare_fragments(
  dax_output_reliable_stream_t & stream, const Shape & s, size_t length, marl_buffer_t * mb)
{
  const size_t fragment_capacity = s.capacity - stream.offset - kFragmentHeaderSize;
  const size_t free_slots = get_available_free_slots(&stream);
  if (free_slots * fragment_capacity < length) {
    return false;
  }
  uint16_t first_seq = stream.last_written;
  size_t aligned = round_up_to_4(used_length(slot_of(stream, s, first_seq)));
  // The open slot has no room for a header and at least one payload byte, so the chain starts in
  // the next one. With a capacity of 60, 56 used bytes move on, while 52 still leave 4 for
  // payload.
  if (aligned + kFragmentHeaderSize >= s.capacity) {
    first_seq = dax_seq_num_add(first_seq, 1u);
    uint8_t * slot = slot_of(stream, s, first_seq);
    if (!is_empty(stream, slot)) {
      return false;
    }
    aligned = used_length(slot);
  }
  const size_t first = s.capacity - kFragmentHeaderSize - aligned;
  // Cannot wrap: length exceeds what an empty slot holds, and first is smaller than that. For
  // 64-byte slots, header room 8 and length 100 in an empty slot, capacity is 60 and first is 48;
  // the remaining 52 need 2 further fragments of 48 and 4 bytes.
  const size_t rest = length - first;
  const size_t further = (rest + fragment_capacity - 1u) / fragment_capacity;
  // An exact multiple means a full last fragment, not an empty one: a rest of 96 at 48 per slot
  // ends with 48.
  const size_t last_length = rest % fragment_capacity == 0u ? fragment_capacity : rest % fragment_capacity;
  const bool first_slot_empty = is_empty(stream, slot_of(stream, s, first_seq));
  // The free count includes the first slot when that is empty, and it must not be counted again
  // for the further ones.
  const size_t empty_besides_first = free_slots - (first_slot_empty ? 1u : 0u);
  if (further > empty_besides_first) {
    return false;
  }
  // Every slot of the chain must lie in the window and be free.
  const uint16_t last_seq = dax_seq_num_add(first_seq, static_cast<uint16_t>(further));
  // further is at most the number of free slots here, so the cast to 16 bits loses nothing.
  if (is_newer(last_seq, window_end(stream))) {
    return false;
  }
  for (size_t k = 1u; k <= further; ++k) {
    if (!is_empty(stream, slot_of(stream, s, dax_seq_num_add(first_seq, static_cast<uint16_t>(k))))) {
      return false;
    }
  }

  uint8_t * first_slot = slot_of(stream, s, first_seq);
  write_fragment_header(slot_data(first_slot) + aligned, 0u, first);
  // Marked full at once, so that no later submessage is appended behind a fragment that continues
  // in the next slot.
  set_used_length(first_slot, s.capacity);
  for (size_t k = 1u; k <= further; ++k) {
    uint8_t * slot = slot_of(stream, s, dax_seq_num_add(first_seq, static_cast<uint16_t>(k)));
    if (k < further) {
      write_fragment_header(slot_data(slot) + stream.offset, 0u, fragment_capacity);
      set_used_length(slot, s.capacity);
    } else {
      write_fragment_header(slot_data(slot) + stream.offset, DAX_FLAG_LAST_FRAGMENT, last_length);
      set_used_length(slot, stream.offset + kFragmentHeaderSize + last_length);
    }
  }
  // The last fragment's slot stays open: the next small submessage is appended behind it if it
  // fits.
  stream.last_written = last_seq;

  // The buffer covers the first fragment's payload only; the callback set next moves it through
  // the others.
  marl_init_buffer(mb, slot_data(first_slot) + aligned + kFragmentHeaderSize, first);
  marl_set_on_full_buffer_callback(mb, on_full_output_buffer, &stream);
  return true;
}
}  // namespace

extern "C" {

void dax_init_output_reliable_stream(
  dax_output_reliable_stream_t * stream, uint8_t * buffer, size_t size, uint16_t history,
  uint8_t header_offset)
{
  stream->buffer = buffer;
  stream->size = size;
  stream->history = history;
  stream->offset = header_offset;
  dax_reset_output_reliable_stream(stream);
}

void dax_reset_output_reliable_stream(dax_output_reliable_stream_t * stream)
{
  const Shape s = shape(*stream);
  if (s.slot != 0u) {
    // Slots are reached by index here, since every one is emptied whatever number it held.
    for (uint16_t i = 0u; i < stream->history; ++i) {
      set_used_length(stream->buffer + static_cast<size_t>(i) * s.slot, stream->offset);
    }
  }
  stream->last_written = 0u;
  stream->last_sent = kNoneYet;
  stream->last_acknowledged = kNoneYet;
  stream->next_heartbeat_time = DAX_NO_HEARTBEAT_DUE;
  stream->heartbeat_tries = 0u;
  stream->send_lost = false;
}

// Tries three places in turn: behind the data in the open slot, in the next slot, and over several
// slots as fragments. The length is reserved before the caller serialises, so a successful call
// must be followed by writing that many bytes.
bool dax_prepare_reliable_buffer_to_write(
  dax_output_reliable_stream_t * stream, size_t length, marl_buffer_t * mb)
{
  const Shape s = shape(*stream);
  if (s.slot == 0u) {
    return false;
  }
  const uint16_t last_written = stream->last_written;
  uint8_t * slot = slot_of(*stream, s, last_written);
  const size_t aligned = round_up_to_4(used_length(slot));

  // Rounding up can pass the capacity, for example 58 used bytes of 59 become 60, so the
  // subtraction is guarded.
  if (aligned <= s.capacity && length <= s.capacity - aligned) {
    // Sending moves last_written on even when the window is full. With history 4 and 0 to 3
    // unacknowledged, it is 4, whose slot still holds message 0; appending there would alter a
    // message that may be sent again.
    if (is_newer(last_written, window_end(*stream))) {
      return false;
    }
    set_used_length(slot, aligned + length);
    marl_init_buffer_origin_offset(mb, slot_data(slot), aligned + length, 0u, aligned);
    return true;
  }
  if (length <= s.capacity - stream->offset) {
    const uint16_t next_seq = dax_seq_num_add(last_written, 1u);
    uint8_t * next = slot_of(*stream, s, next_seq);
    if (is_newer(next_seq, window_end(*stream)) || !is_empty(*stream, next)) {
      return false;
    }
    set_used_length(next, stream->offset + length);
    marl_init_buffer_origin_offset(mb, slot_data(next), stream->offset + length, 0u, stream->offset);
    stream->last_written = next_seq;
    return true;
  }
  return prepare_fragments(*stream, s, length, mb);
}

bool dax_prepare_next_reliable_buffer_to_send(
  dax_output_reliable_stream_t * stream, uint8_t ** buffer, size_t * length, uint16_t * seq_num)
{
  const Shape s = shape(*stream);
  if (s.slot == 0u) {
    return false;
  }
  const uint16_t candidate = dax_seq_num_add(stream->last_sent, 1u);
  uint8_t * slot = slot_of(*stream, s, candidate);
  // The open slot may have no data yet, which also means nothing to send. The last test keeps at
  // most history messages in flight.
  if (is_newer(candidate, stream->last_written) || is_empty(*stream, slot) ||
    dax_seq_num_sub(stream->last_sent, stream->last_acknowledged) >= stream->history)
  {
    return false;
  }
  *seq_num = candidate;
  *buffer = slot_data(slot);
  *length = used_length(slot);
  // The slot keeps its data and length, so the message can be sent again until dax_process_acknack
  // empties it.
  stream->last_sent = candidate;
  if (candidate == stream->last_written) {
    // Later submessages start a fresh slot: this one is on its way.
    stream->last_written = dax_seq_num_add(stream->last_written, 1u);
  }
  return true;
}

bool dax_update_output_stream_heartbeat_timestamp(
  dax_output_reliable_stream_t * stream, int64_t current_timestamp)
{
  if (!is_newer(stream->last_sent, stream->last_acknowledged)) {
    stream->next_heartbeat_time = DAX_NO_HEARTBEAT_DUE;
    return false;
  }
  const int64_t next = current_timestamp + DAX_HEARTBEAT_PERIOD_MS;
  // The first call with messages in flight only sets a time. An accepted acknowledgement brings
  // the stream back to this state.
  if (stream->heartbeat_tries == 0u) {
    stream->heartbeat_tries = 1u;
    stream->next_heartbeat_time = next;
    return false;
  }
  if (stream->next_heartbeat_time > current_timestamp) {
    stream->next_heartbeat_time = next;
    return false;
  }
  // Stops at 255: wrapping to 0 would look like a stream whose heartbeat time was never set.
  if (stream->heartbeat_tries < std::numeric_limits<uint8_t>::max()) {
    ++stream->heartbeat_tries;
  }
  stream->next_heartbeat_time = next;
  return true;
}

uint16_t dax_begin_output_nack_buffer_it(const dax_output_reliable_stream_t * stream)
{
  // One before the first message to look at, because the next call steps the iterator before it
  // reads a slot.
  return stream->last_acknowledged;
}

// Call repeatedly with the same iterator until it returns false. It hands out every stored message
// up to last_sent, not just those whose bits were set in the bitmap.
bool dax_next_reliable_nack_buffer_to_send(
  dax_output_reliable_stream_t * stream, uint8_t ** buffer, size_t * length, uint16_t * seq_num_it)
{
  const Shape s = shape(*stream);
  if (!stream->send_lost || s.slot == 0u) {
    return false;
  }
  // At most one pass over the window.
  for (uint16_t steps = 0u; steps <= stream->history; ++steps) {
    *seq_num_it = dax_seq_num_add(*seq_num_it, 1u);
    if (is_newer(*seq_num_it, stream->last_sent)) {
      break;
    }
    uint8_t * slot = slot_of(*stream, s, *seq_num_it);
    if (!is_empty(*stream, slot)) {
      *buffer = slot_data(slot);
      *length = used_length(slot);
      return true;
    }
  }
  // The pass is over; another one needs a new acknowledgement with a nonzero bitmap.
  stream->send_lost = false;
  return false;
}

void dax_process_acknack(
  dax_output_reliable_stream_t * stream, uint16_t bitmap, uint16_t first_unacked_seq_num)
{
  const Shape s = shape(*stream);
  const uint16_t oldest = dax_seq_num_add(stream->last_acknowledged, 1u);
  // An acknowledgement of numbers never sent, or of numbers already
  // confirmed, would free slots that still hold unconfirmed messages.
  const uint16_t in_flight = dax_seq_num_sub(stream->last_sent, stream->last_acknowledged);
  // Unsigned distance, so one comparison rejects both directions. With 4 acknowledged and 7 sent,
  // oldest is 5 and in_flight 3: a first unacknowledged number of 7 frees 5 and 6, while 4 gives
  // 65535 and is ignored.
  const uint16_t acknowledged = dax_seq_num_sub(first_unacked_seq_num, oldest);
  if (s.slot == 0u || acknowledged > in_flight) {
    return;
  }
  for (uint16_t i = 0u; i < acknowledged; ++i) {
    set_used_length(slot_of(*stream, s, dax_seq_num_add(oldest, i)), stream->offset);
  }
  stream->last_acknowledged = dax_seq_num_sub(first_unacked_seq_num, 1u);
  stream->heartbeat_tries = 0u;
  stream->send_lost = bitmap != 0u;
}

// Looks at sent messages only; data written but not yet sent does not count.
bool dax_is_output_up_to_date(const dax_output_reliable_stream_t * stream)
{
  return stream->last_acknowledged == stream->last_sent;
}

// Counts empty slots anywhere in the ring without regard to the window, which is why
// prepare_fragments checks the window and each slot itself.
uint16_t get_available_free_slots(const dax_output_reliable_stream_t * stream)
{
  const Shape s = shape(*stream);
  if (s.slot == 0u) {
    return 0u;
  }
  uint16_t free_slots = 0u;
  for (uint16_t i = 0u; i < stream->history; ++i) {
    if (is_empty(*stream, stream->buffer + static_cast<size_t>(i) * s.slot)) {
      ++free_slots;
    }
  }
  return free_slots;
}

}  // extern "C"

