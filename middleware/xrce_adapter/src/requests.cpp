// Requests and replies: a client writes its request through its requester and
// learns the reply by the XRCE request id the request went out under; a
// service reads each request with the identity of its writer and answers with
// that identity ahead of the reply.

#include <cstring>

#include "daxwire_client/write_access.h"
#include "daxwire_client/xrce_serialization.h"
#include "output.hpp"
#include "take.hpp"

using tela_daxwire_detail::check_handle;
using tela_daxwire_detail::consume_buffer;
using tela_daxwire_detail::context_of;
using tela_daxwire_detail::note_take;
using tela_daxwire_detail::report_dropped;
using tela_daxwire_detail::report_due;
using tela_daxwire_detail::request_callbacks;
using tela_daxwire_detail::response_callbacks;
using tela_daxwire_detail::send_output;
using tela_daxwire_detail::zero_slack;

namespace
{

static_assert(sizeof(tela_request_id_t::writer_guid) == 16u, "writer guid layout");

// writer_guid: the entity kind, the three entity key bytes, then the twelve
// prefix bytes; the sequence number joins the signed high and unsigned low
// halves.
tela_request_id_t request_id_of(const SampleIdentity & identity)
{
  tela_request_id_t id{};
  id.writer_guid[0] = static_cast<int8_t>(identity.writer_guid.entity_id.entity_kind);
  for (size_t i = 0u; i < 3u; ++i) {
    id.writer_guid[1u + i] = static_cast<int8_t>(identity.writer_guid.entity_id.entity_key[i]);
  }
  for (size_t i = 0u; i < 12u; ++i) {
    id.writer_guid[4u + i] = static_cast<int8_t>(identity.writer_guid.guid_prefix.data[i]);
  }
  id.sequence_number = static_cast<int64_t>(
    (static_cast<uint64_t>(static_cast<int64_t>(identity.sequence_number.high)) << 32u) |
    identity.sequence_number.low);
  return id;
}

SampleIdentity sample_identity_of(const tela_request_id_t & id)
{
  SampleIdentity identity{};
  identity.writer_guid.entity_id.entity_kind = static_cast<uint8_t>(id.writer_guid[0]);
  for (size_t i = 0u; i < 3u; ++i) {
    identity.writer_guid.entity_id.entity_key[i] = static_cast<uint8_t>(id.writer_guid[1u + i]);
  }
  for (size_t i = 0u; i < 12u; ++i) {
    identity.writer_guid.guid_prefix.data[i] = static_cast<uint8_t>(id.writer_guid[4u + i]);
  }
  // Arithmetic shift: the high half keeps the sign.
  identity.sequence_number.high = static_cast<int32_t>(id.sequence_number >> 32);
  identity.sequence_number.low = static_cast<uint32_t>(
    static_cast<uint64_t>(id.sequence_number) & 0xFFFFFFFFu);
  return identity;
}

// Takes the oldest payload of a service or client: the header is filled by
// `fill_header` from the buffer before it is consumed.
template<typename Record, typename Handle, typename FillHeader>
tela_ret_t take_payload(
  const Handle * handle, const tela_daxce_mempool_t & pool, int32_t entity_type,
  tela_service_info_t * header,
  void * message, bool * taken,
  const zalidl_daxwire_message_callbacks_t * (*callbacks_of)(
    const zalidl_daxwire_service_callbacks_t *),
  const FillHeader & fill_header)
{
  if (taken != nullptr) {
    *taken = false;
  }
  Record * record = nullptr;
  const tela_ret_t checked = check_handle(handle, pool, &record);
  if (checked != TELA_RET_OK) {
    return checked;
  }
  if (header == nullptr || message == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  note_take(record->dropped);
  tela_daxce_clean_expired_static_input_buffer();
  tela_daxce_static_input_buffer_t * buffer = tela_daxce_find_static_input_buffer_by_owner(record);
  if (report_due(record->dropped, buffer)) {
    return report_dropped(record->dropped, entity_type);
  }
  if (buffer == nullptr) {
    return TELA_RET_OK;
  }
  fill_header(*buffer, header);
  const bool read = consume_buffer(buffer, callbacks_of(record->type_support_callbacks), message);
  if (taken != nullptr) {
    *taken = read;
  }
  return read ? TELA_RET_OK : TELA_RET_ERROR;
}

}  // namespace

extern "C" {

tela_ret_t tela_send_request(
  const tela_client_t * client, const void * ros_request, int64_t * sequence_id)
{
  tela_daxce_client_t * record = nullptr;
  const tela_ret_t checked = check_handle(client, client_memory, &record);
  if (checked != TELA_RET_OK) {
    return checked;
  }
  if (ros_request == nullptr || sequence_id == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  const zalidl_daxwire_message_callbacks_t * callbacks =
    request_callbacks(record->type_support_callbacks);
  if (callbacks == nullptr) {
    return TELA_RET_ERROR;
  }
  tela_context_impl_t * context = context_of(record);
  const uint32_t length = callbacks->get_serialized_size(ros_request);
  marl_buffer_t mb;
  const uint16_t request = dax_prepare_output_stream(
    &context->session, record->stream_id, record->client_id, &mb, length);
  *sequence_id = static_cast<int64_t>(request);
  if (request == 0u) {
    return TELA_RET_ERROR;
  }
  const bool written = callbacks->cdr_serialize(ros_request, &mb) && !mb.error;
  zero_slack(&mb, length);
  // The reply tells whether the agent had the request; the wait for the
  // agent's acknowledgement only bounds how long this call may take.
  (void)send_output(context, record->stream_id, record->session_timeout);
  return written ? TELA_RET_OK : TELA_RET_ERROR;
}

tela_ret_t tela_take_request(
  const tela_service_t * service, tela_service_info_t * request_header, void * ros_request,
  bool * taken)
{
  return take_payload<tela_daxce_service_t>(
    service, service_memory, TELA_DAXCE_ENTITY_SERVICE, request_header, ros_request, taken,
    request_callbacks,
    [](const tela_daxce_static_input_buffer_t & buffer, tela_service_info_t * header) {
      header->request_id = request_id_of(buffer.related.sample_identity);
    });
}

tela_ret_t tela_send_response(
  const tela_service_t * service, tela_request_id_t * request_header, void * ros_response)
{
  tela_daxce_service_t * record = nullptr;
  const tela_ret_t checked = check_handle(service, service_memory, &record);
  if (checked != TELA_RET_OK) {
    return checked;
  }
  if (request_header == nullptr || ros_response == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  const zalidl_daxwire_message_callbacks_t * callbacks =
    response_callbacks(record->type_support_callbacks);
  if (callbacks == nullptr) {
    return TELA_RET_ERROR;
  }
  tela_context_impl_t * context = context_of(record);
  const SampleIdentity identity = sample_identity_of(*request_header);
  const uint32_t size = callbacks->get_serialized_size(ros_response);
  // The identity goes ahead of the reply: a size too large to take it too
  // (a saturated one) must not wrap into a reservation of a few bytes.
  if (size > UINT32_MAX - DAX_SAMPLE_IDENTITY_SIZE) {
    return TELA_RET_ERROR;
  }
  const uint32_t length = size + DAX_SAMPLE_IDENTITY_SIZE;
  marl_buffer_t mb;
  const uint16_t request = dax_prepare_output_stream(
    &context->session, record->stream_id, record->service_id, &mb, length);
  if (request == 0u) {
    return TELA_RET_ERROR;
  }
  const bool written = dax_serialize_SampleIdentity(&mb, &identity) &&
    callbacks->cdr_serialize(ros_response, &mb) && !mb.error;
  zero_slack(&mb, length);
  (void)send_output(context, record->stream_id, record->session_timeout);
  return written ? TELA_RET_OK : TELA_RET_ERROR;
}

tela_ret_t tela_take_response(
  const tela_client_t * client, tela_service_info_t * request_header, void * ros_response,
  bool * taken)
{
  return take_payload<tela_daxce_client_t>(
    client, client_memory, TELA_DAXCE_ENTITY_CLIENT, request_header, ros_response, taken,
    response_callbacks,
    [](const tela_daxce_static_input_buffer_t & buffer, tela_service_info_t * header) {
      header->request_id.sequence_number = buffer.related.reply_id;
    });
}

}  // extern "C"
