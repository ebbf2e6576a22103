// The standard managed-node lifecycle, registered from two tables.

#include <cstdint>

#include "corva/error_handling.h"
#include "nex_lifecycle/default_state_machine.h"

extern "C" {

// Fills a state machine's transition map with the standard managed-node lifecycle and puts the
// machine in the unconfigured state. Two constant tables drive it: every state is registered
// first, then each transition is built by looking up its start and goal ids among the states just
// stored. The label pointers are global variables that are read again at each registration, so
// re-pointing one changes machines filled afterwards, while transitions already stored keep the
// pointer they copied. If a registration fails, the map is emptied and the machine is left without
// a current state.
const char * nex_lifecycle_configure_label = "configure";
const char * nex_lifecycle_cleanup_label = "cleanup";
const char * nex_lifecycle_activate_label = "activate";
const char * nex_lifecycle_deactivate_label = "deactivate";
// Three rows share this text, each leaving a different state under its own id. A lookup by label
// searches only the current state's list, so "shutdown" from inactive finds the inactive row and
// no other.
const char * nex_lifecycle_shutdown_label = "shutdown";
// The success, failure and error labels recur for each transition state, so they name a transition
// only together with the state it leaves: "transition_success" leads from configuring to inactive,
// but from activating to active.
const char * nex_lifecycle_transition_success_label = "transition_success";
const char * nex_lifecycle_transition_failure_label = "transition_failure";
const char * nex_lifecycle_transition_error_label = "transition_error";

}  // extern "C"

namespace
{

// One state to register. The label is borrowed: the map stores the pointer and its fini does not
// free it, so the text must outlive the map, as a string literal does.
struct StateRow
{
  uint8_t id;
  const char * label;
};

// Primary states first, then the transition states.
constexpr StateRow kStates[] = {
  {NEX_LIFECYCLE_STATE_UNKNOWN, "unknown"},
  {NEX_LIFECYCLE_STATE_UNCONFIGURED, "unconfigured"},
  {NEX_LIFECYCLE_STATE_INACTIVE, "inactive"},
  {NEX_LIFECYCLE_STATE_ACTIVE, "active"},
  {NEX_LIFECYCLE_STATE_FINALIZED, "finalized"},
  {NEX_LIFECYCLE_STATE_CONFIGURING, "configuring"},
  {NEX_LIFECYCLE_STATE_CLEANINGUP, "cleaningup"},
  {NEX_LIFECYCLE_STATE_SHUTTINGDOWN, "shuttingdown"},
  {NEX_LIFECYCLE_STATE_ACTIVATING, "activating"},
  {NEX_LIFECYCLE_STATE_DEACTIVATING, "deactivating"},
  {NEX_LIFECYCLE_STATE_ERRORPROCESSING, "errorprocessing"}};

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
  {NEX_LIFECYCLE_TRANSITION_CONFIGURE, &nex_lifecycle_configure_label,
    NEX_LIFECYCLE_STATE_UNCONFIGURED, NEX_LIFECYCLE_STATE_CONFIGURING},
  {NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_SUCCESS, &nex_lifecycle_transition_success_label,
    NEX_LIFECYCLE_STATE_CONFIGURING, NEX_LIFECYCLE_STATE_INACTIVE},
  {NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_FAILURE, &nex_lifecycle_transition_failure_label,
    NEX_LIFECYCLE_STATE_CONFIGURING, NEX_LIFECYCLE_STATE_UNCONFIGURED},
  {NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_ERROR, &nex_lifecycle_transition_error_label,
    NEX_LIFECYCLE_STATE_CONFIGURING, NEX_LIFECYCLE_STATE_ERRORPROCESSING},
  {NEX_LIFECYCLE_TRANSITION_CLEANUP, &nex_lifecycle_cleanup_label,
    NEX_LIFECYCLE_STATE_INACTIVE, NEX_LIFECYCLE_STATE_CLEANINGUP},
  {NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_SUCCESS, &nex_lifecycle_transition_success_label,
    NEX_LIFECYCLE_STATE_CLEANINGUP, NEX_LIFECYCLE_STATE_UNCONFIGURED},
  {NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_FAILURE, &nex_lifecycle_transition_failure_label,
    NEX_LIFECYCLE_STATE_CLEANINGUP, NEX_LIFECYCLE_STATE_INACTIVE},
  {NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_ERROR, &nex_lifecycle_transition_error_label,
    NEX_LIFECYCLE_STATE_CLEANINGUP, NEX_LIFECYCLE_STATE_ERRORPROCESSING},
  {NEX_LIFECYCLE_TRANSITION_ACTIVATE, &nex_lifecycle_activate_label,
    NEX_LIFECYCLE_STATE_INACTIVE, NEX_LIFECYCLE_STATE_ACTIVATING},
  {NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_SUCCESS, &nex_lifecycle_transition_success_label,
    NEX_LIFECYCLE_STATE_ACTIVATING, NEX_LIFECYCLE_STATE_ACTIVE},
  {NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_FAILURE, &nex_lifecycle_transition_failure_label,
    NEX_LIFECYCLE_STATE_ACTIVATING, NEX_LIFECYCLE_STATE_INACTIVE},
  {NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_ERROR, &nex_lifecycle_transition_error_label,
    NEX_LIFECYCLE_STATE_ACTIVATING, NEX_LIFECYCLE_STATE_ERRORPROCESSING},
  {NEX_LIFECYCLE_TRANSITION_DEACTIVATE, &nex_lifecycle_deactivate_label,
    NEX_LIFECYCLE_STATE_ACTIVE, NEX_LIFECYCLE_STATE_DEACTIVATING},
  {NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_SUCCESS, &nex_lifecycle_transition_success_label,
    NEX_LIFECYCLE_STATE_DEACTIVATING, NEX_LIFECYCLE_STATE_INACTIVE},
  {NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_FAILURE, &nex_lifecycle_transition_failure_label,
    NEX_LIFECYCLE_STATE_DEACTIVATING, NEX_LIFECYCLE_STATE_ACTIVE},
  {NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_ERROR, &nex_lifecycle_transition_error_label,
    NEX_LIFECYCLE_STATE_DEACTIVATING, NEX_LIFECYCLE_STATE_ERRORPROCESSING},
  {NEX_LIFECYCLE_TRANSITION_UNCONFIGURED_SHUTDOWN, &nex_lifecycle_shutdown_label,
    NEX_LIFECYCLE_STATE_UNCONFIGURED, NEX_LIFECYCLE_STATE_SHUTTINGDOWN},
  {NEX_LIFECYCLE_TRANSITION_INACTIVE_SHUTDOWN, &nex_lifecycle_shutdown_label,
    NEX_LIFECYCLE_STATE_INACTIVE, NEX_LIFECYCLE_STATE_SHUTTINGDOWN},
  {NEX_LIFECYCLE_TRANSITION_ACTIVE_SHUTDOWN, &nex_lifecycle_shutdown_label,
    NEX_LIFECYCLE_STATE_ACTIVE, NEX_LIFECYCLE_STATE_SHUTTINGDOWN},
  {NEX_LIFECYCLE_TRANSITION_ON_SHUTDOWN_SUCCESS, &nex_lifecycle_transition_success_label,
    NEX_LIFECYCLE_STATE_SHUTTINGDOWN, NEX_LIFECYCLE_STATE_FINALIZED},
  {NEX_LIFECYCLE_TRANSITION_ON_SHUTDOWN_FAILURE, &nex_lifecycle_transition_failure_label,
    NEX_LIFECYCLE_STATE_SHUTTINGDOWN, NEX_LIFECYCLE_STATE_FINALIZED},
  {NEX_LIFECYCLE_TRANSITION_ON_SHUTDOWN_ERROR, &nex_lifecycle_transition_error_label,
    NEX_LIFECYCLE_STATE_SHUTTINGDOWN, NEX_LIFECYCLE_STATE_ERRORPROCESSING},
  {NEX_LIFECYCLE_TRANSITION_ON_ERROR_SUCCESS, &nex_lifecycle_transition_success_label,
    NEX_LIFECYCLE_STATE_ERRORPROCESSING, NEX_LIFECYCLE_STATE_UNCONFIGURED},
  {NEX_LIFECYCLE_TRANSITION_ON_ERROR_FAILURE, &nex_lifecycle_transition_failure_label,
    NEX_LIFECYCLE_STATE_ERRORPROCESSING, NEX_LIFECYCLE_STATE_FINALIZED},
  {NEX_LIFECYCLE_TRANSITION_ON_ERROR_ERROR, &nex_lifecycle_transition_error_label,
    NEX_LIFECYCLE_STATE_ERRORPROCESSING, NEX_LIFECYCLE_STATE_FINALIZED}};

