/*
 * Supplies zeroed action messages and manages the element lists of status arrays and cancel
 * responses. A record starts zero-initialized, gets its list from init, and gives it back in fini
 * through the allocator stored beside the message. Init reads a nonzero size as a list in use,
 * while fini goes by the data pointer.
 */
#include "nex_action/types.h"

namespace
{

// The element list of a status array or a cancel response: one block of
// zeroed elements from the allocator that the record keeps.
template<typename Sequence>
nex_ret_t init_list(
  Sequence & list, corva_allocator_t & stored_allocator, size_t count,
  const corva_allocator_t & allocator)
{
  // The type of list.data is the pointer type of the sequence's own elements, so one template
  // serves both goal statuses and goal infos.
  auto * data = static_cast<decltype(list.data)>(
    allocator.zero_allocate(count, sizeof(*list.data), allocator.state));
  if (data == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // Nothing in the record changes until the block exists, so a failed init leaves it as it was.
  // Size starts at the full count, not at zero: a count of 3 gives three zeroed elements to be
  // filled by index.
  list.data = data;
  list.size = count;
  list.capacity = count;
  stored_allocator = allocator;
  return NEX_RET_OK;
}

template<typename Sequence>
void fini_list(Sequence & list, const corva_allocator_t & allocator)
{
  // A record that never had a list may also have a zeroed allocator without functions, so the
  // allocator is only called when there is a block.
  if (list.data != nullptr) {
    allocator.deallocate(list.data, allocator.state);
    list.data = nullptr;
    // Init looks at the size, so it must return to zero before the record can take a new list.
    list.size = 0u;
    list.capacity = 0u;
  }
}

}  // namespace

extern "C" {

action_msgs__msg__GoalInfo nex_action_get_zero_initialized_goal_info(void)
{
  return action_msgs__msg__GoalInfo{};
}

action_msgs__srv__CancelGoal_Request nex_action_get_zero_initialized_cancel_request(void)
{
  return action_msgs__srv__CancelGoal_Request{};
}

nex_action_goal_status_array_t nex_action_get_zero_initialized_goal_status_array(void)
{
  return nex_action_goal_status_array_t{};
}

nex_action_cancel_response_t nex_action_get_zero_initialized_cancel_response(void)
{
  return nex_action_cancel_response_t{};
}

nex_ret_t nex_action_goal_status_array_init(
  nex_action_goal_status_array_t * status_array, const size_t num_status,
  const corva_allocator_t allocator)
{
  // A count of zero is refused, since a list of size zero could not be told from a missing one.
  if (status_array == nullptr || num_status == 0u || !corva_allocator_is_valid(&allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (status_array->msg.status_list.size != 0u) {
    return NEX_RET_ALREADY_INIT;
  }
  return init_list(status_array->msg.status_list, status_array->allocator, num_status, allocator);
}

nex_ret_t nex_action_goal_status_array_fini(nex_action_goal_status_array_t * status_array)
{
  if (status_array == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  fini_list(status_array->msg.status_list, status_array->allocator);
  return NEX_RET_OK;
}

nex_ret_t nex_action_cancel_response_init(
  nex_action_cancel_response_t * cancel_response, const size_t num_goals_canceling,
  const corva_allocator_t allocator)
{
  if (cancel_response == nullptr || num_goals_canceling == 0u ||
      !corva_allocator_is_valid(&allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A nonzero return code also marks the response as in use, even when its list is empty.
  if (cancel_response->msg.return_code != 0 || cancel_response->msg.goals_canceling.size != 0u) {
    return NEX_RET_ALREADY_INIT;
  }
  return init_list(
    cancel_response->msg.goals_canceling, cancel_response->allocator, num_goals_canceling,
    allocator);
}

nex_ret_t nex_action_cancel_response_fini(nex_action_cancel_response_t * cancel_response)
{
  if (cancel_response == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Only the list is reset. The return code keeps its value, and while it is nonzero init answers
  // NEX_RET_ALREADY_INIT.
  fini_list(cancel_response->msg.goals_canceling, cancel_response->allocator);
  return NEX_RET_OK;
}

}  // extern "C"
