// Reliable input: received messages wait in `history` slots until every
// earlier one was handed on; fragments wait until their chain is complete.

#include <cstring>

#include "daxwire_client/stream.h"

#include "slots.hpp"
#include "stream_internal.hpp"

namespace
{
using namespace daxwire_client_detail::slots;

constexpr uint16_t kNoneYet = 0xFFFFu;
constexpr size_t kMaxBitmapBits = 16u;
constexpr uint8_t kNoFragment = DAX_NO_FRAGMENT;
constexpr uint8_t kLastFragment = DAX_LAST_FRAGMENT;

size_t shape(const dax_input_reliable_stream_t & stream)
{
  const size_t slot = slot_size(stream.buffer, stream.size, stream.history);
  return slot > DAX_SLOT_LENGTH_SIZE ? slot : 0u;
}

uint8_t * slot_of(const dax_input_reliable_stream_t & stream, size_t slot, uint16_t seq_num)
{
  return slot_at(stream.buffer, slot, stream.history, seq_num);
}

// A message shorter than a submessage header cannot be a fragment.
uint8_t classify(const dax_input_reliable_stream_t & stream, const uint8_t * message, size_t length)
{
  if (length < kFragmentHeaderSize || stream.fragmentation_info == nullptr) {
    return DAX_NO_FRAGMENT;
  }
  const uint8_t kind = stream.fragmentation_info(message);
  return kind <= kLastFragment ? kind : kNoFragment;
}

// Walks the stored fragments from `from` on; true, with the number of the last
// fragment, when they form a complete chain.
bool complete_chain(
  const dax_input_reliable_stream_t & stream, size_t slot, uint16_t from, uint16_t * last)
{
  uint16_t seq_num = from;
  for (uint16_t steps = 0u; steps < stream.history; ++steps) {
    uint8_t * at = slot_of(stream, slot, seq_num);
    const size_t used = used_length(at);
    const uint8_t kind = used == 0u ? kNoFragment : classify(stream, slot_data(at), used);
    if (kind == DAX_NO_FRAGMENT) {
      return false;
    }
    if (kind == DAX_LAST_FRAGMENT) {
      *last = seq_num;
      return true;
    }
    seq_num = dax_seq_num_add(seq_num, 1u);
  }
  return false;
}

// Runs a CDR buffer from one fragment's payload into the next one of the
// chain. Reassembly stops at the chain's last fragment: whatever is stored
// after it belongs to other messages.
bool on_full_input_buffer(marl_buffer_t * mb, void * args)
{
  auto * stream = static_cast<dax_input_reliable_stream_t *>(args);
  if (stream == nullptr) {
    return true;
  }
  const size_t slot = shape(*stream);
  if (slot == 0u || mb->init < stream->buffer ||
    static_cast<size_t>(mb->init - stream->buffer) >= slot * stream->history)
  {
    return true;
  }
  const size_t index = static_cast<size_t>(mb->init - stream->buffer) / slot;
  uint8_t * current = stream->buffer + index * slot;
  // The slot just read may already be marked empty; its bytes are still there.
  if (classify(*stream, slot_data(current), kFragmentHeaderSize) == DAX_LAST_FRAGMENT) {
    return true;
  }
  uint8_t * next = stream->buffer + ((index + 1u) % stream->history) * slot;
  const size_t used = used_length(next);
  if (used < kFragmentHeaderSize || classify(*stream, slot_data(next), used) == DAX_NO_FRAGMENT) {
    return true;
  }
  if (stream->cleanup_flag) {
    set_used_length(next, 0u);
  }
  const size_t position = mb->offset;
  const marl_endianness_t order = mb->endianness;
  marl_init_buffer_origin_offset_endian(
    mb, slot_data(next) + kFragmentHeaderSize, used - kFragmentHeaderSize, position, 0u, order);
  marl_set_on_full_buffer_callback(mb, on_full_input_buffer, stream);
  return false;
}
}  // namespace

