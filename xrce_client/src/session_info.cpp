// The session's identity record, request ids and the session-level messages
// (CREATE_CLIENT, DELETE of the session and their answers).

#include <cstring>

#include <marl/marl.h>

#include "daxwire_client/xrce_protocol.h"
#include "daxwire_client/xrce_serialization.h"

namespace
{
// Request ids 0 to 9 are never handed out by dax_init_base_object_request:
// 0 marks a request that did not fit, 1 and 2 name the session's own
// CREATE_CLIENT and DELETE.
constexpr uint16_t kFirstRequestId = 10u;
constexpr uint16_t kCreateSessionRequestId = 1u;
constexpr uint16_t kDeleteSessionRequestId = 2u;
// Lies just below kFirstRequestId, so the first id handed out is 10.
constexpr uint16_t kInitialLastRequestId = 9u;

constexpr uint16_t kClientObjectId = 0xFFFu;
// Cookie 4, version 2, vendor id 2, key 4, session id 1, the flag for optional properties 1 and
// MTU 2 make 16. The submessage header announces this size, so it must change together with the
// payload's fields.
constexpr uint16_t kCreateClientPayloadSize = 16u;
constexpr uint16_t kDeletePayloadSize = 4u;

constexpr uint8_t kXrceCookie[4] = {0x58u, 0x52u, 0x43u, 0x45u};  // "XRCE"
constexpr uint8_t kXrceVersion[2] = {0x01u, 0x00u};
// This client's vendor id, fixed when the system is built.
constexpr uint8_t kXrceVendorId[2] = {0x0Du, 0xA1u};

void put_request_id(uint16_t request_id, RequestId & raw)
{
  // Request ids travel most significant byte first.
  raw.data[0] = static_cast<uint8_t>(request_id >> 8);
  raw.data[1] = static_cast<uint8_t>(request_id & 0xFFu);
}

// Inverse of put_request_id(): the bytes 0x01 and 0x02 give 258.
uint16_t get_request_id(const RequestId & raw)
{
  return static_cast<uint16_t>((raw.data[0] << 8) | raw.data[1]);
}

// Takes the session id apart from `info`, because the CREATE_CLIENT header carries a masked id
// instead of the one in the record.
void write_header(const dax_session_info_t & info, uint8_t session_id, uint8_t stream_id_raw,
  dax_seq_num_t seq_num, uint8_t * buffer)
{
  marl_buffer_t mb;
  marl_init_buffer(&mb, buffer, DAX_MAX_HEADER_SIZE);
  if (!dax_serialize_message_header(&mb, session_id, stream_id_raw, seq_num, info.key)) {
    // Cannot happen: DAX_MAX_HEADER_SIZE bytes hold the longest header, the
    // one with the client key.
  }
}
}  // namespace

