// Changing a managed node's state, from the application or through the
// change_state service: the requested transition, its callback, and the
// follow-up transition that the callback's result selects.

#include <cstdint>

#include "corva/error_handling.h"
#include "lifecycle_internal.hpp"
#include "lifecycle_msgs/srv/change_state.h"
#include "nex_lifecycle/default_state_machine.h"
#include "nex_lifecycle/state_machine.h"

namespace
{

struct FollowUp
{
  uint8_t requested;
  uint8_t on_success;
  uint8_t on_failure;
};

// Only the four primary transitions have a follow-up; the error transitions
// are never chosen here. A failure leads back to the state the transition
// left.
constexpr FollowUp kFollowUps[] = {
  {NEX_LIFECYCLE_TRANSITION_CONFIGURE, NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_SUCCESS,
    NEX_LIFECYCLE_TRANSITION_ON_CONFIGURE_FAILURE},
  {NEX_LIFECYCLE_TRANSITION_CLEANUP, NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_SUCCESS,
    NEX_LIFECYCLE_TRANSITION_ON_CLEANUP_FAILURE},
  {NEX_LIFECYCLE_TRANSITION_ACTIVATE, NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_SUCCESS,
    NEX_LIFECYCLE_TRANSITION_ON_ACTIVATE_FAILURE},
  {NEX_LIFECYCLE_TRANSITION_DEACTIVATE, NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_SUCCESS,
    NEX_LIFECYCLE_TRANSITION_ON_DEACTIVATE_FAILURE},
};

const FollowUp * follow_up_of(uint8_t requested)
{
  for (const FollowUp & follow_up : kFollowUps) {
    if (follow_up.requested == requested) {
      return &follow_up;
    }
  }
  return nullptr;
}

struct Outcome
{
  // The requested transition was taken (and its event published, if asked).
  bool taken;
  // It has a follow-up, and `follow_up_ret` is the code of its trigger.
  bool followed_up;
  nex_ret_t follow_up_ret;
};

// The state machine must be initialised.
Outcome run_transition(nexa_lifecycle_node_t & lifecycle_node, uint8_t id, bool publish)
{
  if (nex_lifecycle_trigger_transition_by_id(lifecycle_node.state_machine, id, publish) !=
    NEX_RET_OK)
  {
    corva_reset_error();
    return Outcome{false, false, NEX_RET_OK};
  }
  const nexa_lifecycle_callback_t callback =
    nexa_lifecycle_detail::registered_callback(lifecycle_node, id);
  const bool succeeded = callback == nullptr || callback() == 0;
  const FollowUp * follow_up = follow_up_of(id);
  if (follow_up == nullptr) {
    // A shutdown or a transition out of a transition state: the callback has
    // run, its result selects nothing.
    return Outcome{true, false, NEX_RET_OK};
  }
  const uint8_t next = succeeded ? follow_up->on_success : follow_up->on_failure;
  return Outcome{true, true,
    nex_lifecycle_trigger_transition_by_id(lifecycle_node.state_machine, next, publish)};
}

bool is_usable(const nexa_lifecycle_node_t * lifecycle_node)
{
  return lifecycle_node != nullptr &&
         nex_lifecycle_state_machine_is_initialized(lifecycle_node->state_machine) == NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nexa_lifecycle_change_state(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id, bool publish_notification)
{
  // Transition ids are 8 bits wide: narrowing a wider id would trigger a
  // different transition than the one asked for.
  if (lifecycle_node == nullptr || transition_id > UINT8_MAX) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!is_usable(lifecycle_node)) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  const Outcome outcome =
    run_transition(*lifecycle_node, static_cast<uint8_t>(transition_id), publish_notification);
  if (!outcome.taken) {
    return NEX_RET_ERROR;
  }
  return outcome.followed_up ? outcome.follow_up_ret : NEX_RET_OK;
}

void nexa_lifecycle_change_state_callback(const void * request, void * response, void * context)
{
  if (request == nullptr || response == nullptr) {
    return;
  }
  auto * answer = static_cast<lifecycle_msgs__srv__ChangeState_Response *>(response);
  nexa_lifecycle_node_t * lifecycle_node = context != nullptr ?
    static_cast<nexa_lifecycle_service_context_t *>(context)->lifecycle_node : nullptr;
  bool success = false;
  if (is_usable(lifecycle_node)) {
    const uint8_t id =
      static_cast<const lifecycle_msgs__srv__ChangeState_Request *>(request)->transition.id;
    // A peer that asks for a change always gets the events.
    const Outcome outcome = run_transition(*lifecycle_node, id, true);
    success = outcome.taken && (!outcome.followed_up || outcome.follow_up_ret == NEX_RET_OK);
  }
  if (!success) {
    corva_reset_error();
  }
  answer->success = success;
}

}  // extern "C"
