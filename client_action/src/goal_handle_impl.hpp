#ifndef NEX_ACTION__SRC__GOAL_HANDLE_IMPL_HPP_
#define NEX_ACTION__SRC__GOAL_HANDLE_IMPL_HPP_

#include "nex_action/goal_handle.h"

struct nex_action_goal_handle_impl_s
{
  action_msgs__msg__GoalInfo info;
  nex_action_goal_state_t state;
  // The record is freed through it.
  corva_allocator_t allocator;
};

#endif  // NEX_ACTION__SRC__GOAL_HANDLE_IMPL_HPP_
