// Making an application's node a managed node, and finishing it again.

#include <cstddef>

#include "corva/error_handling.h"
#include "lifecycle_msgs/msg/state.h"
#include "lifecycle_msgs/msg/transition_event__type_support.h"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "lifecycle_msgs/srv/get_available_states__type_support.h"
#include "lifecycle_msgs/srv/get_available_transitions__type_support.h"
#include "lifecycle_msgs/srv/get_state__type_support.h"
#include "nexa_lifecycle/lifecycle_node.h"
#include "zalidl_runtime/string.h"

namespace
{

// Room for the longest label of the default lifecycle ("transition_failure")
// and more. An answer's labels are copied into it instead of allocating, and a
// request's label is read only into the room its record has: without room, a
// peer that names its transition as well as numbering it would go unanswered.
constexpr char kLabelRoom[] = "                   ";
static_assert(sizeof(kLabelRoom) == 20u, "19 characters of room and the terminator");

void make_room(zalidl_runtime_c__String & label)
{
  (void)zalidl_runtime_c__String__assign(&label, kLabelRoom);
}

// One element per state the machine holds, each with room for its label;
// the answer starts empty.
void prepare_available_states(lifecycle_msgs__msg__State__Sequence & states, uint32_t count)
{
  lifecycle_msgs__msg__State__Sequence__fini(&states);
  if (!lifecycle_msgs__msg__State__Sequence__init(&states, count)) {
    return;
  }
  states.size = 0u;
  for (size_t i = 0; i < states.capacity; ++i) {
    make_room(states.data[i].label);
  }
}

}  // namespace

extern "C" {

nex_ret_t nexa_make_node_a_lifecycle_node(
  nexa_lifecycle_node_t * lifecycle_node, nex_node_t * node,
  nex_lifecycle_state_machine_t * state_machine, const corva_allocator_t * allocator,
  bool enable_com_interface)
{
  if (lifecycle_node == nullptr || node == nullptr || allocator == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  lifecycle_node->node = node;
  lifecycle_node->enable_com_interface = enable_com_interface;

  nex_lifecycle_state_machine_options_t options =
    nex_lifecycle_get_default_state_machine_options();
  options.enable_com_interface = enable_com_interface;
  options.allocator = *allocator;
  // The transition graph has no type of its own: it is served with the
  // available-transitions type.
  if (nex_lifecycle_state_machine_init(
      state_machine, node,
      zalidl_typesupport_c__get_message_type_support_handle__lifecycle_msgs__msg__TransitionEvent(),
      zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState(),
      zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetState(),
      zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetAvailableStates(),
      zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetAvailableTransitions(),
      zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__GetAvailableTransitions(),
      &options) != NEX_RET_OK)
  {
    return NEX_RET_ERROR;
  }
  lifecycle_node->state_machine = state_machine;

  // A record that cannot be initialised is answered as it stands; the node
  // itself works without it.
  (void)lifecycle_msgs__srv__ChangeState_Request__init(&lifecycle_node->change_state_request);
  make_room(lifecycle_node->change_state_request.transition.label);
  (void)lifecycle_msgs__srv__ChangeState_Response__init(&lifecycle_node->change_state_response);
  (void)lifecycle_msgs__srv__GetState_Request__init(&lifecycle_node->get_state_request);
  (void)lifecycle_msgs__srv__GetState_Response__init(&lifecycle_node->get_state_response);
  make_room(lifecycle_node->get_state_response.current_state.label);
  (void)lifecycle_msgs__srv__GetAvailableStates_Request__init(
    &lifecycle_node->get_available_states_request);
  (void)lifecycle_msgs__srv__GetAvailableStates_Response__init(
    &lifecycle_node->get_available_states_response);
  prepare_available_states(lifecycle_node->get_available_states_response.available_states,
    state_machine->transition_map.states_size);
  return NEX_RET_OK;
}

nex_ret_t nexa_lifecycle_node_fini(nexa_lifecycle_node_t * lifecycle_node, nex_node_t * node)
{
  if (lifecycle_node == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (nex_lifecycle_state_machine_fini(lifecycle_node->state_machine, lifecycle_node->node) !=
    NEX_RET_OK)
  {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  lifecycle_msgs__srv__GetState_Request__fini(&lifecycle_node->get_state_request);
  lifecycle_msgs__srv__GetState_Response__fini(&lifecycle_node->get_state_response);
  lifecycle_msgs__srv__ChangeState_Request__fini(&lifecycle_node->change_state_request);
  lifecycle_msgs__srv__ChangeState_Response__fini(&lifecycle_node->change_state_response);
  lifecycle_msgs__srv__GetAvailableStates_Request__fini(
    &lifecycle_node->get_available_states_request);
  lifecycle_msgs__srv__GetAvailableStates_Response__fini(
    &lifecycle_node->get_available_states_response);
  return NEX_RET_OK;
}

}  // extern "C"
