// The communication interface: one publisher of transition events and the
// five lifecycle services, created and finalised together.

#include "com_interface.hpp"

#include <cstddef>

#include "lifecycle_msgs/msg/transition_event.h"
#include "zalidl_runtime/string.h"

namespace
{

// Sets up, publishes through and tears down an interface record that the caller owns. The services
// are treated as one indexed list, so creation, rollback and teardown can share loops, while the
// publisher is paired with the event record it sends. Full init makes the publisher first and the
// services after it; full fini goes the other way. The record must hold its zero value before a
// first init, because publisher init releases the old event contents before filling them afresh.
// Publishing rewrites that one event record, so calls on the same interface must not overlap.
constexpr size_t kServiceCount = 5u;

// In creation order; finalisation runs backwards.
constexpr const char * kServiceNames[kServiceCount] = {
  "~/change_state", "~/get_state", "~/get_available_states", "~/get_available_transitions",
  "~/get_transition_graph"};

// Holds pointers into one interface record, so it is good only while that record stays at its
// address. The struct wrapper lets a function return the array by value.
struct Services
{
  nex_service_t * at[kServiceCount];
};

// The order here must match kServiceNames and the type array in services init: index 1 is
// srv_get_state, "~/get_state" and ts_get_state. Reordering one list alone would pair a service
// with the wrong name or type.
Services services_of(nex_lifecycle_com_interface_t * com_interface)
{
  return Services{{&com_interface->srv_change_state, &com_interface->srv_get_state,
      &com_interface->srv_get_available_states, &com_interface->srv_get_available_transitions,
      &com_interface->srv_get_transition_graph}};
}

// Finalises the first `count` services, last first, going on past failures.
nex_ret_t fini_services(nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  size_t count)
{
  const Services services = services_of(com_interface);
  nex_ret_t ret = NEX_RET_OK;
  // Decrementing before use keeps the unsigned index in range: a count of 2 finalises index 1,
  // then 0, and a count of 0 does nothing.
  while (count > 0u) {
    --count;
    if (nex_service_fini(services.at[count], node) != NEX_RET_OK) {
      ret = NEX_RET_ERROR;
    }
  }
  return ret;
}

nex_ret_t fini_publisher(nex_lifecycle_com_interface_t * com_interface, nex_node_t * node)
{
  // This also runs when publisher creation has failed, on whatever the record held before that
  // call. Only the publisher's result is reported.
  lifecycle_msgs__msg__TransitionEvent__fini(&com_interface->msg);
  return nex_publisher_fini(&com_interface->pub_transition_event, node);
}

void fill_state(lifecycle_msgs__msg__State & out, const nex_lifecycle_state_t & state)
{
  out.id = state.id;
  // A label that cannot be copied keeps the text it had; the event still
  // names the right state by its id.
  (void)zalidl_runtime_c__String__assign(&out.label, state.label);
}

}  // namespace

