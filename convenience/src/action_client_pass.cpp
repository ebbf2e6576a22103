// An executor's pass over a convenience action client: which answers are
// ready, taking them and matching each to its goal handle, and running the
// goal, feedback, cancel and result callbacks.

#include "action_internal.hpp"
#include "action_msgs/msg/goal_status_array.h"
#include "nex_action/goal_state_machine.h"

namespace nexa_detail
{

namespace
{

using Handle = nexa_action_goal_handle_t;

// The result of a take step that keeps going after an unreadable answer.
nex_ret_t after_take(nex_ret_t ret)
{
  // `unreadable` is asked only when the take did not succeed, and it also resets the error state.
  // Every other code, a take that found nothing included, goes back to `client_take`, which then
  // skips its remaining steps.
  return ret == NEX_RET_OK || unreadable(ret) ? NEX_RET_OK : cleared(ret);
}

// The handle goes to the head of the free list, so the next goal taken from the pool reuses it. A
// handle that is not in the used list is left alone.
void release(nexa_action_client_t & client, Handle * handle)
{
  nexa_action_remove_used_goal_handle(&client.pool, handle);
}

// Takes at most one response and only records it on the handle; `client_execute` runs the goal
// callback later. The request's sequence number is the only link back to the goal, and a response
// that matches no used handle is dropped.
nex_ret_t take_goal_response(nexa_action_client_t & client)
{
  tela_request_id_t header{};
  GoalResponse response{};
  const nex_ret_t ret = nex_action_take_goal_response(&client.action_client, &header, &response);
  if (ret != NEX_RET_OK) {
    return after_take(ret);
  }
  Handle * handle =
    nexa_action_find_handle_by_goal_request_sequence_number(&client.pool, header.sequence_number);
  if (handle != nullptr) {
    handle->goal_response_available = true;
    handle->goal_accepted = response.accepted;
  }
  return NEX_RET_OK;
}

// Takes every message waiting on the entity and drops it: nothing here
// wants it, and left with the middleware it would hold a sample buffer and
// keep every pass busy. A message that cannot be read is dropped all the
// same.
template<typename Take>
nex_ret_t drain(const Take & take)
{
  // With two messages waiting, the first unreadable, the takes give an error, then success, then a
  // failed take. That last code means nothing is left, so it ends the loop and becomes success.
  nex_ret_t ret = NEX_RET_OK;
  do {
    ret = take();
  } while (ret == NEX_RET_OK || unreadable(ret));
  return ret == NEX_RET_ACTION_CLIENT_TAKE_FAILED ? NEX_RET_OK : cleared(ret);
}

// All goals of the client share the one `feedback_message` buffer. With a callback set, a single
// message is therefore taken per pass, so that `client_execute` can hand it over before the next
// take overwrites it.
nex_ret_t take_feedback(nexa_action_client_t & client)
{
  if (client.feedback_callback == nullptr) {
    return drain([&client] {
        return nex_action_take_feedback(&client.action_client, client.feedback_message);
      });
  }
  const nex_ret_t ret = nex_action_take_feedback(&client.action_client, client.feedback_message);
  if (ret != NEX_RET_OK) {
    return after_take(ret);
  }
  const unique_identifier_msgs__msg__UUID id = leading_goal_id(client.feedback_message);
  Handle * handle = nexa_action_find_goal_handle_by_uuid(&client.pool, &id);
  if (handle != nullptr) {
    handle->feedback_available = true;
  }
  return NEX_RET_OK;
}

nex_ret_t take_status(nexa_action_client_t & client)
{
  // An empty list has no room: a status array with goals in it does not fit
  // and is dropped by the take, which is all that is wanted of it.
  action_msgs__msg__GoalStatusArray status{};
  return drain([&client, &status] {
      // Each take must start from the empty list again, whatever the take before it left in
      // `status`.
      status.status_list = action_msgs__msg__GoalStatus__Sequence{};
      return nex_action_take_status(&client.action_client, &status);
    });
}

nex_ret_t take_cancel_response(nexa_action_client_t & client)
{
  tela_request_id_t header{};
  action_msgs__srv__CancelGoal_Response & response = client.cancel_response;
  // Only the size is reset; the list's storage and capacity belong to the client and serve every
  // cancel response.
  response.goals_canceling.size = 0u;
  const nex_ret_t ret = nex_action_take_cancel_response(&client.action_client, &header, &response);
  if (ret != NEX_RET_OK) {
    response.goals_canceling.size = 0u;
    return after_take(ret);
  }
  Handle * requester =
    nexa_action_find_handle_by_cancel_request_sequence_number(&client.pool, header.sequence_number);
  // A response to a request of no goal of this client has no one to tell.
  if (requester == nullptr) {
    return NEX_RET_OK;
  }
  requester->cancel_response_available = true;
  // The handle may still carry the outcome of an earlier cancel request, so it starts from false
  // before the list is searched.
  requester->goal_cancelled = false;
  // The loop never reads past the storage: with a size of 5 and a capacity of 3, only three
  // entries are looked at.
  const size_t listed = response.goals_canceling.size < response.goals_canceling.capacity ?
    response.goals_canceling.size : response.goals_canceling.capacity;
  for (size_t i = 0u; i < listed; ++i) {
    if (nexa_action_find_goal_handle_by_uuid(
        &client.pool, &response.goals_canceling.data[i].goal_id) != nullptr)
    {
      requester->goal_cancelled = true;
    }
  }
  return NEX_RET_OK;
}

// The result lands in the client's single result buffer, so one is taken per pass and only its
// handle is flagged. The buffer must stay untouched until `client_execute` has run the result
// callback.
nex_ret_t take_result_response(nexa_action_client_t & client)
{
  tela_request_id_t header{};
  const nex_ret_t ret = nex_action_take_result_response(
    &client.action_client, &header, client.result_response_message);
  if (ret != NEX_RET_OK) {
    return after_take(ret);
  }
  Handle * handle = nexa_action_find_handle_by_result_request_sequence_number(
    &client.pool, header.sequence_number);
  if (handle != nullptr) {
    handle->result_response_available = true;
  }
  return NEX_RET_OK;
}

}  // namespace

bool client_has_data(const nexa_action_client_t & client)
{
  return client.feedback_ready || client.status_ready || client.goal_response_ready ||
         client.result_response_ready || client.cancel_response_ready;
}

nex_ret_t client_add_to_wait_set(
  nex_wait_set_t & wait_set, nexa_action_client_t & client, size_t * index)
{
  return cleared(
    nex_action_wait_set_add_action_client(&wait_set, &client.action_client, index, nullptr));
}

// Sets the five flags that steer `client_take` and `client_execute` for this pass. When `usable`
// is false they all become false, whatever the wait set reported, and the pass does nothing for
// this client.
nex_ret_t client_check_ready(
  const nex_wait_set_t & wait_set, nexa_action_client_t & client, bool usable)
{
  bool feedback = false, status = false, goal = false, cancel = false, result = false;
  const nex_ret_t ret = nex_action_client_wait_set_get_entities_ready(
    &wait_set, &client.action_client, &feedback, &status, &goal, &cancel, &result);
  if (ret != NEX_RET_OK) {
    return cleared(ret);
  }
  client.feedback_ready = usable && feedback;
  client.status_ready = usable && status;
  client.goal_response_ready = usable && goal;
  client.cancel_response_ready = usable && cancel;
  client.result_response_ready = usable && result;
  return NEX_RET_OK;
}

// Each step runs only while the earlier ones succeeded. After a failure the later answers are not
// taken in this pass, and the code is handed to the caller.
nex_ret_t client_take(nexa_action_client_t & client)
{
  nex_ret_t ret = NEX_RET_OK;
  if (client.goal_response_ready) {
    ret = take_goal_response(client);
  }
  if (ret == NEX_RET_OK && client.feedback_ready) {
    ret = take_feedback(client);
  }
  if (ret == NEX_RET_OK && client.status_ready) {
    ret = take_status(client);
  }
  if (ret == NEX_RET_OK && client.cancel_response_ready) {
    ret = take_cancel_response(client);
  }
  if (ret == NEX_RET_OK && client.result_response_ready) {
    ret = take_result_response(client);
  }
  return ret;
}

// Every loop searches again from the head of the used list, because a release or a callback may
// have changed that list. The flag is cleared before the callback; otherwise a handle that stays
// in use would be found again without end.
nex_ret_t client_execute(nexa_action_client_t & client, void * context)
{
  Handle * handle = nullptr;
  if (client.goal_response_ready) {
    while ((handle = nexa_action_find_first_handle_with_goal_response(&client.pool)) != nullptr) {
      handle->goal_response_available = false;
      client.goal_callback(handle, handle->goal_accepted, context);
      // A rejected goal sends no result request. It is released at once, as is an accepted goal
      // whose result request could not be sent, so the application must not keep using such a
      // handle after the goal callback.
      if (handle->goal_accepted && nexa_action_send_result_request(handle) == NEX_RET_OK) {
        handle->status = NEX_ACTION_GOAL_STATE_ACCEPTED;
      } else {
        release(client, handle);
      }
    }
  }
  if (client.feedback_ready) {
    while ((handle = nexa_action_find_first_handle_with_feedback(&client.pool)) != nullptr) {
      handle->feedback_available = false;
      if (client.feedback_callback != nullptr) {
        client.feedback_callback(handle, client.feedback_message, context);
      }
    }
  }
  // Cancel answers come before results because a result releases its handle. Were the order
  // reversed, a goal with both answers in one pass would have left the used list, and its cancel
  // callback would not run.
  if (client.cancel_response_ready) {
    while ((handle = nexa_action_find_first_handle_with_cancel_response(&client.pool)) != nullptr) {
      handle->cancel_response_available = false;
      if (client.cancel_callback != nullptr) {
        client.cancel_callback(handle, handle->goal_cancelled, context);
      }
    }
  }
  if (client.result_response_ready) {
    while ((handle = nexa_action_find_first_handle_with_result_response(&client.pool)) !=
      nullptr)
    {
      handle->result_response_available = false;
      client.result_callback(handle, client.result_response_message, context);
      // The result is the last thing a goal receives. The callback still sees a valid handle, but
      // afterwards the handle may serve another goal.
      release(client, handle);
    }
  }
  return NEX_RET_OK;
}

}  // namespace nexa_detail
