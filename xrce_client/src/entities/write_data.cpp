// WRITE_DATA of a sample, a request or a reply whose bytes the caller has, and
// the reservation of one that the caller serializes in place.

#include <cstring>

#include <marl/marl.h>

#include "daxwire_client/write_access.h"
#include "daxwire_client/xrce_serialization.h"
#include "output_slots.hpp"

namespace
{

using daxwire_client_detail::entities::kWriteDataHeadSize;
using daxwire_client_detail::entities::put_submessage_header;
using daxwire_client_detail::entities::reliable_output;
using daxwire_client_detail::entities::reserve_submessage;
using daxwire_client_detail::entities::settle_owed_chain_end;
using daxwire_client_detail::entities::Slots;

// Data format 0: the sample's bytes follow the request record as they are.
constexpr uint8_t kFormatData = 0u;
// The submessage header's E flag: its payload's CDR is little-endian.
constexpr uint8_t kLittleEndianPayload = 0x01u;

// Reserves WRITE_DATA for `extra` + `len` payload bytes after the request
// record, writes the record, and leaves `mb` after it. 0 when it does not fit.
uint16_t begin_write(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id, size_t extra,
  size_t len, marl_buffer_t * mb)
{
  if (session == nullptr || len > daxwire_client_detail::entities::kMaxSubmessagePayload) {
    return 0u;
  }
  const size_t length = DAX_REQUEST_RECORD_SIZE + extra + len;
  if (!reserve_submessage(session, stream_id, length, mb, DAX_SUBMSG_ID_WRITE_DATA, kFormatData)) {
    return 0u;
  }
  WRITE_DATA_Payload_Data payload{};
  const uint16_t request_id = dax_init_base_object_request(&session->info, entity_id, &payload.base);
  if (!dax_serialize_WRITE_DATA_Payload_Data(mb, &payload)) {
    // Cannot happen: the room for the whole payload was reserved above.
  }
  return request_id;
}

uint16_t write_bytes(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id,
  const uint8_t * buffer, size_t len)
{
  if (buffer == nullptr && len != 0u) {
    return 0u;
  }
  marl_buffer_t mb;
  const uint16_t request_id = begin_write(session, stream_id, entity_id, 0u, len, &mb);
  if (request_id != 0u && len != 0u && !marl_serialize_array_uint8_t(&mb, buffer, len)) {
    // Cannot happen: begin_write reserved the room for the bytes.
  }
  return request_id;
}

// Where a WRITE_DATA of unknown length goes in the stream's current message:
// its first byte, the first data byte (after the submessage header and the
// request record) and the room for data, a multiple of 4 so that the
// submessage's own padding fits behind any length up to it. The same place
// and the same checks as a reservation of a length that fits (begin_write).
struct OpenRoom
{
  uint8_t * head = nullptr;
  uint8_t * data = nullptr;
  size_t room = 0u;
  // What the commit moves on: the best-effort stream's writer, or the
  // reliable slot's used length, both counted from `base`.
  size_t * writer = nullptr;
  uint8_t * slot = nullptr;
  const uint8_t * base = nullptr;
};

OpenRoom open_room(dax_session_t * session, dax_stream_id_t stream_id)
{
  constexpr size_t kMostData = (daxwire_client_detail::entities::kMaxSubmessagePayload -
    DAX_REQUEST_RECORD_SIZE) & ~static_cast<size_t>(3u);
  OpenRoom open;
  size_t left = 0u;
  if (stream_id.direction != DAX_STREAM_DIR_OUT) {
    return {};
  }
  if (stream_id.type == DAX_STREAM_KIND_BEST_EFFORT) {
    dax_output_best_effort_stream_t * stream =
      dax_get_output_best_effort_stream(&session->streams, stream_id.index);
    if (stream == nullptr || stream->buffer == nullptr) {
      return {};
    }
    const size_t at = stream->writer + (4u - stream->writer % 4u) % 4u;
    if (at > stream->size) {
      return {};
    }
    open.head = stream->buffer + at;
    open.writer = &stream->writer;
    open.base = stream->buffer;
    left = stream->size - at;
  } else if (stream_id.type == DAX_STREAM_KIND_RELIABLE) {
    const Slots slots(reliable_output(session, stream_id));
    if (!slots.usable()) {
      return {};
    }
    const dax_output_reliable_stream_t & stream = *slots.stream;
    const uint16_t window_end = dax_seq_num_add(stream.last_acknowledged, stream.history);
    if (dax_seq_num_cmp(stream.last_written, window_end) > 0) {
      return {};
    }
    uint8_t * slot = slots.slot(stream.last_written);
    const size_t used = Slots::used(slot);
    const size_t at = used + (4u - used % 4u) % 4u;
    if (at > slots.capacity) {
      return {};
    }
    open.head = slot + DAX_SLOT_LENGTH_SIZE + at;
    open.slot = slot;
    open.base = slot + DAX_SLOT_LENGTH_SIZE;
    left = slots.capacity - at;
  } else {
    return {};
  }
  if (left < kWriteDataHeadSize + 4u) {
    return {};
  }
  const size_t room = (left - kWriteDataHeadSize) & ~static_cast<size_t>(3u);
  open.data = open.head + kWriteDataHeadSize;
  open.room = room < kMostData ? room : kMostData;
  return open;
}

}  // namespace

