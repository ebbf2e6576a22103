// Subscriptions: a topic, a subscriber and a data reader on the agent, and a
// standing read request that makes the agent deliver the reader's samples.

#include "daxwire_client/read_access.h"
#include "entities.hpp"
#include "identifier.hpp"

using tela_daxwire_detail::convert_qos_profile;
using tela_daxwire_detail::copy_name;
using tela_daxwire_detail::create_topic;
using tela_daxwire_detail::destroy_topic;
using tela_daxwire_detail::input_stream_for;
using tela_daxwire_detail::is_daxce_tela_identifier_valid;
using tela_daxwire_detail::kCreationMode;
using tela_daxwire_detail::message_callbacks_of;
using tela_daxwire_detail::next_object_id;
using tela_daxwire_detail::node_record;
using tela_daxwire_detail::queue_delete;
using tela_daxwire_detail::run_xrce_session;
using tela_daxwire_detail::run_xrce_session_all;
using tela_daxwire_detail::unlimited_delivery;

namespace
{

// Returns null when the pool has no free record. The contents are not cleared here, so the caller
// has to set the fields it relies on.
tela_daxce_subscription_t * take_subscription_record()
{
  tela_daxce_mempool_item_t * item = get_memory(&subscription_memory);
  return item != nullptr ? static_cast<tela_daxce_subscription_t *>(item->data) : nullptr;
}

// Undoes a creation that stopped halfway and returns null, so that callers can leave with a single
// return statement. It reads the topic pointer, which must therefore be null or valid before the
// first call.
tela_subscription_t * fail(tela_daxce_subscription_t * subscription)
{
  if (subscription->topic != nullptr) {
    tela_daxce_fini_topic_memory(subscription->topic);
    subscription->topic = nullptr;
  }
  tela_daxce_fini_subscription_memory(&subscription->subscription);
  return nullptr;
}

// Creates the subscriber under the node's participant, then the data reader that joins it to the
// topic, and last asks for the data. The record's topic and profile must be set beforehand. On
// false the caller cleans up.
bool create_on_agent(tela_daxce_subscription_t * subscription, tela_daxce_node_t * node)
{
  tela_context_impl_t * impl = node->context;
  subscription->subscriber_id = next_object_id(&impl->id_subscriber, DAX_KIND_SUBSCRIBER);
  uint16_t request = dax_buffer_create_subscriber_bin(
    &impl->session, *impl->creation_stream, subscription->subscriber_id, node->participant_id,
    kCreationMode);
  // The reader's creation names the subscriber's id, so the agent's answer is awaited before going
  // on.
  if (!run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout)) {
    return false;
  }
  // The profile goes with the reader; the subscriber is created without one.
  subscription->datareader_id = next_object_id(&impl->id_datareader, DAX_KIND_DATAREADER);
  request = dax_buffer_create_datareader_bin(
    &impl->session, *impl->creation_stream, subscription->datareader_id,
    subscription->subscriber_id, subscription->topic->topic_id, kCreationMode,
    convert_qos_profile(&subscription->qos));
  if (!run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout)) {
    return false;
  }
  // The read request's answer is the data itself. It goes out at once, so
  // that the agent knows of the reader before a sample sent after this call
  // on the best-effort stream (which would overtake it otherwise).
  const DataDeliveryControl control = unlimited_delivery();
  (void)dax_buffer_request_data(
    &impl->session, *impl->creation_stream, subscription->datareader_id,
    *input_stream_for(impl, &subscription->qos), &control);
  dax_flash_output_streams(&impl->session);
  // True means that both creations succeeded. The read request is not waited for, as no status
  // follows it.
  return true;
}

}  // namespace