// Stops at the first registration that fails and leaves what was added so far, so the caller has
// to empty the map. A map that already holds one of the table's state ids also ends here with
// false, because a duplicate state is refused.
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
    // A state that is not found gives null here, which nex_lifecycle_register_transition refuses,
    // so a row naming an unregistered state makes the whole fill fail.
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

// Only the machine pointer is checked here; an invalid allocator is refused by the first
// registration and comes back as NEX_RET_ERROR, not NEX_RET_INVALID_ARGUMENT. The map has to be
// freed later with the same allocator.
nex_ret_t nex_lifecycle_init_default_state_machine(
  nex_lifecycle_state_machine_t * state_machine, const corva_allocator_t * allocator)
{
  if (state_machine == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_lifecycle_transition_map_t * map = &state_machine->transition_map;
  // Set before the first registration, since it lets the map find the machine around it and move
  // current_state along whenever the state array is reallocated.
  map->in_state_machine = true;
  if (!register_all(map, allocator)) {
    // The caller gets only the return code; the error text is cleared, even one that was set
    // before this call.
    corva_reset_error();
    if (nex_lifecycle_transition_map_fini(map, allocator) != NEX_RET_OK) {
      corva_reset_error();
    }
    // The map's states are gone (or were never there): the machine must not
    // keep pointing into them.
    state_machine->current_state = nullptr;
    return NEX_RET_ERROR;
  }
  state_machine->current_state = nex_lifecycle_get_state(map, NEX_LIFECYCLE_STATE_UNCONFIGURED);
  return NEX_RET_OK;
}

}  // extern "C"
