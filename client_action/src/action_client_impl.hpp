#ifndef NEX_ACTION__SRC__ACTION_CLIENT_IMPL_HPP_
#define NEX_ACTION__SRC__ACTION_CLIENT_IMPL_HPP_

#include <cstddef>

#include "nex/client.h"
#include "nex/subscription.h"
#include "nex_action/action_client.h"

// Allocated by init with the options' allocator; the wait set keeps pointers
// to the entities, so the record never moves.
struct nex_action_client_impl_s
{
  nex_client_t goal_client;
  nex_client_t cancel_client;
  nex_client_t result_client;
  nex_subscription_t feedback_subscription;
  nex_subscription_t status_subscription;
  nex_action_client_options_t options;
  char * action_name;
  // The slots of the wait set the client was last added to.
  size_t wait_set_goal_client_index;
  size_t wait_set_cancel_client_index;
  size_t wait_set_result_client_index;
  size_t wait_set_feedback_subscription_index;
  size_t wait_set_status_subscription_index;
};

namespace nex_action_detail
{

// Handle, record, the three clients and the two subscriptions; the error
// state is cleared after a failing entity test. 0 or
// NEX_RET_ACTION_CLIENT_INVALID.
nex_ret_t check_client(const nex_action_client_t * action_client);

}  // namespace nex_action_detail

#endif  // NEX_ACTION__SRC__ACTION_CLIENT_IMPL_HPP_
