// Operations shared by every entity on the agent: awaiting the agent's
// answer, the names and type names sent to it, and the QoS mapping.
#ifndef TELA_DAXWIRE__SRC__ENTITIES_HPP_
#define TELA_DAXWIRE__SRC__ENTITIES_HPP_

#include <cstddef>
#include <cstdint>

#include "daxwire_client/entities.h"
#include "daxwire_client/time.h"
#include "tela_daxwire/tela_daxwire.h"

namespace tela_daxwire_detail
{

// Milliseconds of `timeout` left since `start`, a dax_millis reading; 0 or
// less once it is used up.
inline int64_t millis_left(int64_t start, int32_t timeout)
{
  return static_cast<int64_t>(timeout) - (dax_millis() - start);
}

// Every creation reuses and replaces an object of the same id on the agent.
constexpr uint8_t kCreationMode = DAX_CREATE_REUSE | DAX_CREATE_REPLACE;

// Size of the buffers of data type names.
constexpr size_t kTypeNameSize = 100u;

// On a best-effort stream: sends all pending output and succeeds at once
// unless the request did not fit (request id 0). On a reliable stream: runs
// the session until the agent's status for the request arrives or `timeout`
// ms end, then, within what is left of `timeout`, until the agent has
// confirmed the output; true for an OK or OK-matched status.
bool run_xrce_session(
  tela_context_impl_t * context, const dax_stream_id_t * stream_id, uint16_t request_id,
  int32_t timeout);
// The same for several requests queued together: every status is awaited in
// one run, so none is missed while another is awaited; true when all
// succeeded.
bool run_xrce_session_all(
  tela_context_impl_t * context, const dax_stream_id_t * stream_id, const uint16_t * request_ids,
  size_t count, int32_t timeout);

// Each builds its text and returns true only when it fitted (length below
// size).
bool generate_participant_name(
  const char * name, const char * namespace_, char * buffer, size_t size);
bool generate_topic_name(const char * topic_name, char * buffer, size_t size);
bool generate_type_name(
  const zalidl_daxwire_message_callbacks_t * callbacks, char * buffer, size_t size);
bool generate_service_topics(
  const char * service_name, char * request_topic, char * reply_topic, size_t size);
bool generate_service_types(
  const zalidl_daxwire_service_callbacks_t * callbacks, char * request_type, char * reply_type,
  size_t size);

dax_endpoint_qos_t convert_qos_profile(const tela_qos_profile_t * qos_profile);

// Whether an entity's data goes and comes on the reliable streams, by its
// profile's reliability (everything but best effort).
bool uses_reliable_streams(const tela_qos_profile_t & qos_profile);
// Output and input stream of an entity by its profile's reliability.
const dax_stream_id_t * output_stream_for(
  const tela_context_impl_t * context, const tela_qos_profile_t * qos_profile);
const dax_stream_id_t * input_stream_for(
  const tela_context_impl_t * context, const tela_qos_profile_t * qos_profile);

// The delivery control of every standing read request: unlimited.
DataDeliveryControl unlimited_delivery();

// The next object id of a kind: the counter's value, then the counter grows.
dax_object_id_t next_object_id(uint16_t * counter, uint8_t kind);

// Queues the deletion of one entity on the context's destroy stream.
uint16_t queue_delete(tela_context_impl_t * context, dax_object_id_t object_id);

// Topics of publishers and subscriptions.
tela_daxce_topic_t * create_topic(
  tela_daxce_node_t * node, const char * topic_name,
  const zalidl_daxwire_message_callbacks_t * message_type_support_callbacks,
  const tela_qos_profile_t * qos_profile);
// 0, 1 when the record has no owner, 2 when the agent did not confirm.
tela_ret_t destroy_topic(tela_daxce_topic_t * topic);
size_t topic_count(const tela_daxce_node_t * node);

// The node record behind a handle that passed the identifier check, or null.
tela_daxce_node_t * node_record(const tela_node_t * node);

// The XRCE CDR callbacks behind a type support, or null.
const zalidl_daxwire_message_callbacks_t * message_callbacks_of(
  const zalidl_message_type_support_t * type_support);
const zalidl_daxwire_service_callbacks_t * service_callbacks_of(
  const zalidl_service_type_support_t * type_support);
// The same behind the getter a service's callbacks hold for its request or
// its reply, or null.
const zalidl_daxwire_message_callbacks_t * message_callbacks_of_getter(
  const zalidl_message_type_support_t * (*getter)(void));

// The record behind a handle whose record is in use in `pool`; null for a
// null handle, a zero handle, or one whose entity was destroyed.
template<typename Record, typename Handle>
Record * live_record(const Handle * handle, const tela_daxce_mempool_t & pool)
{
  if (handle == nullptr || handle->data == nullptr || !tela_daxce_is_in_use(&pool, handle->data)) {
    return nullptr;
  }
  return static_cast<Record *>(handle->data);
}

// The session record of an entity's node, or null.
template<typename Record>
tela_context_impl_t * context_of(const Record * record)
{
  return record != nullptr && record->owner != nullptr ? record->owner->context : nullptr;
}

// Copies a name of at most 59 characters into a record's buffer; false when
// it is longer.
bool copy_name(char (&field)[TELA_DAXCE_NAME_BUFFER_SIZE], const char * name);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__ENTITIES_HPP_
