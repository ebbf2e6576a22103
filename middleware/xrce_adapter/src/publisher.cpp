// Publishers: a topic, a publisher and a data writer on the agent.

#include "entities.hpp"
#include "identifier.hpp"

using tela_daxwire_detail::convert_qos_profile;
using tela_daxwire_detail::copy_name;
using tela_daxwire_detail::create_topic;
using tela_daxwire_detail::destroy_topic;
using tela_daxwire_detail::is_daxce_tela_identifier_valid;
using tela_daxwire_detail::kCreationMode;
using tela_daxwire_detail::message_callbacks_of;
using tela_daxwire_detail::next_object_id;
using tela_daxwire_detail::node_record;
using tela_daxwire_detail::output_stream_for;
using tela_daxwire_detail::queue_delete;
using tela_daxwire_detail::run_xrce_session;
using tela_daxwire_detail::run_xrce_session_all;

namespace
{

tela_daxce_publisher_t * take_publisher_record()
{
  tela_daxce_mempool_item_t * item = get_memory(&publisher_memory);
  return item != nullptr ? static_cast<tela_daxce_publisher_t *>(item->data) : nullptr;
}

// Gives back the records a failed creation took; objects already created
// on the agent stay there (a later creation with the same ids replaces them).
tela_publisher_t * fail(tela_daxce_publisher_t * publisher)
{
  // The topic is null until create_topic has succeeded, so this serves failures both before and
  // after that step.
  if (publisher->topic != nullptr) {
    tela_daxce_fini_topic_memory(publisher->topic);
    publisher->topic = nullptr;
  }
  tela_daxce_fini_publisher_memory(&publisher->publisher);
  return nullptr;
}

// Needs publisher->topic and publisher->qos to be set already, since the data writer request is
// built from them. Makes two separate exchanges with the agent, the publisher first and then its
// writer.
bool create_on_agent(tela_daxce_publisher_t * publisher, tela_daxce_node_t * node)
{
  tela_context_impl_t * impl = node->context;
  publisher->publisher_id = next_object_id(&impl->id_publisher, DAX_KIND_PUBLISHER);
  uint16_t request = dax_buffer_create_publisher_bin(
    &impl->session, *impl->creation_stream, publisher->publisher_id, node->participant_id,
    kCreationMode);
  // The writer names this publisher as its parent, so it is not requested until the publisher's
  // creation has succeeded.
  if (!run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout)) {
    return false;
  }
  publisher->datawriter_id = next_object_id(&impl->id_datawriter, DAX_KIND_DATAWRITER);
  request = dax_buffer_create_datawriter_bin(
    &impl->session, *impl->creation_stream, publisher->datawriter_id, publisher->publisher_id,
    publisher->topic->topic_id, kCreationMode, convert_qos_profile(&publisher->qos));
  return run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout);
}

}  // namespace

extern "C" {

tela_publisher_t * tela_create_publisher(
  const tela_node_t * node, const zalidl_message_type_support_t * type_support,
  const char * topic_name, const tela_qos_profile_t * qos_profile,
  const tela_publisher_options_t * publisher_options)
{
  (void)publisher_options;
  // The node is resolved before the arguments are checked; a null result is caught together with
  // them below.
  tela_daxce_node_t * node_rec = node_record(node);
  if (type_support == nullptr || node_rec == nullptr || topic_name == nullptr ||
    topic_name[0] == '\0' || qos_profile == nullptr)
  {
    return nullptr;
  }
  tela_daxce_publisher_t * publisher = take_publisher_record();
  if (publisher == nullptr) {
    return nullptr;
  }
  // Must come before the first call of fail, which would otherwise give back whatever topic a
  // reused record still pointed to.
  publisher->topic = nullptr;
  publisher->publisher.implementation_identifier = tela_get_implementation_identifier();
  publisher->publisher.data = publisher;
  publisher->publisher.topic_name = publisher->topic_name;
  // The handle carries the default options, whatever the caller passed in.
  publisher->publisher.options = tela_get_default_publisher_options();
  publisher->publisher.can_loan_messages = false;
  if (!copy_name(publisher->topic_name, topic_name)) {
    return fail(publisher);
  }
  // The owner is what tela_destroy_node matches on to find the publishers it has to destroy first.
  publisher->owner = node_rec;
  // tela_publish uses this limit twice: while waiting for a slot between fragments and while
  // waiting for delivery to be confirmed.
  publisher->session_timeout = TELA_DAXCE_PUBLISH_TIMEOUT;
  publisher->qos = *qos_profile;
  // The stream id is copied into the record, so the profile settles once, at creation, which
  // stream all later messages take.
  publisher->stream_id = *output_stream_for(node_rec->context, qos_profile);
  // Records are reused, so hooks of an earlier publisher must be cleared: a leftover one would be
  // called by tela_publish and would also keep it from writing straight into the stream's current
  // message.
  publisher->cs_cb_size = nullptr;
  publisher->cs_cb_serialization = nullptr;

  // Null means the type support offers no callbacks this middleware can use; this is found out
  // before anything is sent to the agent.
  publisher->type_support_callbacks = message_callbacks_of(type_support);
  if (publisher->type_support_callbacks == nullptr) {
    return fail(publisher);
  }
  publisher->topic = create_topic(
    node_rec, publisher->topic_name, publisher->type_support_callbacks, qos_profile);
  // The order of the two tests matters, as create_on_agent reads the topic's id through the
  // pointer.
  if (publisher->topic == nullptr || !create_on_agent(publisher, node_rec)) {
    return fail(publisher);
  }
  return &publisher->publisher;
}

tela_ret_t tela_destroy_publisher(tela_node_t * node, tela_publisher_t * publisher)
{
  // Null handles report an invalid argument, while a node that does not resolve or a foreign
  // identifier reports a plain error.
  if (node == nullptr || node->data == nullptr || publisher == nullptr ||
    publisher->data == nullptr)
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  tela_daxce_node_t * node_rec = node_record(node);
  if (node_rec == nullptr || !is_daxce_tela_identifier_valid(publisher->implementation_identifier)) {
    return TELA_RET_ERROR;
  }
  auto * record = static_cast<tela_daxce_publisher_t *>(publisher->data);
  tela_context_impl_t * impl = node_rec->context;
  // The writer and the publisher go before their topic: an agent deletes
  // the entities that use a topic together with it, and would then refuse
  // the writer's deletion as unknown.
  const uint16_t requests[2] = {
    queue_delete(impl, record->datawriter_id), queue_delete(impl, record->publisher_id)};
  // Both deletions are queued first and then awaited in one run under a single timeout, rather
  // than one after the other.
  const bool deleted =
    run_xrce_session_all(impl, impl->destroy_stream, requests, 2u, impl->destroy_timeout);
  (void)destroy_topic(record->topic);
  record->topic = nullptr;
  // The record is given back even when the agent did not confirm. A timeout therefore means that
  // the local publisher is gone while its objects may remain on the agent, and a second call with
  // this handle is not a retry.
  tela_daxce_fini_publisher_memory(publisher);
  return deleted ? TELA_RET_OK : TELA_RET_TIMEOUT;
}

// Reports the profile stored at creation, exactly as the caller gave it; the agent is not asked.
tela_ret_t tela_publisher_get_actual_qos(const tela_publisher_t * publisher, tela_qos_profile_t * qos)
{
  if (publisher == nullptr || publisher->data == nullptr || qos == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  *qos = static_cast<const tela_daxce_publisher_t *>(publisher->data)->qos;
  return TELA_RET_OK;
}

}  // extern "C"
