#include "info_message.hpp"

#include <marl/marl.h>

#include "daxwire_client/ping.h"
#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_serialization.h"

namespace daxwire_client_detail::info
{

namespace
{

// The agent's own object: id 0xFFF, kind agent.
constexpr uint16_t kAgentObjectId = 0x0FFFu;
constexpr uint8_t kGetInfoPayloadSize = 8u;
constexpr uint8_t kFlagsNone = 0u;

}  // namespace

bool write_get_info_message(
  marl_buffer_t * mb, uint8_t session_id, const uint8_t * key, uint16_t request_id,
  uint32_t mask)
{
  static constexpr uint8_t kNoKey[4] = {};
  if (!dax_serialize_message_header(mb, session_id, 0u, 0u, key != nullptr ? key : kNoKey) ||
    !dax_buffer_submessage_header(mb, DAX_SUBMSG_ID_GET_INFO, kGetInfoPayloadSize, kFlagsNone))
  {
    return false;
  }
  GET_INFO_Payload payload{};
  payload.base.request_id.data[0] = static_cast<uint8_t>(request_id >> 8);
  payload.base.request_id.data[1] = static_cast<uint8_t>(request_id & 0xFFu);
  dax_object_id_to_raw(dax_object_id(kAgentObjectId, DAX_KIND_AGENT), payload.base.object_id.data);
  payload.info_mask = mask;
  return dax_serialize_GET_INFO_Payload(mb, &payload);
}

uint8_t read_info_pong(marl_buffer_t * mb, size_t length, uint8_t previous)
{
  if (length > marl_buffer_remaining(mb)) {
    return previous;
  }
  // Only the submessage's own bytes are read, whatever it claims inside.
  marl_buffer_t payload;
  marl_init_buffer_origin_offset_endian(
    &payload, mb->iterator, length, mb->offset, 0u, mb->endianness);
  return read_info_payload_pong(&payload, previous);
}

uint8_t read_info_payload_pong(marl_buffer_t * payload, uint8_t previous)
{
  // Only the reply record and the agent's activity matter here. Object
  // information is read into a zero variant, whose strings point nowhere: a
  // representation carrying text is refused instead of written through a null
  // pointer, and the answer counts as unreadable.
  BaseObjectReply reply{};
  bool ok = dax_deserialize_BaseObjectReply(payload, &reply);
  bool has_config = false;
  ok = ok && marl_deserialize_bool(payload, &has_config);
  if (ok && has_config) {
    ObjectVariant config{};
    ok = dax_deserialize_ObjectVariant(payload, &config);
  }
  bool has_activity = false;
  ok = ok && marl_deserialize_bool(payload, &has_activity);
  if (!ok || !has_activity) {
    return previous;
  }
  uint8_t kind = 0u;
  if (!marl_deserialize_uint8_t(payload, &kind) || kind != DAX_KIND_AGENT) {
    return previous;
  }
  int16_t availability = 0;
  if (!marl_deserialize_int16_t(payload, &availability) || availability <= 0) {
    return DAX_NO_PONG;
  }
  return reply.result.implementation_status == 0u ? DAX_PONG_NO_SESSION : DAX_PONG_IN_SESSION;
}

bool next_is_info(marl_buffer_t * mb, uint16_t * length)
{
  uint8_t id = 0u;
  uint8_t flags = 0u;
  if (!dax_read_submessage_header(mb, &id, length, &flags)) {
    return false;
  }
  return id == DAX_SUBMSG_ID_INFO && *length <= marl_buffer_remaining(mb);
}

}  // namespace daxwire_client_detail::info

extern "C" {

bool serialize_get_info_message(marl_buffer_t * mb, uint8_t session_id)
{
  return daxwire_client_detail::info::write_get_info_message(
    mb, session_id, nullptr, daxwire_client_detail::info::kPingRequestId,
    daxwire_client_detail::info::kActivityMask);
}

uint8_t dax_acknack_pong(marl_buffer_t * mb)
{
  uint16_t length = 0u;
  if (!daxwire_client_detail::info::next_is_info(mb, &length)) {
    return 0u;
  }
  return daxwire_client_detail::info::read_info_pong(mb, length, 0u);
}

}  // extern "C"
