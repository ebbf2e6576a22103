// The convenience action server's set-up and the calls the application makes
// on its goals.

#include <cstdint>

#include "action_internal.hpp"
#include "nex_action/goal_state_machine.h"
#include "nex_action/types.h"

namespace
{

using nexa_detail::cleared;
using nexa_detail::in_use;

// The owner is an untyped pointer and the cast is unchecked: the handle must come from a server's
// pool, and callers make sure beforehand that the owner is not null.
nexa_action_server_t & owner_of(const nexa_action_goal_handle_t & handle)
{
  return *static_cast<nexa_action_server_t *>(handle.owner);
}

nex_ret_t send_cancel_response(
  nexa_action_server_t & server, tela_request_id_t & header,
  action_msgs__srv__CancelGoal_Response & response)
{
  return cleared(nex_action_send_cancel_response(&server.action_server, &header, &response));
}

}  // namespace

extern "C" {

// The whole record is reset first, including the pool pointer. Calling this on a server that
// already has a pool would lose the array, so such a server has to go through
// `nexa_action_server_fini` before.
nex_ret_t nexa_action_server_init_default(
  nexa_action_server_t * action_server, nex_node_t * node, nexa_support_t * support,
  const zalidl_action_type_support_t * type_support, const char * action_name)
{
  if (type_support == nullptr || action_name == nullptr || support == nullptr || node == nullptr ||
    action_server == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *action_server = nexa_action_server_t{};
  action_server->action_server = nex_action_get_zero_initialized_server();
  const nex_action_server_options_t options = nex_action_server_get_default_options();
  return cleared(nex_action_server_init(
      &action_server->action_server, node, &support->clock, type_support, action_name, &options));
}

// The application keeps ownership of `goal_requests`, which must hold `number_of_goal_handles`
// buffers of `goal_request_size` bytes and outlive the server's use of them. Only the handle array
// is allocated here.
nex_ret_t nexa_executor_add_action_server(
  nexa_executor_t * executor, nexa_action_server_t * action_server,
  size_t number_of_goal_handles, void * goal_requests, size_t goal_request_size,
  nexa_action_server_goal_callback_t goal_callback,
  nexa_action_server_cancel_callback_t cancel_callback, void * context)
{
  if (cancel_callback == nullptr || goal_callback == nullptr || goal_requests == nullptr ||
    action_server == nullptr || executor == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The pool's first handle would be written before its array; and a pool
  // or buffer array larger than memory can only be a mistake.
  if (number_of_goal_handles == 0u ||
    !nexa_detail::fits(number_of_goal_handles, sizeof(nexa_action_goal_handle_t)) ||
    !nexa_detail::fits(number_of_goal_handles, goal_request_size))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // With a size of zero, all handles would share one buffer address and overwrite each other's
  // requests.
  if (goal_request_size == 0u) {
    return NEX_RET_ERROR;
  }
  action_server->allocator = executor->allocator;
  // A full executor is turned away before the pool is allocated, so there is nothing to undo on
  // this path.
  if (!nexa_detail::is_valid(*executor) || executor->handle_count >= executor->handle_capacity) {
    return NEX_RET_ERROR;
  }
  nexa_action_goal_handle_pool_t & pool = action_server->pool;
  if (!nexa_detail::make_pool(pool, number_of_goal_handles, *executor->allocator, action_server)) {
    return NEX_RET_ERROR;
  }
  auto * request = static_cast<uint8_t *>(goal_requests);
  // The free list runs in array order here, so handle k gets the buffer at k times the size: with
  // 24 bytes each, the first three start at offsets 0, 24 and 48. A handle keeps its buffer for
  // life, however the lists are reordered later.
  for (nexa_action_goal_handle_t * h = pool.free_goal_handles; h != nullptr; h = h->next) {
    h->goal_request = request;
    request += goal_request_size;
  }

  action_server->goal_callback = goal_callback;
  action_server->cancel_callback = cancel_callback;
  action_server->goal_request_ready = false;
  action_server->cancel_request_ready = false;
  action_server->result_request_ready = false;
  action_server->goal_expired = false;
  action_server->goal_ended = false;
  // If the action server was never initialised, this returns an error while the slot and the pool
  // both remain; `nexa_action_server_fini` frees the pool.
  return nexa_detail::add_action_slot(executor, NEXA_HANDLE_ACTION_SERVER, action_server, context,
      nex_action_server_wait_set_get_num_entities, &action_server->action_server);
}

// Only sends the answer, using the request id stored when the goal was taken. The handle's status
// is not changed; the server's pass sets it, or releases the handle, after calling this. The stamp
// is sent as zero.
nex_ret_t nexa_action_server_response_goal_request(
  nexa_action_goal_handle_t * goal_handle, bool accepted)
{
  if (goal_handle == nullptr || goal_handle->owner == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nexa_detail::GoalResponse response{accepted, {0, 0u}};
  return cleared(nex_action_send_goal_response(
      &owner_of(*goal_handle).action_server, &goal_handle->goal_slot.request_id, &response));
}

// Answers the request whose id `take_cancel_request` stored in `cancel_slot`, so it has a meaning
// only once a cancel request for this goal has been taken.
nex_ret_t nexa_action_server_goal_cancel_accept(nexa_action_goal_handle_t * goal_handle)
{
  if (goal_handle == nullptr || goal_handle->owner == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  action_msgs__msg__GoalInfo goal = nex_action_get_zero_initialized_goal_info();
  goal.goal_id = goal_handle->goal_id;
  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  response.msg.return_code = nexa_detail::kCancelAccepted;
  // The one goal lives here; nothing is allocated for a list of one.
  response.msg.goals_canceling.data = &goal;
  response.msg.goals_canceling.size = 1u;
  response.msg.goals_canceling.capacity = 1u;
  return send_cancel_response(
    owner_of(*goal_handle), goal_handle->cancel_slot.request_id, response.msg);
}

// Takes the request header instead of a goal handle, because a cancel for an unknown goal has no
// handle to take it from. The list of canceling goals stays empty.
nex_ret_t nexa_action_server_goal_cancel_reject(
  nexa_action_server_t * action_server, int8_t return_code, tela_request_id_t request_header)
{
  if (action_server == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  response.msg.return_code = return_code;
  return send_cancel_response(*action_server, request_header, response.msg);
}

nex_ret_t nexa_action_publish_feedback(nexa_action_goal_handle_t * goal_handle, void * feedback)
{
  if (feedback == nullptr || !in_use(goal_handle)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The first 16 bytes of the caller's message are overwritten with the goal id. `feedback` must
  // therefore be the action's whole feedback message, not just its feedback part.
  nexa_detail::write_leading_goal_id(feedback, goal_handle->goal_id);
  return cleared(nex_action_publish_feedback(&owner_of(*goal_handle).action_server, feedback));
}

// Ends a goal with one of the final statuses, from succeeded to aborted. The handle must be in
// use, and the first byte of `result` is overwritten with the status.
nex_ret_t nexa_action_send_result(
  nexa_action_goal_handle_t * goal_handle, int8_t status, void * result)
{
  if (result == nullptr || status < NEX_ACTION_GOAL_STATE_SUCCEEDED ||
    status > NEX_ACTION_GOAL_STATE_ABORTED || !in_use(goal_handle))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Until the goal's own result request arrived there is no request to
  // answer: `result_slot` holds nothing of this goal's.
  const bool running = goal_handle->status == NEX_ACTION_GOAL_STATE_EXECUTING ||
    goal_handle->status == NEX_ACTION_GOAL_STATE_CANCELING;
  if (!running || !goal_handle->result_requested) {
    return NEXA_RET_ACTION_GOAL_NOT_RUNNING;
  }
  // Every action's GetResult response begins with the goal's status.
  *static_cast<int8_t *>(result) = status;
  nexa_action_server_t & server = owner_of(*goal_handle);
  const nex_ret_t ret = cleared(nex_action_send_result_response(
      &server.action_server, &goal_handle->result_slot.request_id, result));
  // The goal counts as ended whatever the send returned, so a second call for it gets the
  // not-running code.
  goal_handle->status = status;
  // The handle is not released here, since this may be called from within the cancel callback,
  // after which the pass still reads the handle. The flag makes `server_has_data` true, and the
  // next `server_execute` releases it.
  server.goal_ended = true;
  return ret;
}

// Frees the handle array, so goal handles the application still holds are invalid afterwards. The
// request buffers stay with the application.
nex_ret_t nexa_action_server_fini(nexa_action_server_t * action_server, nex_node_t * node)
{
  if (action_server == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nexa_action_goal_handle_pool_t & pool = action_server->pool;
  if (pool.goal_handles != nullptr && action_server->allocator != nullptr) {
    action_server->allocator->deallocate(pool.goal_handles, action_server->allocator->state);
    // Clearing the pool keeps a repeated call from freeing the array again.
    pool = nexa_action_goal_handle_pool_t{};
  }
  return cleared(nex_action_server_fini(&action_server->action_server, node));
}

}  // extern "C"
