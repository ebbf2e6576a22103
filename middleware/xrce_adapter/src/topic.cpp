// Topics: one per publisher and one per subscription.

#include "entities.hpp"

namespace tela_daxwire_detail
{

// Takes a record from the topic pool, builds both names, then asks the agent to create the topic
// and waits for its answer. The caller gets either a confirmed topic or null, with the record
// given back on each failure after it was obtained.
tela_daxce_topic_t * create_topic(
  tela_daxce_node_t * node, const char * topic_name,
  const zalidl_daxwire_message_callbacks_t * message_type_support_callbacks,
  const tela_qos_profile_t * qos_profile)
{
  (void)qos_profile;
  if (node == nullptr || node->context == nullptr) {
    return nullptr;
  }
  tela_daxce_mempool_item_t * item = get_memory(&topics_memory);
  if (item == nullptr) {
    return nullptr;
  }
  auto * topic = static_cast<tela_daxce_topic_t *>(item->data);
  tela_context_impl_t * impl = node->context;
  topic->message_type_support_callbacks = message_type_support_callbacks;
  topic->owner = node;
  topic->topic_id = next_object_id(&impl->id_topic, DAX_KIND_TOPIC);

  char full_topic_name[TELA_DAXCE_NAME_BUFFER_SIZE];
  char type_name[kTypeNameSize];
  // Both names are built before the request is queued, so a name that does not fit never reaches
  // the session.
  if (!generate_topic_name(topic_name, full_topic_name, sizeof(full_topic_name)) ||
    !generate_type_name(message_type_support_callbacks, type_name, sizeof(type_name)))
  {
    tela_daxce_fini_topic_memory(topic);
    return nullptr;
  }
  const uint16_t request = dax_buffer_create_topic_bin(
    &impl->session, *impl->creation_stream, topic->topic_id, node->participant_id,
    full_topic_name, type_name, kCreationMode);
  if (!run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout)) {
    tela_daxce_fini_topic_memory(topic);
    return nullptr;
  }
  return topic;
}

// Needs the owner chain intact, since the session is reached through the node's context; destroy a
// topic before its node is torn down.
tela_ret_t destroy_topic(tela_daxce_topic_t * topic)
{
  if (topic == nullptr || topic->owner == nullptr || topic->owner->context == nullptr) {
    return TELA_RET_ERROR;
  }
  tela_context_impl_t * impl = topic->owner->context;
  const uint16_t request = queue_delete(impl, topic->topic_id);
  const bool deleted = run_xrce_session(impl, impl->destroy_stream, request, impl->destroy_timeout);
  // The record is released even when the agent did not confirm in time. After a time-out result
  // the pointer is just as dead as after success, so do not retry with it.
  tela_daxce_fini_topic_memory(topic);
  return deleted ? TELA_RET_OK : TELA_RET_TIMEOUT;
}

// Counts through the publishers and subscriptions in use, not through the topic pool. A node with
// two publishers and one subscription, each holding a topic, gives 3, even if all three use the
// same topic name.
size_t topic_count(const tela_daxce_node_t * node)
{
  size_t count = 0u;
  for (const tela_daxce_mempool_item_t * i = publisher_memory.allocated; i != nullptr; i = i->next) {
    const auto * publisher = static_cast<const tela_daxce_publisher_t *>(i->data);
    count += publisher->owner == node && publisher->topic != nullptr ? 1u : 0u;
  }
  for (const tela_daxce_mempool_item_t * i = subscription_memory.allocated; i != nullptr;
    i = i->next)
  {
    const auto * subscription = static_cast<const tela_daxce_subscription_t *>(i->data);
    count += subscription->owner == node && subscription->topic != nullptr ? 1u : 0u;
  }
  return count;
}

}  // namespace tela_daxwire_detail
