// The standard managed-node lifecycle, registered from two tables.

#include <cstdint>

#include "corva/error_handling.h"
#include "nex_lifecycle/default_state_machine.h"

extern "C" {

const char * nex_lifecycle_configure_label = "configure";
const char * nex_lifecycle_cleanup_label = "cleanup";
const char * nex_lifecycle_activate_label = "activate";
const char * nex_lifecycle_deactivate_label = "deactivate";
const char * nex_lifecycle_shutdown_label = "shutdown";
const char * nex_lifecycle_transition_success_label = "transition_success";
const char * nex_lifecycle_transition_failure_label = "transition_failure";
const char * nex_lifecycle_transition_error_label = "transition_error";

}  // extern "C"

namespace
{

struct StateRow
{
  uint8_t id;
  const char * label;
};

// Primary states first, then the transition states.
constexpr StateRow kStates[] = {
  {0u, "unknown"}, {1u, "unconfigured"}, {2u, "inactive"}, {3u, "active"}, {4u, "finalized"},
  {10u, "configuring"}, {11u, "cleaningup"}, {12u, "shuttingdown"}, {13u, "activating"},
  {14u, "deactivating"}, {15u, "errorprocessing"}};

constexpr uint8_t kUnconfigured = 1u;

struct TransitionRow
{
  uint32_t id;
  // The variable, not its text: an application may have re-pointed it.
  const char * const * label;
  uint8_t start;
  uint8_t goal;
};

// In registration order, which is the order of each state's list.
constexpr TransitionRow kTransitions[] = {
  {1u, &nex_lifecycle_configure_label, 1u, 10u},
  {10u, &nex_lifecycle_transition_success_label, 10u, 2u},
  {11u, &nex_lifecycle_transition_failure_label, 10u, 1u},
  {12u, &nex_lifecycle_transition_error_label, 10u, 15u},
  {2u, &nex_lifecycle_cleanup_label, 2u, 11u},
  {20u, &nex_lifecycle_transition_success_label, 11u, 1u},
  {21u, &nex_lifecycle_transition_failure_label, 11u, 2u},
  {22u, &nex_lifecycle_transition_error_label, 11u, 15u},
  {3u, &nex_lifecycle_activate_label, 2u, 13u},
  {30u, &nex_lifecycle_transition_success_label, 13u, 3u},
  {31u, &nex_lifecycle_transition_failure_label, 13u, 2u},
  {32u, &nex_lifecycle_transition_error_label, 13u, 15u},
  {4u, &nex_lifecycle_deactivate_label, 3u, 14u},
  {40u, &nex_lifecycle_transition_success_label, 14u, 2u},
  {41u, &nex_lifecycle_transition_failure_label, 14u, 3u},
  {42u, &nex_lifecycle_transition_error_label, 14u, 15u},
  {5u, &nex_lifecycle_shutdown_label, 1u, 12u},
  {6u, &nex_lifecycle_shutdown_label, 2u, 12u},
  {7u, &nex_lifecycle_shutdown_label, 3u, 12u},
  {50u, &nex_lifecycle_transition_success_label, 12u, 4u},
  {51u, &nex_lifecycle_transition_failure_label, 12u, 4u},
  {52u, &nex_lifecycle_transition_error_label, 12u, 15u},
  {60u, &nex_lifecycle_transition_success_label, 15u, 1u},
  {61u, &nex_lifecycle_transition_failure_label, 15u, 4u},
  {62u, &nex_lifecycle_transition_error_label, 15u, 4u}};

bool register_all(nex_lifecycle_transition_map_t * map, const corva_allocator_t * allocator)
{
  for (const StateRow & row : kStates) {
    nex_lifecycle_state_t state = nex_lifecycle_get_zero_initialized_state();
    state.label = row.label;
    state.id = row.id;
    if (nex_lifecycle_register_state(map, state, allocator) != NEX_RET_OK) {
      return false;
    }
  }
  // Every state is in before the first transition, so the start and goal
  // pointers taken here stay valid.
  for (const TransitionRow & row : kTransitions) {
    nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
    transition.label = *row.label;
    transition.id = row.id;
    transition.start = nex_lifecycle_get_state(map, row.start);
    transition.goal = nex_lifecycle_get_state(map, row.goal);
    if (nex_lifecycle_register_transition(map, transition, allocator) != NEX_RET_OK) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

nex_ret_t nex_lifecycle_init_default_state_machine(
  nex_lifecycle_state_machine_t * state_machine, const corva_allocator_t * allocator)
{
  if (state_machine == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_lifecycle_transition_map_t * map = &state_machine->transition_map;
  map->tracked_state = &state_machine->current_state;
  if (!register_all(map, allocator)) {
    corva_reset_error();
    if (nex_lifecycle_transition_map_fini(map, allocator) != NEX_RET_OK) {
      corva_reset_error();
    }
    // The map's states are gone (or were never there): the machine must not
    // keep pointing into them.
    state_machine->current_state = nullptr;
    return NEX_RET_ERROR;
  }
  state_machine->current_state = nex_lifecycle_get_state(map, kUnconfigured);
  return NEX_RET_OK;
}

}  // extern "C"
