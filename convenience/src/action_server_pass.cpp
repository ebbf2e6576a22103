// An executor's pass over a convenience action server: which requests are
// ready, taking at most one of each kind into the goal handles, and running
// the goal and cancel callbacks.

#include "action_internal.hpp"
#include "nex_action/goal_state_machine.h"

namespace nexa_detail
{

namespace
{

using Handle = nexa_action_goal_handle_t;

void release(nexa_action_server_t & server, Handle * handle)
{
  nexa_action_remove_used_goal_handle(&server.pool, handle);
}

// A new goal into a free handle; with none free it waits with the
// middleware.
nex_ret_t take_goal_request(nexa_action_server_t & server)
{
  Handle * handle = nexa_action_take_goal_handle(&server.pool);
  if (handle == nullptr) {
    return NEX_RET_OK;
  }
  handle->owner = &server;
  const nex_ret_t ret = nex_action_take_goal_request(
    &server.action_server, &handle->goal_slot.request_id, handle->goal_request);
  if (ret != NEX_RET_OK) {
    release(server, handle);
    return unreadable(ret) ? NEX_RET_OK : cleared(ret);
  }
  handle->status = NEX_ACTION_GOAL_STATE_UNKNOWN;
  handle->goal_id = leading_goal_id(handle->goal_request);
  // What the handle's earlier goal left in the slots is not this goal's: a
  // result goes only to a result request of this goal.
  handle->result_slot = nexa_action_request_slot_t{};
  handle->cancel_slot = nexa_action_request_slot_t{};
  return NEX_RET_OK;
}

// The client asks for the result: from now on it may be sent. An accepted
// goal starts executing; a canceling one stays canceling, and a goal that
// ended already (or has not been accepted yet) is left as it is.
nex_ret_t take_result_request(nexa_action_server_t & server)
{
  tela_request_id_t header{};
  ResultRequest request{};
  const nex_ret_t ret = nex_action_take_result_request(&server.action_server, &header, &request);
  if (ret != NEX_RET_OK) {
    return unreadable(ret) ? NEX_RET_OK : cleared(ret);
  }
  Handle * handle = nexa_action_find_goal_handle_by_uuid(&server.pool, &request.goal_id);
  if (handle != nullptr) {
    switch (handle->status) {
      case NEX_ACTION_GOAL_STATE_ACCEPTED:
      case NEX_ACTION_GOAL_STATE_EXECUTING:
        handle->status = NEX_ACTION_GOAL_STATE_EXECUTING;
        [[fallthrough]];
      case NEX_ACTION_GOAL_STATE_CANCELING:
        handle->result_slot.request_id = header;
        handle->result_requested = true;
        break;
      default:
        break;
    }
  }
  server.result_request_ready = false;
  return NEX_RET_OK;
}

nex_ret_t take_cancel_request(nexa_action_server_t & server)
{
  tela_request_id_t header{};
  action_msgs__srv__CancelGoal_Request request{};
  const nex_ret_t ret = nex_action_take_cancel_request(&server.action_server, &header, &request);
  if (ret != NEX_RET_OK) {
    return unreadable(ret) ? NEX_RET_OK : cleared(ret);
  }
  Handle * handle = nexa_action_find_goal_handle_by_uuid(&server.pool, &request.goal_info.goal_id);
  if (handle == nullptr) {
    (void)nexa_action_server_goal_cancel_reject(&server, kCancelUnknownGoal, header);
    return NEX_RET_OK;
  }
  if (nex_action_transition_goal_state(handle->status, NEX_ACTION_GOAL_EVENT_CANCEL_GOAL) !=
    NEX_ACTION_GOAL_STATE_CANCELING)
  {
    (void)nexa_action_server_goal_cancel_reject(&server, kCancelGoalTerminated, header);
    return NEX_RET_OK;
  }
  handle->cancel_slot.request_id = header;
  handle->status = NEX_ACTION_GOAL_STATE_CANCELING;
  handle->cancel_requested = true;
  return NEX_RET_OK;
}

// Offers every goal taken with status unknown to the goal callback, the most
// recent first.
void offer_goals(nexa_action_server_t & server, void * context)
{
  Handle * handle = nullptr;
  while ((handle = nexa_action_find_first_handle_by_status(
      &server.pool, NEX_ACTION_GOAL_STATE_UNKNOWN)) != nullptr)
  {
    if (server.goal_callback(handle, context) == NEX_RET_ACTION_GOAL_ACCEPTED) {
      (void)nexa_action_server_response_goal_request(handle, true);
      handle->status = NEX_ACTION_GOAL_STATE_ACCEPTED;
    } else {
      (void)nexa_action_server_response_goal_request(handle, false);
      release(server, handle);
    }
  }
}

Handle * first_unoffered_cancel(nexa_action_server_t & server)
{
  for (Handle * h = server.pool.used_goal_handles; h != nullptr; h = h->next) {
    if (h->status == NEX_ACTION_GOAL_STATE_CANCELING && h->cancel_requested) {
      return h;
    }
  }
  return nullptr;
}

// Asks the cancel callback once about each cancel taken. A rejected cancel
// puts the goal back where it was: executing once its result was asked for,
// else accepted.
void offer_cancels(nexa_action_server_t & server, void * context)
{
  Handle * handle = nullptr;
  while ((handle = first_unoffered_cancel(server)) != nullptr) {
    handle->cancel_requested = false;
    handle->goal_cancelled = server.cancel_callback(handle, context);
    if (handle->goal_cancelled) {
      (void)nexa_action_server_goal_cancel_accept(handle);
    } else {
      (void)nexa_action_server_goal_cancel_reject(
        &server, kCancelRejected, handle->cancel_slot.request_id);
      // The callback may have ended the goal meanwhile; then it stays ended.
      if (handle->status == NEX_ACTION_GOAL_STATE_CANCELING) {
        handle->status = handle->result_requested ? NEX_ACTION_GOAL_STATE_EXECUTING :
          NEX_ACTION_GOAL_STATE_ACCEPTED;
      }
    }
  }
}

}  // namespace

bool server_has_data(const nexa_action_server_t & server)
{
  return server.goal_request_ready || server.cancel_request_ready ||
         server.result_request_ready || server.goal_expired || server.goal_ended;
}

nex_ret_t server_add_to_wait_set(
  nex_wait_set_t & wait_set, nexa_action_server_t & server, size_t * index)
{
  return cleared(nex_action_wait_set_add_action_server(&wait_set, &server.action_server, index));
}

nex_ret_t server_check_ready(
  const nex_wait_set_t & wait_set, nexa_action_server_t & server, bool usable)
{
  bool goal = false, cancel = false, result = false, expired = false;
  const nex_ret_t ret = nex_action_server_wait_set_get_entities_ready(
    &wait_set, &server.action_server, &goal, &cancel, &result, &expired);
  if (ret != NEX_RET_OK) {
    return cleared(ret);
  }
  server.goal_request_ready = usable && goal;
  server.cancel_request_ready = usable && cancel;
  server.result_request_ready = usable && result;
  server.goal_expired = usable && expired;
  return NEX_RET_OK;
}

nex_ret_t server_take(nexa_action_server_t & server)
{
  nex_ret_t ret = NEX_RET_OK;
  if (server.goal_request_ready) {
    ret = take_goal_request(server);
  }
  if (ret == NEX_RET_OK && server.result_request_ready) {
    ret = take_result_request(server);
  }
  if (ret == NEX_RET_OK && server.cancel_request_ready) {
    ret = take_cancel_request(server);
  }
  return ret;
}

nex_ret_t server_execute(nexa_action_server_t & server, void * context)
{
  if (server.goal_ended) {
    Handle * ended = nullptr;
    while ((ended = nexa_action_find_first_terminated_handle(&server.pool)) != nullptr) {
      release(server, ended);
    }
    server.goal_ended = false;
  }
  if (server.goal_request_ready) {
    offer_goals(server, context);
    server.goal_request_ready = false;
  }
  if (server.cancel_request_ready) {
    offer_cancels(server, context);
    server.cancel_request_ready = false;
  }
  return NEX_RET_OK;
}

}  // namespace nexa_detail
