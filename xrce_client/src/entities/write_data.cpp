// WRITE_DATA of a sample, a request or a reply whose bytes the caller has, and
// the reservation of one that the caller serializes in place.

#include <marl/marl.h>

#include "daxwire_client/write_access.h"
#include "daxwire_client/xrce_serialization.h"
#include "output_slots.hpp"

namespace
{

using daxwire_client_detail::entities::reserve_submessage;

constexpr size_t kRequestRecordSize = 4u;
constexpr size_t kSampleIdentitySize = 24u;
// Data format 0: the sample's bytes follow the request record as they are.
constexpr uint8_t kFormatData = 0u;

// Reserves WRITE_DATA for `extra` + `len` payload bytes after the request
// record, writes the record, and leaves `mb` after it. 0 when it does not fit.
uint16_t begin_write(
  dax_session_t * session, dax_stream_id_t stream_id, dax_object_id_t entity_id, size_t extra,
  size_t len, marl_buffer_t * mb)
{
  if (session == nullptr || len > daxwire_client_detail::entities::kMaxSubmessagePayload) {
    return 0u;
  }
  const size_t length = kRequestRecordSize + extra + len;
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

}  // namespace

extern "C" {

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
    begin_write(session, stream_id, replier_id, kSampleIdentitySize, len, &mb);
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
