#ifndef NEX_ACTION__SRC__ACTION_SERVER_IMPL_HPP_
#define NEX_ACTION__SRC__ACTION_SERVER_IMPL_HPP_

#include <cstddef>

#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/timer.h"
#include "nex_action/action_server.h"

// Allocated by init with the options' allocator; the wait set keeps pointers
// to the entities, so the record never moves.
struct nex_action_server_impl_s
{
  nex_service_t goal_service;
  nex_service_t cancel_service;
  nex_service_t result_service;
  nex_publisher_t feedback_publisher;
  nex_publisher_t status_publisher;
  // Only a deadline for goal expiry; cancelled while no goal has finished.
  nex_timer_t expire_timer;
  char * action_name;
  nex_action_server_options_t options;
  // One separately allocated handle per tracked goal, in acceptance order;
  // null when there is none. A handle never moves while it is tracked.
  nex_action_goal_handle_t ** goal_handles;
  size_t num_goal_handles;
  // Not owned.
  nex_clock_t * clock;
  // The slots of the wait set the server was last added to.
  size_t wait_set_goal_service_index;
  size_t wait_set_cancel_service_index;
  size_t wait_set_result_service_index;
  size_t wait_set_expire_timer_index;
};

namespace nex_action_detail
{

// The full test (with the publishers' context), clearing the error state
// after a failing entity test; 0 or NEX_RET_ACTION_SERVER_INVALID.
nex_ret_t check_server(const nex_action_server_t * action_server);
// The same without the context, never touching the error state.
nex_ret_t check_server_except_context(const nex_action_server_t * action_server);

}  // namespace nex_action_detail

#endif  // NEX_ACTION__SRC__ACTION_SERVER_IMPL_HPP_