namespace daxwire_client_detail::stream
{

bool fits_slot(const dax_input_reliable_stream_t & stream, size_t length)
{
  const size_t slot = shape(stream);
  return slot != 0u && length != 0u && length <= slot - DAX_SLOT_LENGTH_SIZE;
}

bool peek_next_message(
  const dax_input_reliable_stream_t & stream, marl_buffer_t & mb, size_t fragment_offset,
  NextMessage & next)
{
  const size_t slot = shape(stream);
  if (slot == 0u) {
    return false;
  }
  const uint16_t first = dax_seq_num_add(stream.last_handled, 1u);
  uint8_t * at = slot_of(stream, slot, first);
  const size_t used = used_length(at);
  if (used == 0u) {
    return false;
  }
  if (classify(stream, slot_data(at), used) == kNoFragment) {
    marl_init_buffer(&mb, slot_data(at), used);
    next = NextMessage{used, first};
    return true;
  }
  uint16_t last = 0u;
  if (!complete_chain(stream, slot, first, &last) || used < fragment_offset) {
    return false;
  }
  // The first fragment from `fragment_offset` on, every later one after its
  // FRAGMENT header.
  size_t length = used - fragment_offset;
  for (uint16_t seq_num = first; seq_num != last;) {
    seq_num = dax_seq_num_add(seq_num, 1u);
    length += used_length(slot_of(stream, slot, seq_num)) - kFragmentHeaderSize;
  }
  marl_init_buffer(&mb, slot_data(at) + fragment_offset, used - fragment_offset);
  marl_set_on_full_buffer_callback(
    &mb, on_full_input_buffer, const_cast<dax_input_reliable_stream_t *>(&stream));
  next = NextMessage{length, last};
  return true;
}

void take_next_message(dax_input_reliable_stream_t & stream, uint16_t last)
{
  const size_t slot = shape(stream);
  if (slot == 0u) {
    return;
  }
  for (uint16_t seq_num = stream.last_handled; seq_num != last;) {
    seq_num = dax_seq_num_add(seq_num, 1u);
    set_used_length(slot_of(stream, slot, seq_num), 0u);
  }
  stream.last_handled = last;
  stream.holding = false;
  stream.resume_offset = 0u;
}

void hold_next_message(dax_input_reliable_stream_t & stream, uint32_t resume_offset)
{
  stream.holding = true;
  stream.resume_offset = resume_offset;
}

bool hold_handed_in_place(
  dax_input_reliable_stream_t & stream, const uint8_t * message, size_t length,
  uint32_t resume_offset)
{
  if (!fits_slot(stream, length)) {
    return false;
  }
  // dax_receive_reliable_message emptied its slot and took its number.
  uint8_t * at = slot_of(stream, shape(stream), stream.last_handled);
  std::memcpy(slot_data(at), message, length);
  set_used_length(at, length);
  stream.last_handled = dax_seq_num_sub(stream.last_handled, 1u);
  hold_next_message(stream, resume_offset);
  return true;
}

bool drop_unjoinable_chain(
  dax_input_reliable_stream_t & stream, uint8_t * head, size_t capacity, size_t & head_length)
{
  head_length = 0u;
  const size_t slot = shape(stream);
  if (slot == 0u) {
    return false;
  }
  // The rest of a dropped chain, as its fragments come in order.
  while (stream.discarding) {
    const uint16_t next = dax_seq_num_add(stream.last_handled, 1u);
    uint8_t * at = slot_of(stream, slot, next);
    const size_t used = used_length(at);
    if (used == 0u) {
      return false;
    }
    const uint8_t kind = classify(stream, slot_data(at), used);
    if (kind == kNoFragment) {
      stream.discarding = false;  // the chain ended without its last fragment
      break;
    }
    set_used_length(at, 0u);
    stream.last_handled = next;
    stream.discarding = kind != kLastFragment;
  }
  // A chain whose fragments fill every slot without its last one can never
  // be joined: it would stall the stream for good.
  const uint16_t next = dax_seq_num_add(stream.last_handled, 1u);
  for (uint16_t i = 0u; i < stream.history; ++i) {
    uint8_t * at = slot_of(stream, slot, dax_seq_num_add(next, i));
    const size_t used = used_length(at);
    if (used == 0u || classify(stream, slot_data(at), used) != DAX_INTERMEDIATE_FRAGMENT) {
      return false;
    }
  }
  uint8_t * first = slot_of(stream, slot, next);
  // classify() saw at least a FRAGMENT header in every slot.
  const size_t payload = used_length(first) - kFragmentHeaderSize;
  head_length = payload < capacity ? payload : capacity;
  if (head_length != 0u) {
    std::memcpy(head, slot_data(first) + kFragmentHeaderSize, head_length);
  }
  for (uint16_t i = 0u; i < stream.history; ++i) {
    set_used_length(slot_of(stream, slot, dax_seq_num_add(next, i)), 0u);
  }
  stream.last_handled = dax_seq_num_add(stream.last_handled, stream.history);
  stream.discarding = true;
  return true;
}

}  // namespace daxwire_client_detail::stream

