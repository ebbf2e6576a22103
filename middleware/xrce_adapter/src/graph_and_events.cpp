// Graph queries and QoS event initialisers. The agent tells a client nothing
// about the rest of the data space, so every graph query answers that it is
// not offered and leaves its output as it came. A QoS event is filled for its
// entity and kind, so the client library can hold and wait on it; taking one
// is not offered.

#include "identifier.hpp"
#include "tela_daxwire/tela_daxwire.h"

using tela_daxwire_detail::null_or_same_identifier;

namespace
{

// One body serves publishers and subscriptions, because both handles have the fields data and
// implementation_identifier. Nothing is written to the event until the last check has passed, so a
// refused call leaves it as it came.
template<typename Handle>
tela_ret_t event_init(tela_event_t * event, const Handle * entity, tela_event_type_t event_type)
{
  if (event == nullptr || entity == nullptr || entity->data == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // An entity with no identifier set passes; just one that carries another implementation's text
  // is refused.
  if (!null_or_same_identifier(entity->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  // The valid kinds run from TELA_EVENT_LIVELINESS_CHANGED up to, but not including,
  // TELA_EVENT_INVALID. The check depends on that order in the enumeration.
  if (event_type < TELA_EVENT_LIVELINESS_CHANGED || event_type >= TELA_EVENT_INVALID) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  event->implementation_identifier = tela_get_implementation_identifier();
  // The event borrows the entity's record and does not own it, so it must not be used once the
  // entity has been destroyed.
  event->data = entity->data;
  event->event_type = event_type;
  return TELA_RET_OK;
}

}  // namespace

extern "C" {

tela_ret_t tela_publisher_event_init(
  tela_event_t * tela_event, const tela_publisher_t * publisher, tela_event_type_t event_type)
{
  return event_init(tela_event, publisher, event_type);
}

tela_ret_t tela_subscription_event_init(
  tela_event_t * tela_event, const tela_subscription_t * subscription,
  tela_event_type_t event_type)
{
  return event_init(tela_event, subscription, event_type);
}

// The arguments have no names because none is looked at: even null pointers get this same answer,
// and the arrays of the caller remain the caller's to clean up.
tela_ret_t tela_get_node_names(const tela_node_t *, corva_string_array_t *, corva_string_array_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_node_names_with_enclaves(
  const tela_node_t *, corva_string_array_t *, corva_string_array_t *, corva_string_array_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// The allocator is not used here or in the queries below, so no answer leaves memory to free.
tela_ret_t tela_get_topic_names_and_types(
  const tela_node_t *, corva_allocator_t *, bool, tela_names_and_types_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_service_names_and_types(
  const tela_node_t *, corva_allocator_t *, tela_names_and_types_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_publisher_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, bool,
  tela_names_and_types_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_subscriber_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, bool,
  tela_names_and_types_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_service_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, tela_names_and_types_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_client_names_and_types_by_node(
  const tela_node_t *, corva_allocator_t *, const char *, const char *, tela_names_and_types_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// The count is not set to 0: a caller that skips the return code would read whatever the variable
// held before.
tela_ret_t tela_count_publishers(const tela_node_t *, const char *, size_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_count_subscribers(const tela_node_t *, const char *, size_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_publishers_info_by_topic(
  const tela_node_t *, corva_allocator_t *, const char *, bool, tela_topic_endpoint_info_array_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_subscriptions_info_by_topic(
  const tela_node_t *, corva_allocator_t *, const char *, bool, tela_topic_endpoint_info_array_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// The flag is left alone, so this answer means "not known" and not "no server". Code that waits
// for a service has to look at the return code, or it may wait on a flag that does not change.
tela_ret_t tela_service_server_is_available(const tela_node_t *, const tela_client_t *, bool *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publisher_get_network_flow_endpoints(
  const tela_publisher_t *, corva_allocator_t *, tela_network_flow_endpoint_array_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// As with the publisher's query, the array is not even initialised here; it keeps the state the
// caller gave it.
tela_ret_t tela_subscription_get_network_flow_endpoints(
  const tela_subscription_t *, corva_allocator_t *, tela_network_flow_endpoint_array_t *)
{
  return TELA_RET_UNSUPPORTED;
}

}  // extern "C"
