// The get_state and get_available_states answers, and the three servers that
// put the lifecycle services into an executor.

#include <cstddef>
#include <cstring>

#include "corva/error_handling.h"
#include "lifecycle_msgs/srv/get_available_states.h"
#include "lifecycle_msgs/srv/get_state.h"
#include "nexa_lifecycle/lifecycle_node.h"
#include "zalidl_runtime/string.h"

namespace
{

// Copies the state's label into the answer. A label that fits the room made
// at creation is copied in place, so answering does not allocate; a longer
// one takes a new buffer. False when that fails: the label keeps its text.
bool copy_label(zalidl_runtime_c__String & label, const char * text)
{
  if (text == nullptr) {
    return false;
  }
  const size_t length = std::strlen(text);
  if (label.data != nullptr && length < label.capacity) {
    std::memcpy(label.data, text, length + 1u);
    label.size = length;
    return true;
  }
  return zalidl_runtime_c__String__assign(&label, text);
}

nexa_lifecycle_node_t * node_of(void * context)
{
  return context != nullptr ?
         static_cast<nexa_lifecycle_service_context_t *>(context)->lifecycle_node : nullptr;
}

// The machine behind a service call, or null when there is none to answer
// from.
const nex_lifecycle_state_machine_t * machine_of(void * context)
{
  const nexa_lifecycle_node_t * lifecycle_node = node_of(context);
  return lifecycle_node != nullptr ? lifecycle_node->state_machine : nullptr;
}

using ServiceOf = nex_service_t nex_lifecycle_com_interface_t::*;

// Adds one lifecycle service of the node to the executor. The executor does
// its own argument tests (a null executor among them).
nex_ret_t add_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor, ServiceOf service,
  void * request, void * response, nexa_service_callback_with_context_t callback)
{
  nexa_lifecycle_node_t * lifecycle_node = context->lifecycle_node;
  // A node made without its services has zero records here; adding them
  // would make every pass of the executor fail.
  if (lifecycle_node->state_machine == nullptr ||
    (lifecycle_node->state_machine->com_interface.*service).impl == nullptr)
  {
    return NEX_RET_ERROR;
  }
  if (nexa_executor_add_service_with_context(
      executor, &(lifecycle_node->state_machine->com_interface.*service), request, response,
      callback, context) != NEX_RET_OK)
  {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

void nexa_lifecycle_get_state_callback(const void * request, void * response, void * context)
{
  (void)request;
  const nex_lifecycle_state_machine_t * machine = machine_of(context);
  if (response == nullptr || machine == nullptr || machine->current_state == nullptr) {
    return;
  }
  lifecycle_msgs__msg__State & answer =
    static_cast<lifecycle_msgs__srv__GetState_Response *>(response)->current_state;
  answer.id = machine->current_state->id;
  if (!copy_label(answer.label, machine->current_state->label)) {
    corva_reset_error();
  }
}

void nexa_lifecycle_get_available_states_callback(
  const void * request, void * response, void * context)
{
  (void)request;
  const nex_lifecycle_state_machine_t * machine = machine_of(context);
  if (response == nullptr || machine == nullptr) {
    return;
  }
  lifecycle_msgs__msg__State__Sequence & answer =
    static_cast<lifecycle_msgs__srv__GetAvailableStates_Response *>(response)->available_states;
  // The elements were made at creation; states registered since then have
  // none and are left out rather than written past the end.
  const nex_lifecycle_transition_map_t & map = machine->transition_map;
  const size_t count = map.states_size < answer.capacity ? map.states_size : answer.capacity;
  bool copied = true;
  for (size_t i = 0; i < count; ++i) {
    answer.data[i].id = map.states[i].id;
    copied = copy_label(answer.data[i].label, map.states[i].label) && copied;
  }
  answer.size = count;
  if (!copied) {
    corva_reset_error();
  }
}

nex_ret_t nexa_lifecycle_init_get_state_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor)
{
  if (context == nullptr || context->lifecycle_node == nullptr || executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nexa_lifecycle_node_t * node = context->lifecycle_node;
  return add_server(context, executor, &nex_lifecycle_com_interface_t::srv_get_state,
           &node->get_state_request, &node->get_state_response,
           nexa_lifecycle_get_state_callback);
}

nex_ret_t nexa_lifecycle_init_get_available_states_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor)
{
  if (executor == nullptr || context == nullptr || context->lifecycle_node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nexa_lifecycle_node_t * node = context->lifecycle_node;
  return add_server(context, executor, &nex_lifecycle_com_interface_t::srv_get_available_states,
           &node->get_available_states_request, &node->get_available_states_response,
           nexa_lifecycle_get_available_states_callback);
}

nex_ret_t nexa_lifecycle_init_change_state_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor)
{
  if (context == nullptr || context->lifecycle_node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nexa_lifecycle_node_t * node = context->lifecycle_node;
  return add_server(context, executor, &nex_lifecycle_com_interface_t::srv_change_state,
           &node->change_state_request, &node->change_state_response,
           nexa_lifecycle_change_state_callback);
}

}  // extern "C"