extern "C" {

bool dax_prepare_output_stream_unsized(
  dax_session_t * session, dax_stream_id_t stream_id, marl_buffer_t * mb)
{
  if (mb == nullptr) {
    return false;
  }
  // A chain end that the stream owes goes first: it may take the slot.
  const OpenRoom open = session != nullptr && settle_owed_chain_end(session, stream_id) ?
    open_room(session, stream_id) : OpenRoom{};
  if (open.data == nullptr) {
    mb->error = true;
    return false;
  }
  marl_init_buffer(mb, open.data, open.room);
  return true;
}

uint16_t dax_commit_output_stream(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id, marl_buffer_t * mb)
{
  if (session == nullptr || mb == nullptr || mb->error || mb->on_full_buffer != nullptr) {
    return 0u;
  }
  const OpenRoom open = open_room(session, stream_id);
  const size_t length = static_cast<size_t>(mb->iterator - mb->init);
  if (open.data == nullptr || mb->init != open.data || length > open.room) {
    return 0u;  // not the room that was prepared, or the stream has moved since
  }
  // The reservation a known length would have made, around the data in
  // place: header, request record, the data, the submessage's padding.
  const size_t submessage = DAX_REQUEST_RECORD_SIZE + length;
  const size_t padding = (4u - submessage % 4u) % 4u;
  const size_t end = static_cast<size_t>(open.data - open.base) + length + padding;
  // The submessage header as dax_buffer_submessage_header writes it: its
  // flags say the payload's CDR is little-endian.
  put_submessage_header(open.head, DAX_SUBMSG_ID_WRITE_DATA,
    static_cast<uint8_t>(kFormatData | kLittleEndianPayload), submessage);
  BaseObjectRequest request{};
  const uint16_t request_id = dax_init_base_object_request(&session->info, entity_id, &request);
  static_assert(sizeof request.request_id.data + sizeof request.object_id.data == DAX_REQUEST_RECORD_SIZE,
    "the request record travels as its four bytes");
  std::memcpy(open.head + DAX_SUBHEADER_SIZE, request.request_id.data, sizeof request.request_id.data);
  std::memcpy(open.head + DAX_SUBHEADER_SIZE + sizeof request.request_id.data, request.object_id.data,
    sizeof request.object_id.data);
  // Nothing stale goes out in the padding.
  std::memset(open.data + length, 0, padding);
  if (open.writer != nullptr) {
    *open.writer = end;
  } else {
    Slots::set_used(open.slot, end);
  }
  return request_id;
}

uint16_t dax_buffer_topic(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t datawriter_id,
  const uint8_t * buffer, size_t len)
{
  return write_bytes(session, stream_id, datawriter_id, buffer, len);
}

uint16_t dax_buffer_request(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t requester_id,
  const uint8_t * buffer, size_t len)
{
  return write_bytes(session, stream_id, requester_id, buffer, len);
}

uint16_t dax_buffer_reply(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t replier_id,
  const SampleIdentity * sample_id, const uint8_t * buffer, size_t len)
{
  if (sample_id == nullptr || (buffer == nullptr && len != 0u)) {
    return 0u;
  }
  marl_buffer_t mb;
  const uint16_t request_id =
    begin_write(session, stream_id, replier_id, DAX_SAMPLE_IDENTITY_SIZE, len, &mb);
  if (request_id != 0u &&
    (!dax_serialize_SampleIdentity(&mb, sample_id) ||
    (len != 0u && !marl_serialize_array_uint8_t(&mb, buffer, len))))
  {
    // Cannot happen: begin_write reserved the room for the identity and the
    // bytes.
  }
  return request_id;
}

uint16_t dax_prepare_output_stream(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id,
  marl_buffer_t * mb, uint32_t data_size)
{
  if (mb == nullptr) {
    return 0u;
  }
  const uint16_t request_id = begin_write(session, stream_id, entity_id, 0u, data_size, mb);
  if (request_id == 0u) {
    mb->error = true;
    return 0u;
  }
  // The data's CDR alignment counts from its own first byte.
  daxwire_client_detail::entities::restart_alignment_at_cursor(mb);
  return request_id;
}

}  // extern "C"
