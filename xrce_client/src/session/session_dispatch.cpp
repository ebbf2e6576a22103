// The message intake and the dispatch of submessages. Every length read from
// the network is bounded by the bytes really there: a submessage longer than
// the rest of its message ends the dispatch, a handler reads only its own
// submessage, and the dispatch always moves on to the submessage's start plus
// its length, whatever the handler read.

#include <marl/marl.h>

#include "daxwire_client/time.h"
#include "daxwire_client/xrce_serialization.h"

#include "../stream/stream_internal.hpp"
#include "../utilities/info_message.hpp"
#include "session_internal.hpp"

namespace daxwire_client_detail::session
{
namespace
{
constexpr uint8_t kDataFormatMask = 0x0Eu;
constexpr uint8_t kEndiannessFlag = 0x01u;
constexpr int64_t kNanosPerSecond = 1000000000;

struct Submessage
{
  uint8_t id = 0u;
  uint8_t flags = 0u;  // without the byte-order bit
  uint16_t length = 0u;
};

uint16_t request_id_of(const RequestId & raw)
{
  return static_cast<uint16_t>((raw.data[0] << 8) | raw.data[1]);
}

void store_status(dax_session_t & session, uint16_t request_id, uint8_t status)
{
  for (size_t i = 0u; i < session.request_status_list_size; ++i) {
    if (session.request_list[i] == request_id) {
      session.status_list[i] = status;
      break;
    }
  }
}

void report_status(
  dax_session_t & session, dax_object_id_t object_id, uint16_t request_id, uint8_t status)
{
  if (session.on_status != nullptr) {
    session.on_status(&session, object_id, request_id, status, session.on_status_args);
  }
  store_status(session, request_id, status);
}

void handle_status(dax_session_t & session, marl_buffer_t & payload, dax_stream_id_t stream_id)
{
  if (stream_id.type == DAX_STREAM_KIND_NONE) {
    dax_read_delete_session_status(&session.info, &payload);
    return;
  }
  STATUS_Payload status{};
  if (dax_deserialize_STATUS_Payload(&payload, &status)) {
    const BaseObjectRequest & request = status.base.related_request;
    report_status(
      session, dax_object_id_from_raw(request.object_id.data), request_id_of(request.request_id),
      status.base.result.status);
  }
}

void handle_info(dax_session_t & session, marl_buffer_t & payload)
{
  session.on_pong_flag =
    daxwire_client_detail::info::read_info_payload_pong(&payload, session.on_pong_flag);
}

// Bytes of a DATA for `object_id` ahead of what its callback is handed: the
// request record, and after it the sample identity a request answers to or
// the request record a reply answers.
size_t data_head(dax_object_id_t object_id)
{
  switch (object_id.type) {
    case DAX_KIND_REPLIER:
      return DAX_REQUEST_RECORD_SIZE + DAX_SAMPLE_IDENTITY_SIZE;
    case DAX_KIND_REQUESTER:
      return DAX_REQUEST_RECORD_SIZE + DAX_REQUEST_RECORD_SIZE;
    default:
      return DAX_REQUEST_RECORD_SIZE;
  }
}

void handle_data(
  dax_session_t & session, marl_buffer_t & payload, const Submessage & sub,
  dax_stream_id_t stream_id)
{
  if (sub.length < DAX_REQUEST_RECORD_SIZE) {
    return;
  }
  BaseObjectRequest request{};
  if (!dax_deserialize_BaseObjectRequest(&payload, &request)) {
    return;
  }
  const dax_object_id_t object_id = dax_object_id_from_raw(request.object_id.data);
  // A DATA too short for what goes ahead of its payload is malformed.
  if (sub.length < data_head(object_id)) {
    return;
  }
  const uint16_t request_id = request_id_of(request.request_id);
  report_status(session, object_id, request_id, DAX_STATUS_SUCCESS);
  read_submessage_format(
    &session, &payload, static_cast<uint16_t>(sub.length - DAX_REQUEST_RECORD_SIZE),
    static_cast<uint8_t>(sub.flags & kDataFormatMask), stream_id, object_id, request_id);
}

void handle_acknack(dax_session_t & session, marl_buffer_t & payload)
{
  ACKNACK_Payload acknack{};
  if (!dax_deserialize_ACKNACK_Payload(&payload, &acknack)) {
    return;
  }
  const dax_stream_id_t id = dax_stream_id_from_raw(acknack.stream_id, DAX_STREAM_DIR_OUT);
  dax_output_reliable_stream_t * stream = id.type == DAX_STREAM_KIND_RELIABLE ?
    dax_get_output_reliable_stream(&session.streams, id.index) : nullptr;
  if (stream == nullptr) {
    return;
  }
  const uint16_t bitmap =
    static_cast<uint16_t>((acknack.nack_bitmap[0] << 8) | acknack.nack_bitmap[1]);
  dax_process_acknack(stream, bitmap, acknack.first_unacked_seq_num);
  // Resent as they are: their headers were stamped at the first send.
  uint16_t it = dax_begin_output_nack_buffer_it(stream);
  uint8_t * buffer = nullptr;
  size_t length = 0u;
  while (dax_next_reliable_nack_buffer_to_send(stream, &buffer, &length, &it)) {
    (void)send(session, buffer, length);
  }
}

void handle_heartbeat(dax_session_t & session, marl_buffer_t & payload)
{
  HEARTBEAT_Payload heartbeat{};
  if (!dax_deserialize_HEARTBEAT_Payload(&payload, &heartbeat)) {
    return;
  }
  const dax_stream_id_t id = dax_stream_id_from_raw(heartbeat.stream_id, DAX_STREAM_DIR_IN);
  dax_input_reliable_stream_t * stream = id.type == DAX_STREAM_KIND_RELIABLE ?
    dax_get_input_reliable_stream(&session.streams, id.index) : nullptr;
  if (stream == nullptr) {
    return;
  }
  dax_process_heartbeat(stream, heartbeat.first_unacked_seq_nr, heartbeat.last_unacked_seq_nr);
  send_acknack(session, heartbeat.stream_id);
}

int64_t to_nanos(const Time_t & time)
{
  return static_cast<int64_t>(time.seconds) * kNanosPerSecond + static_cast<int64_t>(time.nanoseconds);
}

void handle_timestamp_reply(dax_session_t & session, marl_buffer_t & payload)
{
  TIMESTAMP_REPLY_Payload reply{};
  if (!dax_deserialize_TIMESTAMP_REPLY_Payload(&payload, &reply)) {
    return;
  }
  const int64_t transmit = to_nanos(reply.transmit_timestamp);
  const int64_t receive = to_nanos(reply.receive_timestamp);
  const int64_t originate = to_nanos(reply.originate_timestamp);
  const int64_t now = dax_nanos();
  if (session.on_time != nullptr) {
    session.on_time(&session, now, receive, transmit, originate, session.on_time_args);
  } else {
    // Each time is below 2^31 s in magnitude, so the sums stay far from the
    // 64-bit limits.
    session.time_offset = ((originate + now) - (receive + transmit)) / 2;
  }
  session.synchronized = true;
}

void handle_submessage(
  dax_session_t & session, marl_buffer_t & payload, const Submessage & sub,
  dax_stream_id_t stream_id)
{
  switch (sub.id) {
    case DAX_SUBMSG_ID_GET_INFO: {
        GET_INFO_Payload get_info{};
        if (dax_deserialize_GET_INFO_Payload(&payload, &get_info)) {
          send_info_reply(session, get_info.base);
        }
        break;
      }
    case DAX_SUBMSG_ID_STATUS_AGENT:
      if (stream_id.type == DAX_STREAM_KIND_NONE) {
        dax_read_create_session_status(&session.info, &payload);
      }
      break;
    case DAX_SUBMSG_ID_STATUS:
      handle_status(session, payload, stream_id);
      break;
    case DAX_SUBMSG_ID_INFO:
      handle_info(session, payload);
      break;
    case DAX_SUBMSG_ID_DATA:
      handle_data(session, payload, sub, stream_id);
      break;
    case DAX_SUBMSG_ID_ACKNACK:
      handle_acknack(session, payload);
      break;
    case DAX_SUBMSG_ID_HEARTBEAT:
      handle_heartbeat(session, payload);
      break;
    case DAX_SUBMSG_ID_TIMESTAMP_REPLY:
      handle_timestamp_reply(session, payload);
      break;
    default:
      break;
  }
}

// Reads the next submessage header at a multiple of 4 from the message's
// start, across fragment boundaries; false when fewer than 4 bytes of the
// message remain.
bool read_header(marl_buffer_t & mb, size_t end, Submessage & sub)
{
  const size_t padding = (4u - (mb.offset % 4u)) % 4u;
  if (mb.offset > end || end - mb.offset < padding + DAX_SUBHEADER_SIZE) {
    return false;
  }
  if (padding != 0u) {
    marl_advance_buffer(&mb, padding);
  }
  uint8_t header[DAX_SUBHEADER_SIZE] = {0u, 0u, 0u, 0u};
  if (!marl_deserialize_array_uint8_t(&mb, header, sizeof(header))) {
    return false;
  }
  sub.id = header[0];
  sub.flags = static_cast<uint8_t>(header[1] & ~kEndiannessFlag);
  sub.length = static_cast<uint16_t>(header[2] | (header[3] << 8));
  mb.endianness = (header[1] & kEndiannessFlag) != 0u ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
  return true;
}

// Where the hand-on of one message stopped: `kept` when a data callback kept
// its sample, at the submessage `offset` bytes from the message's start.
struct HandOn
{
  bool kept = false;
  uint32_t offset = 0u;
};

// Dispatches the submessages of one message: `mb` is at the first one and the
// message has `length` bytes from there. Those that start before `resume`
// bytes were handled by an earlier hand-on and are passed over. With
// `keepable`, a data callback may keep its sample: the dispatch stops there.
HandOn read_submessage_list(
  dax_session_t & session, marl_buffer_t & mb, size_t length, dax_stream_id_t stream_id,
  uint32_t resume = 0u, bool keepable = false)
{
  const size_t begin = mb.offset;
  const size_t end = mb.offset + length;
  HandOn result;
  session.keep_possible = keepable;
  session.keep_requested = false;
  Submessage sub;
  while (read_header(mb, end, sub)) {
    if (sub.length > end - mb.offset) {
      break;  // claims more than the message holds: nothing after it can be found
    }
    // A message fits one 16-bit submessage length per fragment slot, far
    // below 2^32 bytes.
    const auto at = static_cast<uint32_t>(mb.offset - DAX_SUBHEADER_SIZE - begin);
    if (at < resume) {
      marl_advance_buffer(&mb, sub.length);
      if (mb.error) {
        break;
      }
      continue;
    }
    marl_buffer_t payload;
    if (marl_buffer_remaining(&mb) >= sub.length) {
      // Within one block the handler sees exactly its submessage.
      marl_init_buffer_origin_offset_endian(
        &payload, mb.iterator, sub.length, mb.offset, 0u, mb.endianness);
    } else {
      // A submessage that runs over a fragment chain goes on through the
      // chain's callback; the chain ends at its last fragment.
      marl_copy_buffer(&payload, &mb);
    }
    handle_submessage(session, payload, sub, stream_id);
    if (session.keep_requested) {
      result.kept = true;
      result.offset = at;
      break;
    }
    marl_advance_buffer(&mb, sub.length);
    if (mb.error) {
      break;
    }
  }
  session.keep_possible = false;
  session.keep_requested = false;
  return result;
}

// Tells the entity of a sample whose fragment chain could not be joined, when
// the start of the chain's message names one: a DATA submessage header and
// its request record.
void report_lost_chain(
  dax_session_t & session, uint8_t * head, size_t length, dax_stream_id_t stream_id)
{
  if (session.on_lost_data == nullptr) {
    return;
  }
  marl_buffer_t mb;
  marl_init_buffer(&mb, head, length);
  Submessage sub;
  BaseObjectRequest request{};
  if (!read_header(mb, length, sub) || sub.id != DAX_SUBMSG_ID_DATA ||
    sub.length < DAX_REQUEST_RECORD_SIZE || !dax_deserialize_BaseObjectRequest(&mb, &request))
  {
    return;
  }
  const dax_object_id_t object_id = dax_object_id_from_raw(request.object_id.data);
  const size_t ahead = data_head(object_id);
  if (sub.length < ahead) {
    return;  // malformed, as handle_data would find it
  }
  session.on_lost_data(
    &session, object_id, request_id_of(request.request_id), stream_id,
    static_cast<uint16_t>(sub.length - ahead), session.on_lost_data_args);
  // Like a sample, the loss is news for whoever waits on the entity.
  session.on_data_flag = true;
}

// Hands on the stored messages that are next in order until one is held or
// none is left, passing over chains that cannot be joined. True when
// anything was handed on.
bool hand_on_stored(
  dax_session_t & session, dax_input_reliable_stream_t & stream, dax_stream_id_t stream_id)
{
  namespace stream_detail = daxwire_client_detail::stream;
  bool handed = false;
  for (;;) {
    uint8_t head[DAX_SUBHEADER_SIZE + DAX_REQUEST_RECORD_SIZE];
    size_t head_length = 0u;
    while (stream_detail::drop_unjoinable_chain(stream, head, sizeof(head), head_length)) {
      report_lost_chain(session, head, head_length, stream_id);
      handed = true;
    }
    marl_buffer_t message;
    stream_detail::NextMessage next;
    if (!stream_detail::peek_next_message(stream, message, kFragmentOffset, next)) {
      return handed;
    }
    const uint32_t resume = stream.holding ? stream.resume_offset : 0u;
    const HandOn hand_on =
      read_submessage_list(session, message, next.length, stream_id, resume, true);
    if (hand_on.kept) {
      stream_detail::hold_next_message(stream, hand_on.offset);
      return handed || hand_on.offset != resume;
    }
    // Whatever the submessages were, no slot of the message stays taken.
    stream_detail::take_next_message(stream, next.last);
    handed = true;
  }
}

void receive_reliable(
  dax_session_t & session, marl_buffer_t & mb, dax_input_reliable_stream_t & stream,
  dax_stream_id_t stream_id, uint16_t seq_num)
{
  bool stored = false;
  const size_t length = marl_buffer_remaining(&mb);
  const uint8_t * message = mb.iterator;
  bool held = false;
  if (dax_receive_reliable_message(&stream, seq_num, message, length, &stored) && !stored) {
    // Only what fits a slot can be kept there for later.
    const HandOn hand_on = read_submessage_list(
      session, mb, length, stream_id, 0u, daxwire_client_detail::stream::fits_slot(stream, length));
    held = hand_on.kept &&
      daxwire_client_detail::stream::hold_handed_in_place(stream, message, length, hand_on.offset);
  }
  if (!held) {
    (void)hand_on_stored(session, stream, stream_id);
  }
  send_acknack(session, stream_id.raw);
}
}  // namespace

bool resume_held_input(dax_session_t & session)
{
  bool handed = false;
  dax_stream_storage_t & streams = session.streams;
  for (uint8_t i = 0u; i < streams.input_reliable_size; ++i) {
    dax_input_reliable_stream_t & stream = streams.input_reliable[i];
    const dax_stream_id_t id = dax_stream_id(i, DAX_STREAM_KIND_RELIABLE, DAX_STREAM_DIR_IN);
    if (stream.holding && hand_on_stored(session, stream, id)) {
      send_acknack(session, id.raw);
      handed = true;
    }
  }
  return handed;
}

void process_message(dax_session_t & session, uint8_t * data, size_t length)
{
  marl_buffer_t mb;
  marl_init_buffer(&mb, data, length);
  uint8_t raw = 0u;
  uint16_t seq_num = 0u;
  if (!dax_read_session_header(&session.info, &mb, &raw, &seq_num)) {
    return;
  }
  const dax_stream_id_t id = dax_stream_id_from_raw(raw, DAX_STREAM_DIR_IN);
  if (id.type == DAX_STREAM_KIND_NONE) {
    read_submessage_list(session, mb, marl_buffer_remaining(&mb), id);
  } else if (id.type == DAX_STREAM_KIND_BEST_EFFORT) {
    dax_input_best_effort_stream_t * stream =
      dax_get_input_best_effort_stream(&session.streams, id.index);
    if (stream != nullptr && dax_receive_best_effort_message(stream, seq_num)) {
      read_submessage_list(session, mb, marl_buffer_remaining(&mb), id);
    }
  } else if (id.type == DAX_STREAM_KIND_RELIABLE) {
    dax_input_reliable_stream_t * stream = dax_get_input_reliable_stream(&session.streams, id.index);
    if (stream != nullptr) {
      receive_reliable(session, mb, *stream, id, seq_num);
    }
  }
}

}  // namespace daxwire_client_detail::session