extern "C" {

nex_lifecycle_com_interface_t nex_lifecycle_get_zero_initialized_com_interface(void)
{
  nex_lifecycle_com_interface_t com_interface{};
  com_interface.pub_transition_event = nex_get_zero_initialized_publisher();
  // The loop binds to a member of the temporary, which keeps the whole Services object alive until
  // the loop ends.
  for (nex_service_t * service : services_of(&com_interface).at) {
    *service = nex_get_zero_initialized_service();
  }
  return com_interface;
}

nex_ret_t nex_lifecycle_com_interface_publisher_init(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  const zalidl_message_type_support_t * ts_event)
{
  if (com_interface == nullptr || node == nullptr || ts_event == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_publisher_options_t options = nex_publisher_get_default_options();
  if (nex_publisher_init(
      &com_interface->pub_transition_event, node, ts_event, "~/transition_event",
      &options) != NEX_RET_OK)
  {
    (void)fini_publisher(com_interface, node);
    return NEX_RET_ERROR;
  }
  // A publication tried before the publisher existed may have filled the
  // record's labels; they are released rather than overwritten.
  lifecycle_msgs__msg__TransitionEvent__fini(&com_interface->msg);
  (void)lifecycle_msgs__msg__TransitionEvent__init(&com_interface->msg);
  return NEX_RET_OK;
}

nex_ret_t nex_lifecycle_com_interface_services_init(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  const zalidl_service_type_support_t * ts_change_state,
  const zalidl_service_type_support_t * ts_get_state,
  const zalidl_service_type_support_t * ts_get_available_states,
  const zalidl_service_type_support_t * ts_get_available_transitions,
  const zalidl_service_type_support_t * ts_get_transition_graph)
{
  const zalidl_service_type_support_t * const types[kServiceCount] = {
    ts_change_state, ts_get_state, ts_get_available_states, ts_get_available_transitions,
    ts_get_transition_graph};
  if (com_interface == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Every type is tested before the first service is made, so a null one leaves nothing to undo.
  for (const zalidl_service_type_support_t * type : types) {
    if (type == nullptr) {
      return NEX_RET_INVALID_ARGUMENT;
    }
  }
  const Services services = services_of(com_interface);
  for (size_t i = 0; i < kServiceCount; ++i) {
    const nex_service_options_t options = nex_service_get_default_options();
    // On a failure at index 2, the rollback count is 2: services 1 and 0 are finalised and the one
    // that failed is left alone.
    if (nex_service_init(services.at[i], node, types[i], kServiceNames[i], &options) !=
      NEX_RET_OK)
    {
      (void)fini_services(com_interface, node, i);
      return NEX_RET_ERROR;
    }
  }
  return NEX_RET_OK;
}

nex_ret_t nex_lifecycle_com_interface_init(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  const zalidl_message_type_support_t * ts_event,
  const zalidl_service_type_support_t * ts_change_state,
  const zalidl_service_type_support_t * ts_get_state,
  const zalidl_service_type_support_t * ts_get_available_states,
  const zalidl_service_type_support_t * ts_get_available_transitions,
  const zalidl_service_type_support_t * ts_get_transition_graph)
{
  const nex_ret_t ret = nex_lifecycle_com_interface_publisher_init(com_interface, node, ts_event);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // Services init tests these too, but its failures are all turned into NEX_RET_ERROR below.
  // Testing here keeps the invalid-argument code distinct, and the publisher already made has to
  // be undone.
  if (ts_change_state == nullptr || ts_get_state == nullptr ||
    ts_get_available_states == nullptr || ts_get_available_transitions == nullptr ||
    ts_get_transition_graph == nullptr)
  {
    (void)fini_publisher(com_interface, node);
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (nex_lifecycle_com_interface_services_init(
      com_interface, node, ts_change_state, ts_get_state, ts_get_available_states,
      ts_get_available_transitions, ts_get_transition_graph) != NEX_RET_OK)
  {
    (void)fini_publisher(com_interface, node);
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

nex_ret_t nex_lifecycle_com_interface_services_fini(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node)
{
  if (com_interface == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return fini_services(com_interface, node, kServiceCount);
}

nex_ret_t nex_lifecycle_com_interface_publisher_fini(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node)
{
  if (com_interface == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return fini_publisher(com_interface, node);
}

nex_ret_t nex_lifecycle_com_interface_fini(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node)
{
  if (com_interface == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Both results are stored before they are combined; calling the two inside the || would skip the
  // publisher after a service failure.
  const nex_ret_t services = fini_services(com_interface, node, kServiceCount);
  const nex_ret_t publisher = fini_publisher(com_interface, node);
  return services != NEX_RET_OK || publisher != NEX_RET_OK ? NEX_RET_ERROR : NEX_RET_OK;
}

nex_ret_t nex_lifecycle_com_interface_publish_notification(
  nex_lifecycle_com_interface_t * com_interface, const nex_lifecycle_state_t * start,
  const nex_lifecycle_state_t * goal)
{
  if (com_interface == nullptr || start == nullptr || goal == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Both states are rewritten on each call, so nothing from the previous event's ids remains.
  // Going from unconfigured to configuring sends start id 1 and goal id 10.
  fill_state(com_interface->msg.start_state, *start);
  fill_state(com_interface->msg.goal_state, *goal);
  return nex_publish(&com_interface->pub_transition_event, &com_interface->msg, nullptr);
}

}  // extern "C"
