// Nodes: one XRCE participant each.

#include <cstring>

#include "entities.hpp"
#include "identifier.hpp"

using tela_daxwire_detail::copy_name;
using tela_daxwire_detail::generate_participant_name;
using tela_daxwire_detail::kCreationMode;
using tela_daxwire_detail::next_object_id;
using tela_daxwire_detail::null_or_same_identifier;
using tela_daxwire_detail::queue_delete;
using tela_daxwire_detail::run_xrce_session;

namespace
{

// Returns null when get_memory has no item to give, which tela_create_node passes on as a failed
// creation.
tela_daxce_node_t * take_node_record()
{
  tela_daxce_mempool_item_t * item = get_memory(&node_memory);
  return item != nullptr ? static_cast<tela_daxce_node_t *>(item->data) : nullptr;
}

// Destroys every entity in use of one pool whose owner is `node`; stops at
// a result other than 0 or 2 and reports it.
template<typename Record, typename Handle>
bool destroy_owned(
  tela_daxce_mempool_t * pool, const tela_daxce_node_t * node, tela_node_t * node_handle,
  Handle Record::* handle, tela_ret_t (*destroy)(tela_node_t *, Handle *), tela_ret_t * result)
{
  // The allocated list holds the pool's items in use, whichever node they belong to, so the owner
  // check below picks out this node's.
  tela_daxce_mempool_item_t * item = pool->allocated;
  while (item != nullptr) {
    // The successor is read before destroy runs, because destroying gives the record back to its
    // pool and may relink the item.
    tela_daxce_mempool_item_t * next = item->next;
    auto * record = static_cast<Record *>(item->data);
    if (record->owner == node) {
      const tela_ret_t ret = destroy(node_handle, &(record->*handle));
      // A timeout does not stop the walk: tela_destroy_publisher, for one, has given its record
      // back by then, so nothing is left to retry. Any other failure ends it with the remaining
      // entities untouched.
      if (ret != TELA_RET_OK && ret != TELA_RET_TIMEOUT) {
        *result = ret;
        return false;
      }
      *result = ret;
    }
    item = next;
  }
  return true;
}

}  // namespace

extern "C" {

tela_node_t * tela_create_node(
  tela_context_t * context, const char * name, const char * namespace_)
{
  if (context == nullptr || context->impl == nullptr || name == nullptr ||
    namespace_ == nullptr || name[0] == '\0' || namespace_[0] == '\0' ||
    !null_or_same_identifier(context->implementation_identifier))
  {
    return nullptr;
  }
  // From here on the record is taken, so each later failure has to give it back through
  // tela_daxce_fini_node_memory.
  tela_daxce_node_t * node = take_node_record();
  if (node == nullptr) {
    return nullptr;
  }
  tela_context_impl_t * impl = context->impl;
  node->context = impl;
  node->node.implementation_identifier = tela_get_implementation_identifier();
  // The public handle lives inside the record and points back to it; the other functions get from
  // handle to record through data.
  node->node.data = node;
  // These point into the record's own buffers, which copy_name fills below, so the handle does not
  // depend on the caller's strings.
  node->node.name = node->node_name;
  node->node.namespace_ = node->node_namespace;
  node->node.context = nullptr;

  if (!copy_name(node->node_name, name) || !copy_name(node->node_namespace, namespace_)) {
    tela_daxce_fini_node_memory(&node->node);
    return nullptr;
  }
  // The id is drawn only once both names are accepted, so a refused name uses none up.
  node->participant_id = next_object_id(&impl->id_participant, DAX_KIND_PARTICIPANT);

  char participant_name[TELA_DAXCE_NAME_BUFFER_SIZE];
  (void)generate_participant_name(
    node->node_name, node->node_namespace, participant_name, sizeof(participant_name));
  // The domain travels as 16 bits.
  const auto domain_id = static_cast<int16_t>(static_cast<uint16_t>(context->actual_domain_id));
  // This only writes the request into the creation stream; run_xrce_session below carries it to
  // the agent. A domain of 40000 is passed as -25536, which has the same 16 bits.
  const uint16_t request = dax_buffer_create_participant_bin(
    &impl->session, *impl->creation_stream, node->participant_id, domain_id, participant_name,
    kCreationMode);
  if (!run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout)) {
    tela_daxce_fini_node_memory(&node->node);
    return nullptr;
  }
  return &node->node;
}

tela_ret_t tela_destroy_node(tela_node_t * node)
{
  if (node == nullptr || node->data == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (!null_or_same_identifier(node->implementation_identifier)) {
    return TELA_RET_ERROR;
  }
  auto * record = static_cast<tela_daxce_node_t *>(node->data);
  // A record that is no longer in use is refused before its context is read.
  if (!tela_daxce_is_in_use(&node_memory, record) || record->context == nullptr) {
    return TELA_RET_ERROR;
  }

  tela_ret_t result = TELA_RET_OK;
  // Entities go before the participant they were created under. The short-circuit stops at the
  // first pool that fails, and the node then stays in use with its participant, so the caller can
  // destroy it again.
  if (!destroy_owned(&publisher_memory, record, node, &tela_daxce_publisher_t::publisher,
    tela_destroy_publisher, &result) ||
    !destroy_owned(&subscription_memory, record, node, &tela_daxce_subscription_t::subscription,
    tela_destroy_subscription, &result) ||
    !destroy_owned(&service_memory, record, node, &tela_daxce_service_t::service,
    tela_destroy_service, &result) ||
    !destroy_owned(&client_memory, record, node, &tela_daxce_client_t::client,
    tela_destroy_client, &result))
  {
    return result;
  }

  tela_context_impl_t * impl = record->context;
  const uint16_t request = queue_delete(impl, record->participant_id);
  const bool deleted = run_xrce_session(impl, impl->destroy_stream, request, impl->destroy_timeout);
  // The record goes back whether or not the agent confirmed, so after a timeout from this step the
  // handle must not be used again.
  tela_daxce_fini_node_memory(node);
  return deleted ? result : TELA_RET_TIMEOUT;
}

const tela_guard_condition_t * tela_node_get_graph_guard_condition(const tela_node_t * node)
{
  if (node == nullptr || node->data == nullptr) {
    return nullptr;
  }
  const auto * record = static_cast<const tela_daxce_node_t *>(node->data);
  // The guard condition belongs to the context, so all nodes of one context return the same
  // pointer.
  return record->context != nullptr ? &record->context->graph_guard_condition : nullptr;
}

tela_ret_t tela_node_assert_liveliness(const tela_node_t * node)
{
  (void)node;
  return TELA_RET_UNSUPPORTED;
}

}  // extern "C"
