// The action kinds of slots, before any action is wired in: no data, no
// entities, nothing to run.

#include "executor_actions.hpp"

namespace nexa_detail
{

bool action_has_data(const nexa_executor_handle_t &)
{
  return false;
}

nex_ret_t action_add_to_wait_set(nexa_executor_t &, nexa_executor_handle_t &)
{
  return NEX_RET_OK;
}

nex_ret_t action_check_ready(nexa_executor_t &, nexa_executor_handle_t &)
{
  return NEX_RET_OK;
}

nex_ret_t action_take(nexa_executor_t &, nexa_executor_handle_t &)
{
  return NEX_RET_OK;
}

nex_ret_t action_execute(nexa_executor_t &, nexa_executor_handle_t &)
{
  return NEX_RET_OK;
}

}  // namespace nexa_detail
