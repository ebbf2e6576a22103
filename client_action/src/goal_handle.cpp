/*
 * Keeps one goal's info and state in a record that is allocated apart from the handle. Init
 * creates the record in the accepted state, events move it along the transition table of the goal
 * state machine, the getters copy values out, and fini frees it. A null impl means that there is
 * no record, so a handle must be zero-initialized before init and can be initialized again after
 * fini.
 */
#include "nex_action/goal_handle.h"

#include "goal_handle_impl.hpp"

namespace
{

// The pointer is tested before its impl is read, so a null handle and an empty one get the same
// answer.
bool has_record(const nex_action_goal_handle_t * goal_handle)
{
  return goal_handle != nullptr && goal_handle->impl != nullptr;
}

}  // namespace

extern "C" {

nex_action_goal_handle_t nex_action_get_zero_initialized_goal_handle(void)
{
  return nex_action_goal_handle_t{nullptr};
}

nex_ret_t nex_action_goal_handle_init(
  nex_action_goal_handle_t * goal_handle, const action_msgs__msg__GoalInfo * goal_info,
  corva_allocator_t allocator)
{
  if (goal_info == nullptr || goal_handle == nullptr || !corva_allocator_is_valid(&allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A second init would overwrite the only pointer to the existing record, so it is refused.
  if (goal_handle->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  auto * impl = static_cast<nex_action_goal_handle_impl_t *>(
    allocator.allocate(sizeof(nex_action_goal_handle_impl_t), allocator.state));
  // Stored before the null test: after a failed allocation impl is null and the handle can go
  // through init again.
  goal_handle->impl = impl;
  if (impl == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  impl->info = *goal_info;
  impl->state = NEX_ACTION_GOAL_STATE_ACCEPTED;
  impl->allocator = allocator;
  return NEX_RET_OK;
}

nex_ret_t nex_action_goal_handle_fini(nex_action_goal_handle_t * goal_handle)
{
  if (goal_handle == nullptr) {
    return NEX_RET_ACTION_GOAL_HANDLE_INVALID;
  }
  if (goal_handle->impl != nullptr) {
    // The allocator lives inside the record it frees, so it is copied out first; reading its state
    // after the deallocation would touch freed memory.
    const corva_allocator_t allocator = goal_handle->impl->allocator;
    allocator.deallocate(goal_handle->impl, allocator.state);
    // Makes a repeated fini a successful no-op.
    goal_handle->impl = nullptr;
  }
  return NEX_RET_OK;
}

nex_ret_t nex_action_update_goal_state(
  nex_action_goal_handle_t * goal_handle, const nex_action_goal_event_t event)
{
  if (!has_record(goal_handle)) {
    return NEX_RET_ACTION_GOAL_HANDLE_INVALID;
  }
  // UNKNOWN stands for a refused event, and the stored state then stays as it was. SUCCEED on an
  // ACCEPTED goal finds an empty table entry and returns NEX_RET_ACTION_GOAL_EVENT_INVALID; after
  // EXECUTE the same event leads to SUCCEEDED.
  const nex_action_goal_state_t next =
    nex_action_transition_goal_state(goal_handle->impl->state, event);
  if (next == NEX_ACTION_GOAL_STATE_UNKNOWN) {
    return NEX_RET_ACTION_GOAL_EVENT_INVALID;
  }
  goal_handle->impl->state = next;
  return NEX_RET_OK;
}

nex_ret_t nex_action_goal_handle_get_info(
  const nex_action_goal_handle_t * goal_handle, action_msgs__msg__GoalInfo * goal_info)
{
  if (!has_record(goal_handle)) {
    return NEX_RET_ACTION_GOAL_HANDLE_INVALID;
  }
  if (goal_info == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *goal_info = goal_handle->impl->info;
  return NEX_RET_OK;
}

nex_ret_t nex_action_goal_handle_get_status(
  const nex_action_goal_handle_t * goal_handle, nex_action_goal_state_t * status)
{
  if (!has_record(goal_handle)) {
    return NEX_RET_ACTION_GOAL_HANDLE_INVALID;
  }
  if (status == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *status = goal_handle->impl->state;
  return NEX_RET_OK;
}

bool nex_action_goal_handle_is_active(const nex_action_goal_handle_t * goal_handle)
{
  if (!has_record(goal_handle)) {
    return false;
  }
  const nex_action_goal_state_t state = goal_handle->impl->state;
  // These are the states that still have a way out in the transition table, so a goal that
  // succeeded, aborted or was canceled counts as inactive.
  return state == NEX_ACTION_GOAL_STATE_ACCEPTED || state == NEX_ACTION_GOAL_STATE_EXECUTING ||
         state == NEX_ACTION_GOAL_STATE_CANCELING;
}

bool nex_action_goal_handle_is_cancelable(const nex_action_goal_handle_t * goal_handle)
{
  // Asks the transition table without changing the goal. ACCEPTED and EXECUTING qualify; CANCELING
  // does not, although it is still active, because it has no entry for a second CANCEL_GOAL.
  return has_record(goal_handle) &&
         nex_action_transition_goal_state(
           goal_handle->impl->state, NEX_ACTION_GOAL_EVENT_CANCEL_GOAL) ==
         NEX_ACTION_GOAL_STATE_CANCELING;
}

bool nex_action_goal_handle_is_valid(const nex_action_goal_handle_t * goal_handle)
{
  return has_record(goal_handle);
}

}  // extern "C"