extern "C" {

void dax_init_input_reliable_stream(
  dax_input_reliable_stream_t * stream, uint8_t * buffer, size_t size, uint16_t history,
  dax_fragmentation_info_fn_t fragmentation_info)
{
  stream->buffer = buffer;
  stream->size = size;
  stream->history = history;
  stream->fragmentation_info = fragmentation_info;
  stream->cleanup_flag = false;
  dax_reset_input_reliable_stream(stream);
}

void dax_reset_input_reliable_stream(dax_input_reliable_stream_t * stream)
{
  const size_t slot = shape(*stream);
  if (slot != 0u) {
    for (uint16_t i = 0u; i < stream->history; ++i) {
      set_used_length(stream->buffer + static_cast<size_t>(i) * slot, 0u);
    }
  }
  stream->last_handled = kNoneYet;
  stream->last_announced = kNoneYet;
  stream->holding = false;
  stream->resume_offset = 0u;
  stream->discarding = false;
}

bool dax_receive_reliable_message(
  dax_input_reliable_stream_t * stream, uint16_t seq_num, const uint8_t * buffer, size_t length,
  bool * message_stored)
{
  *message_stored = false;
  bool available = false;
  const size_t slot = shape(*stream);
  const uint16_t window_end = dax_seq_num_add(stream->last_handled, stream->history);
  const bool next = seq_num == dax_seq_num_add(stream->last_handled, 1u);
  // A held message was handed on in part already: a copy of it must not be
  // handed on again from its start.
  const bool held_copy = next && stream->holding;
  if (slot != 0u && is_newer(seq_num, stream->last_handled) && !is_newer(seq_num, window_end) &&
    !held_copy)
  {
    uint8_t * at = slot_of(*stream, slot, seq_num);
    const uint8_t kind = classify(*stream, buffer, length);
    if (kind == DAX_NO_FRAGMENT && next) {
      // Handled in place; an older stored copy of this number must not keep
      // its slot taken. A chain being passed over ends without its last
      // fragment here.
      set_used_length(at, 0u);
      stream->last_handled = seq_num;
      stream->discarding = false;
      available = true;
    } else if (used_length(at) == 0u && length != 0u &&
      length <= slot - DAX_SLOT_LENGTH_SIZE)
    {
      std::memcpy(slot_data(at), buffer, length);
      set_used_length(at, length);
      *message_stored = true;
      uint16_t last = 0u;
      available = kind != DAX_NO_FRAGMENT &&
        complete_chain(*stream, slot, dax_seq_num_add(stream->last_handled, 1u), &last);
    }
  }
  if (is_newer(seq_num, stream->last_announced)) {
    stream->last_announced = seq_num;
  }
  return available;
}

bool dax_next_input_reliable_buffer_available(
  dax_input_reliable_stream_t * stream, marl_buffer_t * mb, size_t fragment_offset)
{
  namespace stream_detail = daxwire_client_detail::stream;
  stream_detail::NextMessage next;
  if (!stream_detail::peek_next_message(*stream, *mb, fragment_offset, next)) {
    return false;
  }
  // Only the first slot is emptied now: the full-buffer callback reads each
  // later fragment's length from its slot, and empties the slot as it
  // passes when cleanup_flag is set.
  set_used_length(slot_of(*stream, shape(*stream), dax_seq_num_add(stream->last_handled, 1u)), 0u);
  stream->last_handled = next.last;
  return true;
}

void dax_release_input_reliable_slots(dax_input_reliable_stream_t * stream, uint16_t first)
{
  const size_t slot = shape(*stream);
  if (slot == 0u) {
    return;
  }
  const uint16_t count = dax_seq_num_sub(stream->last_handled, dax_seq_num_sub(first, 1u));
  if (count > stream->history) {
    return;
  }
  for (uint16_t i = 0u; i < count; ++i) {
    set_used_length(slot_of(*stream, slot, dax_seq_num_add(first, i)), 0u);
  }
}

void dax_process_heartbeat(
  dax_input_reliable_stream_t * stream, uint16_t first_unacked_seq_num,
  uint16_t last_unacked_seq_num)
{
  (void)first_unacked_seq_num;
  if (is_newer(last_unacked_seq_num, stream->last_announced)) {
    stream->last_announced = last_unacked_seq_num;
  }
}

bool dax_is_input_up_to_date(const dax_input_reliable_stream_t * stream)
{
  return stream->last_handled == stream->last_announced;
}

uint16_t dax_compute_acknack(const dax_input_reliable_stream_t * stream, uint16_t * from)
{
  const size_t slot = shape(*stream);
  *from = stream->last_handled;
  if (slot == 0u) {
    return 0u;
  }
  if (stream->holding) {
    // A held message is not confirmed: the agent keeps it, and sends nothing
    // past the window that it opens.
    *from = dax_seq_num_add(stream->last_handled, 1u);
  } else {
    for (uint16_t i = 1u; i <= stream->history; ++i) {
      const uint16_t seq_num = dax_seq_num_add(stream->last_handled, i);
      if (used_length(slot_of(*stream, slot, seq_num)) == 0u) {
        *from = seq_num;
        break;
      }
    }
  }
  uint16_t bitmap = 0u;
  for (size_t i = 0u; i < kMaxBitmapBits; ++i) {
    const uint16_t seq_num = dax_seq_num_add(*from, static_cast<uint16_t>(i));
    if (is_newer(seq_num, stream->last_announced)) {
      break;
    }
    if (used_length(slot_of(*stream, slot, seq_num)) == 0u) {
      bitmap = static_cast<uint16_t>(bitmap | (1u << i));
    }
  }
  return bitmap;
}

}  // extern "C"
