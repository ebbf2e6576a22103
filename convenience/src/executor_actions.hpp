// What a pass does for the action kinds of slots: each hook hands the slot to
// the convenience action server or client it holds.
#ifndef NEXA__SRC__EXECUTOR_ACTIONS_HPP_
#define NEXA__SRC__EXECUTOR_ACTIONS_HPP_

#include "nexa/executor.h"

namespace nexa_detail
{

// Whether any of the action's ready flags is set.
bool action_has_data(const nexa_executor_handle_t & handle);

// Adds the action's entities to the executor's wait set.
nex_ret_t action_add_to_wait_set(nexa_executor_t & executor, nexa_executor_handle_t & handle);

// Stores in the action record which of its entities the wait found ready;
// none when the wait's entries are not `usable`.
nex_ret_t action_check_ready(
  nexa_executor_t & executor, nexa_executor_handle_t & handle, bool usable);

// Takes what the action's ready entities hold.
nex_ret_t action_take(nexa_executor_t & executor, nexa_executor_handle_t & handle);

// Runs the action's callbacks for what was taken.
nex_ret_t action_execute(nexa_executor_t & executor, nexa_executor_handle_t & handle);

}  // namespace nexa_detail

#endif  // NEXA__SRC__EXECUTOR_ACTIONS_HPP_
