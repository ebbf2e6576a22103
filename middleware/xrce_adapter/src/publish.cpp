// Publishing: a message is serialised through its type support straight into
// the publisher's output stream: into the room of the stream's current
// message when it fits there, else into a reservation of its serialized size,
// fragmented over the reliable slots when it does not fit one message.

#include "daxwire_client/write_access.h"
#include "entities.hpp"
#include "identifier.hpp"
#include "output.hpp"

using tela_daxwire_detail::context_of;
using tela_daxwire_detail::flush_session;
using tela_daxwire_detail::is_daxce_tela_identifier_valid;
using tela_daxwire_detail::live_record;
using tela_daxwire_detail::send_output;
using tela_daxwire_detail::zero_slack;

extern "C" {

tela_ret_t tela_publish(
  const tela_publisher_t * publisher, const void * ros_message,
  tela_publisher_allocation_t * allocation)
{
  (void)allocation;
  if (publisher == nullptr || ros_message == nullptr ||
    !is_daxce_tela_identifier_valid(publisher->implementation_identifier))
  {
    return TELA_RET_ERROR;
  }
  auto * record = live_record<tela_daxce_publisher_t>(publisher, publisher_memory);
  tela_context_impl_t * context = context_of(record);
  if (context == nullptr || record->type_support_callbacks == nullptr) {
    return TELA_RET_ERROR;
  }
  const zalidl_daxwire_message_callbacks_t * callbacks = record->type_support_callbacks;
  marl_buffer_t mb;
  // A sample that fits the stream's current message is written straight into
  // its room and takes the length it wrote: no size pass, and the length on
  // the wire is exactly the bytes written. One that does not fit (or a
  // publisher whose callbacks size and write more) is sized first, as a
  // reservation of its length, whole or in fragments, needs.
  if (record->cs_cb_size == nullptr && record->cs_cb_serialization == nullptr &&
    dax_prepare_output_stream_unsized(&context->session, record->stream_id, &mb) &&
    callbacks->cdr_serialize(ros_message, &mb) &&
    dax_commit_output_stream(&context->session, record->stream_id, record->datawriter_id, &mb) != 0u)
  {
    return send_output(context, record->stream_id, record->session_timeout) ?
           TELA_RET_OK : TELA_RET_ERROR;
  }

  uint32_t length = callbacks->get_serialized_size(ros_message);
  if (record->cs_cb_size != nullptr) {
    record->cs_cb_size(&length);
  }

  uint16_t request = dax_prepare_output_stream(
    &context->session, record->stream_id, record->datawriter_id, &mb, length);
  if (request == 0u) {
    request = dax_prepare_output_stream_fragmented(
      &context->session, record->stream_id, record->datawriter_id, &mb, length, flush_session,
      record);
  }
  if (request == 0u) {
    return TELA_RET_ERROR;
  }
  bool written = callbacks->cdr_serialize(ros_message, &mb);
  if (record->cs_cb_serialization != nullptr) {
    record->cs_cb_serialization(&mb);
  }
  written = written && !mb.error;
  zero_slack(&mb, length);

  const bool sent = send_output(context, record->stream_id, record->session_timeout);
  return written && sent ? TELA_RET_OK : TELA_RET_ERROR;
}

void tela_pixo_set_continous_serialization_callbacks(
  tela_publisher_t * publisher, tela_pixo_continous_serialization_size_t size_cb,
  tela_pixo_continous_serialization_t serialization_cb)
{
  auto * record = live_record<tela_daxce_publisher_t>(publisher, publisher_memory);
  if (record == nullptr) {
    return;
  }
  record->cs_cb_size = size_cb;
  record->cs_cb_serialization = serialization_cb;
}

}  // extern "C"
