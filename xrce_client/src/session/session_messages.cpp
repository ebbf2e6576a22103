// Session-level messages: they travel on stream 0 with sequence number 0 and
// are sent at once, outside every output stream.

#include <marl/marl.h>

#include "daxwire_client/xrce_serialization.h"

#include "session_internal.hpp"

namespace daxwire_client_detail::session
{
namespace
{
constexpr uint16_t kAcknackPayloadSize = 5u;
constexpr uint16_t kHeartbeatPayloadSize = 5u;
constexpr uint16_t kTimestampPayloadSize = 8u;
constexpr uint16_t kInfoReplyPayloadSize = 8u;
constexpr size_t kMessageRoom = DAX_MAX_HEADER_SIZE + DAX_SUBHEADER_SIZE + 8u;
constexpr int64_t kNanosPerSecond = 1000000000;

// Lays `mb` after the session's header in `buffer` and stamps that header.
void begin_message(dax_session_t & session, uint8_t * buffer, size_t size, marl_buffer_t * mb)
{
  const uint8_t header = dax_session_header_offset(&session.info);
  dax_stamp_session_header(&session.info, 0u, 0u, buffer);
  marl_init_buffer_origin_offset(mb, buffer, size, 0u, header);
}

// Sends one message of one submessage; one that could not be written whole
// is not sent.
template<typename Payload>
void send_submessage(
  dax_session_t & session, uint8_t submessage_id, uint16_t payload_size, const Payload & payload,
  bool (*write_payload)(marl_buffer_t *, const Payload *))
{
  uint8_t buffer[kMessageRoom];
  marl_buffer_t mb;
  begin_message(session, buffer, sizeof(buffer), &mb);
  if (dax_buffer_submessage_header(&mb, submessage_id, payload_size, 0u) &&
    write_payload(&mb, &payload))
  {
    (void)send(session, buffer, marl_buffer_length(&mb));
  }
}
}  // namespace

void send_acknack(dax_session_t & session, uint8_t stream_id_raw)
{
  const dax_stream_id_t id = dax_stream_id_from_raw(stream_id_raw, DAX_STREAM_DIR_IN);
  dax_input_reliable_stream_t * stream = id.type == DAX_STREAM_KIND_RELIABLE ?
    dax_get_input_reliable_stream(&session.streams, id.index) : nullptr;
  if (stream == nullptr) {
    return;
  }
  ACKNACK_Payload payload{};
  const uint16_t bitmap = dax_compute_acknack(stream, &payload.first_unacked_seq_num);
  // The bitmap travels most significant byte first.
  payload.nack_bitmap[0] = static_cast<uint8_t>(bitmap >> 8);
  payload.nack_bitmap[1] = static_cast<uint8_t>(bitmap & 0xFFu);
  payload.stream_id = stream_id_raw;

  send_submessage(session, DAX_SUBMSG_ID_ACKNACK, kAcknackPayloadSize, payload, dax_serialize_ACKNACK_Payload);
}

void send_heartbeat(
  dax_session_t & session, const dax_output_reliable_stream_t & stream, uint8_t stream_id_raw)
{
  HEARTBEAT_Payload payload{};
  payload.first_unacked_seq_nr = dax_seq_num_add(stream.last_acknowledged, 1u);
  payload.last_unacked_seq_nr = stream.last_sent;
  payload.stream_id = stream_id_raw;

  send_submessage(session, DAX_SUBMSG_ID_HEARTBEAT, kHeartbeatPayloadSize, payload, dax_serialize_HEARTBEAT_Payload);
}

void send_info_reply(dax_session_t & session, const BaseObjectRequest & request)
{
  // The agent asks whether this client is there: a reply record for its
  // request, object id 0, status 0, without object or activity information.
  INFO_Payload payload{};
  payload.base.related_request.request_id = request.request_id;

  send_submessage(session, DAX_SUBMSG_ID_INFO, kInfoReplyPayloadSize, payload, dax_serialize_INFO_Payload);
}

void send_timestamp(dax_session_t & session, int64_t now_ns)
{
  TIMESTAMP_Payload payload{};
  payload.transmit_timestamp.seconds = static_cast<int32_t>(now_ns / kNanosPerSecond);
  payload.transmit_timestamp.nanoseconds = static_cast<uint32_t>(now_ns % kNanosPerSecond);

  send_submessage(session, DAX_SUBMSG_ID_TIMESTAMP, kTimestampPayloadSize, payload, dax_serialize_TIMESTAMP_Payload);
}

}  // namespace daxwire_client_detail::session
