// Shared operations of the entities on the agent.

#include <cstdio>
#include <cstring>

#include "daxwire_client/read_access.h"
#include "entities.hpp"
#include "identifier.hpp"
#include "receive_callbacks.hpp"
#include "zalidl_runtime/type_support.h"

namespace
{

// snprintf that reports whether the whole text fitted.
template<typename ... Args>
bool format_fits(char * buffer, size_t size, const char * format, Args ... args)
{
  // A null buffer or a size of 0 is refused up front, so the callers see one plain false instead
  // of a count for text that was stored nowhere.
  if (buffer == nullptr || size == 0u) {
    return false;
  }
  const int written = std::snprintf(buffer, size, format, args ...);
  // snprintf returns the length the whole text needs, without its terminator, so a length equal to
  // the size already means a cut. With a size of 8, seven characters fit and eight are refused,
  // though the buffer then holds the first seven.
  return written >= 0 && static_cast<size_t>(written) < size;
}

}  // namespace

namespace tela_daxwire_detail
{

bool run_xrce_session(
  tela_context_impl_t * context, const dax_stream_id_t * stream_id, uint16_t request_id,
  int32_t timeout)
{
  // The request id is handed on as an array of one; the parameter outlives the call, so its
  // address is good for the whole wait.
  return run_xrce_session_all(context, stream_id, &request_id, 1u, timeout);
}

bool run_xrce_session_all(
  tela_context_impl_t * context, const dax_stream_id_t * stream_id, const uint16_t * request_ids,
  size_t count, int32_t timeout)
{
  if (context == nullptr || stream_id == nullptr || request_ids == nullptr) {
    return false;
  }
  // On a best-effort stream no status is waited for: the output is flushed at once, and success
  // means that each request had found room. The time-out plays no part here.
  if (stream_id->type == DAX_STREAM_KIND_BEST_EFFORT) {
    dax_flash_output_streams(&context->session);
    // A request that did not fit its stream was never sent.
    for (size_t i = 0u; i < count; ++i) {
      if (request_ids[i] == 0u) {
        return false;
      }
    }
    return true;
  }
  // One status byte per request, which limits a reliable call to four requests. The count is
  // checked before the session runs because the session fills one entry for each id.
  uint8_t statuses[4] = {0u, 0u, 0u, 0u};
  if (count > sizeof(statuses)) {
    return false;
  }
  // The statuses come on the reliable input stream, behind whatever waits
  // there for room.
  const tela_daxwire_detail::WaitingForInput waiting;
  // Taken before the wait for statuses, so that both waits together share the one time-out of the
  // caller.
  const int64_t start = dax_millis();
  const bool succeeded = dax_run_session_until_all_status(
    &context->session, timeout, request_ids, statuses, count);
  // A status can arrive while the agent's acknowledgement of the message
  // that carried the request was lost. The message then keeps its slot of
  // the reliable window, and after a few such losses the next creation,
  // deletion or publish finds no room and fails at once. What is left of
  // the time-out goes to having the agent confirm them; the result is the
  // statuses' either way.
  if (timeout >= 0) {
    // With a time-out of 1000 ms and statuses that came after 300 ms, about 700 ms go to the
    // confirmation. When nothing is left the call still runs, with 0 and not with a negative
    // number, which would be another kind of time-out. A negative time-out from the caller skips
    // this step.
    const int64_t left = millis_left(start, timeout);
    (void)dax_run_session_until_confirm_delivery(
      &context->session, static_cast<int32_t>(left > 0 ? left : 0));
  }
  return succeeded;
}

bool generate_participant_name(
  const char * name, const char * namespace_, char * buffer, size_t size)
{
  if (name == nullptr || namespace_ == nullptr || buffer == nullptr || size == 0u) {
    return false;
  }
  // The participant name is cut to the buffer: names and namespaces were
  // already bounded by their record buffers.
  if (std::strcmp(namespace_, "/") == 0) {
    // The root namespace is left out: "/" and "arm" give "arm", while "/lab" and "arm" give
    // "/lab/arm". Joining the root like the others would give "//arm".
    std::snprintf(buffer, size, "%s", name);
  } else {
    std::snprintf(buffer, size, "%s/%s", namespace_, name);
  }
  return true;
}

bool generate_topic_name(const char * topic_name, char * buffer, size_t size)
{
  // The topic "/chatter" becomes "zt/chatter". On false the buffer may hold a cut name, so it must
  // not be used without looking at the result.
  return topic_name != nullptr && format_fits(buffer, size, "zt%s", topic_name);
}

bool generate_type_name(
  const zalidl_daxwire_message_callbacks_t * callbacks, char * buffer, size_t size)
{
  if (callbacks == nullptr || callbacks->message_name == nullptr) {
    return false;
  }
  const char * name_space = callbacks->message_namespace;
  // A null and an empty namespace are treated alike, which keeps a leading "::" out of the name.
  // Namespace "a::msg" with message "Text" gives "a::msg::dds_::Text_"; without a namespace it is
  // "dds_::Text_".
  if (name_space != nullptr && name_space[0] != '\0') {
    return format_fits(buffer, size, "%s::dds_::%s_", name_space, callbacks->message_name);
  }
  return format_fits(buffer, size, "dds_::%s_", callbacks->message_name);
}

bool generate_service_topics(
  const char * service_name, char * request_topic, char * reply_topic, size_t size)
{
  // The service "/add" gives "zq/addRequest" and "zr/addReply". Both buffers must have room for
  // size bytes, and the reply is not written when the request name did not fit.
  return service_name != nullptr &&
         format_fits(request_topic, size, "zq%sRequest", service_name) &&
         format_fits(reply_topic, size, "zr%sReply", service_name);
}

bool generate_service_types(
  const zalidl_daxwire_service_callbacks_t * callbacks, char * request_type, char * reply_type,
  size_t size)
{
  if (callbacks == nullptr) {
    return false;
  }
  // A missing getter or handle turns into null callbacks, which generate_type_name refuses, so
  // neither needs its own check here.
  return generate_type_name(
           message_callbacks_of_getter(callbacks->request_getter), request_type, size) &&
         generate_type_name(
           message_callbacks_of_getter(callbacks->response_getter), reply_type, size);
}

dax_endpoint_qos_t convert_qos_profile(const tela_qos_profile_t * qos_profile)
{
  dax_endpoint_qos_t qos{};
  // Just the volatile policy gives 2; the other durability values, the system default among them,
  // end up as 0.
  qos.durability = qos_profile->durability == TELA_QOS_POLICY_DURABILITY_VOLATILE ? 2 : 0;
  // Tests the same policy as uses_reliable_streams, so the reliability given to the endpoint and
  // the stream picked for it agree. The two must be changed together.
  qos.reliability = qos_profile->reliability == TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT ? 1 : 0;
  qos.history = qos_profile->history == TELA_QOS_POLICY_HISTORY_KEEP_ALL ? 1 : 0;
  // The field has 16 bits, so just the low 16 bits of the depth are carried over: 10 stays 10.
  qos.depth = static_cast<uint16_t>(qos_profile->depth & 0xFFFFu);
  return qos;
}

bool uses_reliable_streams(const tela_qos_profile_t & qos_profile)
{
  // Whatever is not explicitly best effort counts as reliable, including a policy left at the
  // system default.
  return qos_profile.reliability != TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
}

const dax_stream_id_t * output_stream_for(
  const tela_context_impl_t * context, const tela_qos_profile_t * qos_profile)
{
  // The result points into the context and is no copy, so it must not be used after the context's
  // record has been given back. Neither argument may be null.
  return uses_reliable_streams(*qos_profile) ? &context->reliable_output : &context->best_effort_output;
}

const dax_stream_id_t * input_stream_for(
  const tela_context_impl_t * context, const tela_qos_profile_t * qos_profile)
{
  return uses_reliable_streams(*qos_profile) ? &context->reliable_input : &context->best_effort_input;
}

DataDeliveryControl unlimited_delivery()
{
  DataDeliveryControl control{};
  control.max_samples = 0xFFFFu;
  control.max_elapsed_time = 0u;
  control.max_bytes_per_second = 0u;
  control.min_pace_period = 0u;
  return control;
}

dax_object_id_t next_object_id(uint16_t * counter, uint8_t kind)
{
  // The number before the step is the one used: a counter at 5 yields 5 and is left at 6. After
  // 65535 it goes on from 0.
  const uint16_t id = *counter;
  *counter = static_cast<uint16_t>(id + 1u);
  return dax_object_id(id, kind);
}

uint16_t queue_delete(tela_context_impl_t * context, dax_object_id_t object_id)
{
  // This just places the request in the stream. To send it and learn the outcome, the returned id
  // goes to run_xrce_session or run_xrce_session_all with the same stream; an id of 0 means there
  // was no room.
  return dax_buffer_delete_entity(&context->session, *context->destroy_stream, object_id);
}

tela_daxce_node_t * node_record(const tela_node_t * node)
{
  if (node == nullptr || node->data == nullptr ||
    !is_daxce_tela_identifier_valid(node->implementation_identifier))
  {
    return nullptr;
  }
  auto * record = static_cast<tela_daxce_node_t *>(node->data);
  // A record without a context counts as no node: tela_daxce_fini_node_memory clears that field
  // when it gives the record back.
  return record->context != nullptr ? record : nullptr;
}

const zalidl_daxwire_message_callbacks_t * message_callbacks_of(
  const zalidl_message_type_support_t * type_support)
{
  const zalidl_message_type_support_t * handle =
    get_message_typesupport_handle(type_support, ZALIDL_TYPESUPPORT_DAXWIRE_C__IDENTIFIER);
  // The cast of data relies on the lookup above having matched this type support's identifier;
  // when nothing matches, the caller gets null.
  return handle != nullptr ?
         static_cast<const zalidl_daxwire_message_callbacks_t *>(handle->data) : nullptr;
}

const zalidl_daxwire_message_callbacks_t * message_callbacks_of_getter(
  const zalidl_message_type_support_t * (*getter)(void))
{
  if (getter == nullptr) {
    return nullptr;
  }
  // Unlike message_callbacks_of, no lookup by identifier follows, so the getter itself must return
  // a handle whose data are callbacks of this type support.
  const zalidl_message_type_support_t * handle = getter();
  return handle != nullptr ?
         static_cast<const zalidl_daxwire_message_callbacks_t *>(handle->data) : nullptr;
}

const zalidl_daxwire_service_callbacks_t * service_callbacks_of(
  const zalidl_service_type_support_t * type_support)
{
  const zalidl_service_type_support_t * handle =
    get_service_typesupport_handle(type_support, ZALIDL_TYPESUPPORT_DAXWIRE_C__IDENTIFIER);
  return handle != nullptr ?
         static_cast<const zalidl_daxwire_service_callbacks_t *>(handle->data) : nullptr;
}

bool copy_name(char (&field)[TELA_DAXCE_NAME_BUFFER_SIZE], const char * name)
{
  const size_t length = std::strlen(name);
  // The terminator needs a byte too, so the longest name kept is one character shorter than the
  // buffer. A longer one is refused rather than cut, and the field stays as it was. The name must
  // not be null.
  if (length >= TELA_DAXCE_NAME_BUFFER_SIZE) {
    return false;
  }
  std::memcpy(field, name, length + 1u);
  return true;
}

}  // namespace tela_daxwire_detail