extern "C" {

// Fills a pool record, creates the topic and then the agent's objects, and returns null on
// failure. The options argument has no effect: the handle gets the defaults.
tela_subscription_t * tela_create_subscription(
  const tela_node_t * node, const zalidl_message_type_support_t * type_support,
  const char * topic_name, const tela_qos_profile_t * qos_policies,
  const tela_subscription_options_t * subscription_options)
{
  (void)subscription_options;
  tela_daxce_node_t * node_rec = node_record(node);
  if (type_support == nullptr || node_rec == nullptr || topic_name == nullptr ||
    topic_name[0] == '\0' || qos_policies == nullptr)
  {
    return nullptr;
  }
  // From here on a failure has to leave through fail(), or the record would be lost to the pool.
  tela_daxce_subscription_t * subscription = take_subscription_record();
  if (subscription == nullptr) {
    return nullptr;
  }
  // Must precede the first fail(), which releases a topic that is not null: a reused record could
  // still hold the pointer of its previous subscription.
  subscription->topic = nullptr;
  subscription->subscription.implementation_identifier = tela_get_implementation_identifier();
  subscription->subscription.data = subscription;
  subscription->subscription.topic_name = subscription->topic_name;
  subscription->subscription.options = tela_get_default_subscription_options();
  subscription->subscription.can_loan_messages = false;
  // The handle's topic_name points into the record, so the name is copied there and the caller's
  // string may go afterwards.
  if (!copy_name(subscription->topic_name, topic_name)) {
    return fail(subscription);
  }
  subscription->owner = node_rec;
  // Stored before create_on_agent(), which takes the reader's QoS and the input stream from this
  // copy. The sample buffers read it later too, for the lifespan of untaken samples.
  subscription->qos = *qos_policies;
  // Starts the drop record afresh, so that losses of an earlier user of this record are not
  // reported here.
  subscription->dropped = tela_daxce_dropped_t{};

  subscription->type_support_callbacks = message_callbacks_of(type_support);
  if (subscription->type_support_callbacks == nullptr) {
    return fail(subscription);
  }
  subscription->topic = create_topic(
    node_rec, subscription->topic_name, subscription->type_support_callbacks, qos_policies);
  // The order of the two tests matters: create_on_agent() reads the topic's id and must not run
  // without a topic.
  if (subscription->topic == nullptr || !create_on_agent(subscription, node_rec)) {
    return fail(subscription);
  }
  return &subscription->subscription;
}

// Takes the subscription down on the agent and then locally. The local part runs even if the agent
// does not confirm, so the handle is invalid after TELA_RET_TIMEOUT as well.
tela_ret_t tela_destroy_subscription(tela_node_t * node, tela_subscription_t * subscription)
{
  if (node == nullptr || node->data == nullptr || subscription == nullptr ||
    subscription->data == nullptr)
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  tela_daxce_node_t * node_rec = node_record(node);
  if (node_rec == nullptr ||
    !is_daxce_tela_identifier_valid(subscription->implementation_identifier))
  {
    return TELA_RET_ERROR;
  }
  auto * record = static_cast<tela_daxce_subscription_t *>(subscription->data);
  tela_context_impl_t * impl = node_rec->context;
  // Ends the standing read request first, so that the agent stops delivering before the reader
  // goes. Its result does not affect the return value.
  const uint16_t cancel =
    dax_buffer_cancel_data(&impl->session, *impl->destroy_stream, record->datareader_id);
  (void)run_xrce_session(impl, impl->destroy_stream, cancel, impl->destroy_timeout);
  // The reader and the subscriber go before their topic (see the publisher).
  const uint16_t requests[2] = {
    queue_delete(impl, record->datareader_id), queue_delete(impl, record->subscriber_id)};
  // Braced initialisers are evaluated left to right, so the reader's delete was queued ahead of
  // the subscriber's. One call then waits for both instead of one wait after each.
  const bool deleted =
    run_xrce_session_all(impl, impl->destroy_stream, requests, 2u, impl->destroy_timeout);
  (void)destroy_topic(record->topic);
  // The record returns to the pool below and should not carry a pointer to a topic already given
  // up.
  record->topic = nullptr;
  // Samples left for this record would otherwise reach the next entity that
  // takes the record from the pool.
  tela_daxce_release_static_input_buffers_of(record);
  tela_daxce_fini_subscription_memory(subscription);
  // Reports only the deletion of the reader and the subscriber; the topic's result is discarded
  // above.
  return deleted ? TELA_RET_OK : TELA_RET_TIMEOUT;
}

// Gives back the profile stored at creation, as the caller passed it, without asking the agent.
tela_ret_t tela_subscription_get_actual_qos(
  const tela_subscription_t * subscription, tela_qos_profile_t * qos)
{
  if (subscription == nullptr || subscription->data == nullptr || qos == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  *qos = static_cast<const tela_daxce_subscription_t *>(subscription->data)->qos;
  return TELA_RET_OK;
}

}  // extern "C"
