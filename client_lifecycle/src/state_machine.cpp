// The lifecycle state machine: creation and removal of its entities and map,
// and the triggering of transitions.

#include <cstring>

#include "com_interface.hpp"
#include "corva/error_handling.h"
#include "nex_lifecycle/default_state_machine.h"
#include "nex_lifecycle/state_machine.h"

namespace
{

// Brings a lifecycle state machine up and down and moves it from state to state. Init creates the
// publisher, plus the services if the options ask for them, and then fills the default states;
// fini removes the entities and frees the map. A trigger looks for a match among the transitions
// that leave the current state, moves current_state to the goal and, on request, publishes the
// change. The machine must start zero-initialised, because init reads its entity handles to tell
// whether it is already live.
bool is_made(const nex_lifecycle_com_interface_t & com)
{
  // One handle is enough: a machine made without services has only the publisher.
  return com.pub_transition_event.impl != nullptr || com.srv_change_state.impl != nullptr ||
         com.srv_get_state.impl != nullptr || com.srv_get_available_states.impl != nullptr ||
         com.srv_get_available_transitions.impl != nullptr ||
         com.srv_get_transition_graph.impl != nullptr;
}

// Returns the first match in registration order, as a pointer into the state's own list. It is
// good until another transition leaving that state is registered or the map is freed, since either
// may move or release the list.
template<typename Matches>
nex_lifecycle_transition_t * find_transition(const nex_lifecycle_state_t * state, Matches matches)
{
  if (state == nullptr || state->valid_transitions == nullptr) {
    return nullptr;
  }
  for (uint32_t i = 0; i < state->valid_transition_size; ++i) {
    if (matches(state->valid_transitions[i])) {
      return &state->valid_transitions[i];
    }
  }
  return nullptr;
}

nex_ret_t trigger(
  nex_lifecycle_state_machine_t * state_machine, const nex_lifecycle_transition_t * transition,
  bool publish_notification)
{
  // A lookup that matched nothing arrives as null, so an id or label that does not leave the
  // current state is refused here with the state unchanged.
  if (transition == nullptr || transition->goal == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  state_machine->current_state = transition->goal;
  if (publish_notification &&
    nex_lifecycle_com_interface_publish_notification(
      &state_machine->com_interface, transition->start, transition->goal) != NEX_RET_OK)
  {
    // The move stands: the node is in the goal state although no event went
    // out.
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

// A state with no outgoing transition has a null list, so a default machine in finalized refuses a
// trigger before any lookup.
bool can_trigger(const nex_lifecycle_state_machine_t * state_machine)
{
  return state_machine != nullptr && state_machine->current_state != nullptr &&
         state_machine->current_state->valid_transitions != nullptr;
}

}  // namespace

extern "C" {

nex_lifecycle_state_machine_options_t nex_lifecycle_get_default_state_machine_options(void)
{
  return nex_lifecycle_state_machine_options_t{true, true, corva_get_default_allocator()};
}

nex_lifecycle_state_machine_t nex_lifecycle_get_zero_initialized_state_machine(void)
{
  nex_lifecycle_state_machine_t state_machine{};
  state_machine.current_state = nullptr;
  state_machine.transition_map = nex_lifecycle_get_zero_initialized_transition_map();
  state_machine.com_interface = nex_lifecycle_get_zero_initialized_com_interface();
  // The default options bring a valid allocator, which fini needs to free the map even on a
  // machine that was never initialised.
  state_machine.options = nex_lifecycle_get_default_state_machine_options();
  return state_machine;
}

nex_ret_t nex_lifecycle_state_machine_init(
  nex_lifecycle_state_machine_t * state_machine, nex_node_t * node,
  const zalidl_message_type_support_t * ts_event,
  const zalidl_service_type_support_t * ts_change_state,
  const zalidl_service_type_support_t * ts_get_state,
  const zalidl_service_type_support_t * ts_get_available_states,
  const zalidl_service_type_support_t * ts_get_available_transitions,
  const zalidl_service_type_support_t * ts_get_transition_graph,
  const nex_lifecycle_state_machine_options_t * state_machine_options)
{
  if (state_machine == nullptr || node == nullptr || state_machine_options == nullptr ||
    !corva_allocator_is_valid(&state_machine_options->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A live machine is refused before anything changes: undoing a failed init
  // would otherwise finalise the entities it already serves with.
  if (is_made(state_machine->com_interface)) {
    return NEX_RET_ERROR;
  }
  // Copied before anything is made, and kept even if init fails: fini frees the map with this
  // allocator, so it must stay usable until then.
  state_machine->options = *state_machine_options;
  // A state the application registers later moves the current state along.
  state_machine->transition_map.in_state_machine = true;
  nex_lifecycle_com_interface_t * com = &state_machine->com_interface;
  const nex_ret_t made = state_machine->options.enable_com_interface ?
    nex_lifecycle_com_interface_init(
    com, node, ts_event, ts_change_state, ts_get_state, ts_get_available_states,
    ts_get_available_transitions, ts_get_transition_graph) :
    nex_lifecycle_com_interface_publisher_init(com, node, ts_event);
  // The com interface calls undo their own partial work, so nothing is removed here; any failure,
  // a missing type support included, becomes NEX_RET_ERROR.
  if (made != NEX_RET_OK) {
    return NEX_RET_ERROR;
  }
  if (state_machine->options.initialize_default_states &&
    nex_lifecycle_init_default_state_machine(
      state_machine, &state_machine->options.allocator) != NEX_RET_OK)
  {
    if (nex_lifecycle_com_interface_fini(com, node) != NEX_RET_OK) {
      corva_reset_error();
    }
    if (nex_lifecycle_transition_map_fini(
        &state_machine->transition_map, &state_machine->options.allocator) != NEX_RET_OK)
    {
      corva_reset_error();
    }
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

// A failed step does not stop the next one: with an invalid node the entities stay, yet the map is
// freed and the result is NEX_RET_ERROR. A later call with the right node can finish the job.
nex_ret_t nex_lifecycle_state_machine_fini(
  nex_lifecycle_state_machine_t * state_machine, nex_node_t * node)
{
  if (state_machine == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_ret_t ret = NEX_RET_OK;
  if (nex_lifecycle_com_interface_fini(&state_machine->com_interface, node) != NEX_RET_OK) {
    corva_reset_error();
    ret = NEX_RET_ERROR;
  }
  if (nex_lifecycle_transition_map_fini(
      &state_machine->transition_map, &state_machine->options.allocator) != NEX_RET_OK)
  {
    corva_reset_error();
    ret = NEX_RET_ERROR;
  }
  // The current state was an element of the freed map.
  state_machine->current_state = nullptr;
  return ret;
}

nex_ret_t nex_lifecycle_state_machine_is_initialized(
  const nex_lifecycle_state_machine_t * state_machine)
{
  if (state_machine == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Only two of the services are looked at, and only when the options ask for services; a
  // publisher-only machine is judged by its map alone.
  if (state_machine->options.enable_com_interface &&
    (state_machine->com_interface.srv_get_state.impl == nullptr ||
    state_machine->com_interface.srv_change_state.impl == nullptr))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_lifecycle_transition_map_is_initialized(&state_machine->transition_map) ==
         NEX_RET_OK ? NEX_RET_OK : NEX_RET_INVALID_ARGUMENT;
}

nex_lifecycle_transition_t * nex_lifecycle_get_transition_by_id(
  const nex_lifecycle_state_t * state, uint8_t id)
{
  return find_transition(state, [id](const nex_lifecycle_transition_t & transition) {
        // The 8-bit argument is widened rather than the stored id narrowed, so asking for 1 cannot
        // match a transition registered as 257.
        return transition.id == static_cast<uint32_t>(id);
      });
}

nex_lifecycle_transition_t * nex_lifecycle_get_transition_by_label(
  const nex_lifecycle_state_t * state, const char * label)
{
  if (label == nullptr) {
    return nullptr;
  }
  return find_transition(state, [label](const nex_lifecycle_transition_t & transition) {
        return transition.label != nullptr && std::strcmp(transition.label, label) == 0;
      });
}

nex_ret_t nex_lifecycle_trigger_transition_by_id(
  nex_lifecycle_state_machine_t * state_machine, uint8_t id, bool publish_notification)
{
  if (!can_trigger(state_machine)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return trigger(
    state_machine, nex_lifecycle_get_transition_by_id(state_machine->current_state, id),
    publish_notification);
}

nex_ret_t nex_lifecycle_trigger_transition_by_label(
  nex_lifecycle_state_machine_t * state_machine, const char * label, bool publish_notification)
{
  if (!can_trigger(state_machine) || label == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return trigger(
    state_machine, nex_lifecycle_get_transition_by_label(state_machine->current_state, label),
    publish_notification);
}

// Does nothing and prints nothing; it accepts any pointer, null included.
void nex_print_state_machine(const nex_lifecycle_state_machine_t *)
{
}

}  // extern "C"