extern "C" {

uint16_t dax_init_base_object_request(
  dax_session_info_t * info, dax_object_id_t object_id, BaseObjectRequest * base)
{
  const uint16_t last = info->last_request_id;
  // Counts up and wraps past the reserved ids: 9 gives 10, 10 gives 11, 65535 gives 10. After
  // CREATE_CLIENT or DELETE has left 1 or 2 in the record, numbering starts at 10 again, so ids
  // can repeat within a session's life.
  const uint16_t request_id =
    (last < kFirstRequestId || last == 0xFFFFu) ? kFirstRequestId : static_cast<uint16_t>(last + 1u);
  info->last_request_id = request_id;
  put_request_id(request_id, base->request_id);
  dax_object_id_to_raw(object_id, base->object_id.data);
  return request_id;
}

void dax_parse_base_object_request(
  const BaseObjectRequest * base, dax_object_id_t * object_id, uint16_t * request_id)
{
  *object_id = dax_object_id_from_raw(base->object_id.data);
  *request_id = get_request_id(base->request_id);
}

void dax_init_session_info(dax_session_info_t * info, uint8_t session_id, uint32_t key)
{
  info->id = session_id;
  // Stored most significant byte first whatever the platform's byte order: 0x11223344 becomes
  // 0x11, 0x22, 0x33, 0x44.
  info->key[0] = static_cast<uint8_t>(key >> 24);
  info->key[1] = static_cast<uint8_t>(key >> 16);
  info->key[2] = static_cast<uint8_t>(key >> 8);
  info->key[3] = static_cast<uint8_t>(key);
  info->last_requested_status = DAX_STATUS_PENDING;
  info->last_request_id = kInitialLastRequestId;
}

// Ids below the limit put the client key in the header and need the long form. Output streams take
// this length when they are created, so the id must not cross the limit afterwards.
uint8_t dax_session_header_offset(const dax_session_info_t * info)
{
  return info->id < DAX_SESSION_ID_WITHOUT_CLIENT_KEY ? DAX_MAX_HEADER_SIZE : DAX_MIN_HEADER_SIZE;
}

void dax_stamp_session_header(
  const dax_session_info_t * info, uint8_t stream_id_raw, dax_seq_num_t seq_num, uint8_t * buffer)
{
  write_header(*info, info->id, stream_id_raw, seq_num, buffer);
}

void dax_stamp_create_session_header(const dax_session_info_t * info, uint8_t * buffer)
{
  // CREATE_CLIENT keeps only whether the session uses the key in its headers.
  const uint8_t session_id = static_cast<uint8_t>(info->id & DAX_SESSION_ID_WITHOUT_CLIENT_KEY);
  // With the protocol's limit of 0x80, id 0x81 becomes 0x80 and id 0x01 becomes 0. The full id
  // travels in the payload.
  write_header(*info, session_id, 0u, 0u, buffer);
}

bool dax_read_session_header(
  const dax_session_info_t * info, marl_buffer_t * buffer, uint8_t * stream_id_raw,
  dax_seq_num_t * seq_num)
{
  // At least one byte must follow the longest header, whichever form the session uses.
  if (marl_buffer_remaining(buffer) <= DAX_MAX_HEADER_SIZE) {
    return false;
  }
  uint8_t session_id = 0u;
  uint8_t raw = 0u;
  dax_seq_num_t number = 0u;
  uint8_t key[4] = {0u, 0u, 0u, 0u};
  if (!dax_deserialize_message_header(buffer, &session_id, &raw, &number, key) ||
    session_id != info->id)
  {
    return false;
  }
  // The key is compared in sessions that carry it in their headers; in the others the session id
  // alone decides. The outputs are written after this test, so a rejected message leaves them
  // unchanged.
  if (session_id < DAX_SESSION_ID_WITHOUT_CLIENT_KEY &&
    std::memcmp(key, info->key, sizeof(key)) != 0)
  {
    return false;
  }
  *stream_id_raw = raw;
  *seq_num = number;
  return true;
}

bool dax_buffer_create_session(dax_session_info_t * info, marl_buffer_t * buffer, uint16_t mtu)
{
  // Moves the record off the DELETE id, so a late answer to an earlier DELETE is not taken as this
  // request's status.
  info->last_request_id = kCreateSessionRequestId;
  CREATE_CLIENT_Payload payload{};
  CLIENT_Representation & client = payload.client_representation;
  std::memcpy(client.xrce_cookie.data, kXrceCookie, sizeof(kXrceCookie));
  std::memcpy(client.xrce_version.data, kXrceVersion, sizeof(kXrceVersion));
  std::memcpy(client.xrce_vendor_id.data, kXrceVendorId, sizeof(kXrceVendorId));
  std::memcpy(client.client_key.data, info->key, sizeof(info->key));
  client.session_id = info->id;
  client.optional_properties = false;
  client.mtu = mtu;
  return dax_buffer_submessage_header(
           buffer, DAX_SUBMSG_ID_CREATE_CLIENT, kCreateClientPayloadSize, 0u) &&
         dax_serialize_CREATE_CLIENT_Payload(buffer, &payload);
}

bool dax_buffer_delete_session(dax_session_info_t * info, marl_buffer_t * buffer)
{
  info->last_request_id = kDeleteSessionRequestId;
  DELETE_Payload payload{};
  put_request_id(kDeleteSessionRequestId, payload.base.request_id);
  // The client's object number joined with the client kind names the client itself, so this DELETE
  // ends the whole session and not one entity.
  dax_object_id_to_raw(dax_object_id(kClientObjectId, DAX_KIND_CLIENT), payload.base.object_id.data);
  return dax_buffer_submessage_header(buffer, DAX_SUBMSG_ID_DELETE, kDeletePayloadSize, 0u) &&
         dax_serialize_DELETE_Payload(buffer, &payload);
}

void dax_read_create_session_status(dax_session_info_t * info, marl_buffer_t * buffer)
{
  STATUS_AGENT_Payload payload{};
  // An unreadable payload leaves the status pending, so wait_session_status() goes on listening or
  // sends the request again.
  if (dax_deserialize_STATUS_AGENT_Payload(buffer, &payload)) {
    info->last_requested_status = payload.result.status;
  }
}

void dax_read_delete_session_status(dax_session_info_t * info, marl_buffer_t * buffer)
{
  STATUS_Payload payload{};
  if (!dax_deserialize_STATUS_Payload(buffer, &payload)) {
    return;
  }
  const uint16_t request_id = get_request_id(payload.base.related_request.request_id);
  // Both ids must be 2. An answer to another request does not end the wait for the DELETE, and an
  // answer to the DELETE is ignored once a newer request id has been handed out.
  if (info->last_request_id == kDeleteSessionRequestId && request_id == kDeleteSessionRequestId) {
    info->last_requested_status = payload.base.result.status;
  }
}

}  // extern "C"
