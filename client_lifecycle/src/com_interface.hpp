// The operations of the communication interface. Only the state machine
// uses them, so they are not part of the library's public headers.

#ifndef NEX_LIFECYCLE__SRC__COM_INTERFACE_HPP_
#define NEX_LIFECYCLE__SRC__COM_INTERFACE_HPP_

#include "nex/node.h"
#include "nex/types.h"
#include "nex_lifecycle/com_interface.h"
#include "nex_lifecycle/transition_map.h"
#include "zalidl_runtime/type_support.h"

extern "C" {

// Creates the publisher, initialises the event record and creates the five
// services. NEX_RET_INVALID_ARGUMENT for a null interface, node or event
// type support, or a null service type support (the publisher is then
// finalised again); NEX_RET_ERROR when an entity cannot be created. Every
// failure undoes what the call made.
nex_ret_t nex_lifecycle_com_interface_init(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  const zalidl_message_type_support_t * ts_event,
  const zalidl_service_type_support_t * ts_change_state,
  const zalidl_service_type_support_t * ts_get_state,
  const zalidl_service_type_support_t * ts_get_available_states,
  const zalidl_service_type_support_t * ts_get_available_transitions,
  const zalidl_service_type_support_t * ts_get_transition_graph);

// Creates only the publisher and initialises the event record.
// NEX_RET_INVALID_ARGUMENT for a null argument; NEX_RET_ERROR when the
// publisher cannot be created (the record and publisher are finalised).
nex_ret_t nex_lifecycle_com_interface_publisher_init(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  const zalidl_message_type_support_t * ts_event);

// Creates only the five services. NEX_RET_INVALID_ARGUMENT for a null
// argument; NEX_RET_ERROR when a service cannot be created (those made
// before it are finalised, last first).
nex_ret_t nex_lifecycle_com_interface_services_init(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node,
  const zalidl_service_type_support_t * ts_change_state,
  const zalidl_service_type_support_t * ts_get_state,
  const zalidl_service_type_support_t * ts_get_available_states,
  const zalidl_service_type_support_t * ts_get_available_transitions,
  const zalidl_service_type_support_t * ts_get_transition_graph);

// Finalises the services (last first), the event record and the publisher,
// going on past failures. NEX_RET_INVALID_ARGUMENT for a null argument;
// NEX_RET_ERROR when a service or the publisher failed to finalise.
nex_ret_t nex_lifecycle_com_interface_fini(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node);

// Finalises the event record, then the publisher. NEX_RET_INVALID_ARGUMENT
// for a null argument; otherwise the code of nex_publisher_fini.
nex_ret_t nex_lifecycle_com_interface_publisher_fini(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node);

// Finalises the five services, last first. NEX_RET_INVALID_ARGUMENT for a
// null argument; NEX_RET_ERROR when any failed to finalise.
nex_ret_t nex_lifecycle_com_interface_services_fini(
  nex_lifecycle_com_interface_t * com_interface, nex_node_t * node);

// Fills the event's start and goal states (id and a copy of the label; a
// failed label copy keeps the label it had) and publishes the event.
// NEX_RET_INVALID_ARGUMENT for a null interface, start or goal; otherwise the
// code of nex_publish: NEX_RET_OK, NEX_RET_PUBLISHER_INVALID for a publisher
// that was never made, NEX_RET_ERROR when the middleware fails.
nex_ret_t nex_lifecycle_com_interface_publish_notification(
  nex_lifecycle_com_interface_t * com_interface, const nex_lifecycle_state_t * start,
  const nex_lifecycle_state_t * goal);

}  // extern "C"

#endif  // NEX_LIFECYCLE__SRC__COM_INTERFACE_HPP_
