// What the convenience action server and client share with the executor's
// pass, and the leading fields every action's generated records begin with.
#ifndef NEXA__SRC__ACTION_INTERNAL_HPP_
#define NEXA__SRC__ACTION_INTERNAL_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "builtin_interfaces/msg/time.h"
#include "corva/allocator.h"
#include "corva/error_handling.h"
#include "example_interfaces/action/fibonacci.h"
#include "executor_internal.hpp"
#include "nex/wait_set.h"
#include "nexa/action_client.h"
#include "nexa/action_server.h"
#include "unique_identifier_msgs/msg/uuid.h"

namespace nexa_detail
{

// The return codes of a cancel response.
constexpr int8_t kCancelAccepted = 0;
constexpr int8_t kCancelRejected = 1;
constexpr int8_t kCancelUnknownGoal = 2;
constexpr int8_t kCancelGoalTerminated = 3;

// The records below mirror what the generator makes of every action alike;
// one generated action's records stand for all of them in the checks.

// Every action's SendGoal response, whatever the action: these two fields
// are all it holds.
struct GoalResponse
{
  bool accepted;
  builtin_interfaces__msg__Time stamp;
};
using SampleGoalResponse = example_interfaces__action__Fibonacci_SendGoal_Response;
static_assert(sizeof(GoalResponse) == sizeof(SampleGoalResponse) &&
  offsetof(GoalResponse, accepted) == offsetof(SampleGoalResponse, accepted) &&
  offsetof(GoalResponse, stamp) == offsetof(SampleGoalResponse, stamp),
  "a SendGoal response is the accepted flag and a stamp");

// Every action's GetResult request: the goal id is all it holds.
struct ResultRequest
{
  unique_identifier_msgs__msg__UUID goal_id;
};
using SampleResultRequest = example_interfaces__action__Fibonacci_GetResult_Request;
static_assert(sizeof(ResultRequest) == sizeof(SampleResultRequest) &&
  offsetof(ResultRequest, goal_id) == offsetof(SampleResultRequest, goal_id),
  "a GetResult request is the goal id");

// The goal id with which an action's SendGoal request, GetResult request and
// feedback message begin: the 16 bytes copied from the start of each.
static_assert(sizeof(unique_identifier_msgs__msg__UUID) == 16u,
  "a goal id is 16 bytes, nothing around them");
static_assert(
  offsetof(example_interfaces__action__Fibonacci_SendGoal_Request, goal_id) == 0u &&
  offsetof(example_interfaces__action__Fibonacci_GetResult_Request, goal_id) == 0u &&
  offsetof(example_interfaces__action__Fibonacci_FeedbackMessage, goal_id) == 0u,
  "a goal request, result request and feedback message begin with the goal id");
static_assert(
  sizeof(example_interfaces__action__Fibonacci_SendGoal_Request::goal_id) ==
  sizeof(unique_identifier_msgs__msg__UUID) &&
  sizeof(example_interfaces__action__Fibonacci_FeedbackMessage::goal_id) ==
  sizeof(unique_identifier_msgs__msg__UUID),
  "the leading goal id is a UUID record");

inline unique_identifier_msgs__msg__UUID leading_goal_id(const void * message)
{
  unique_identifier_msgs__msg__UUID id;
  std::memcpy(&id, message, sizeof(id));
  return id;
}

inline void write_leading_goal_id(void * message, const unique_identifier_msgs__msg__UUID & id)
{
  std::memcpy(message, &id, sizeof(id));
}

// Whether a take failed because the middleware could not read what it took
// (the sample is gone then): such a sample is dropped and the pass goes on,
// so that no peer can stop a spin loop with a malformed message.
inline bool unreadable(nex_ret_t ret)
{
  if (ret == NEX_RET_ERROR) {
    corva_reset_error();
    return true;
  }
  return false;
}

// Whether `count` elements of `size` bytes fit a size_t.
inline bool fits(size_t count, size_t size)
{
  return size == 0u || count <= std::numeric_limits<size_t>::max() / size;
}

// Whether a handle belongs to a pool and is in use there.
inline bool in_use(nexa_action_goal_handle_t * handle)
{
  if (handle == nullptr || handle->owner == nullptr) {
    return false;
  }
  // Both action records begin with their pool.
  auto * pool = static_cast<nexa_action_goal_handle_pool_t *>(handle->owner);
  return nexa_action_check_handle_in_list(&pool->used_goal_handles, handle);
}

// Gives `pool` an array of `count` free handles owned by `owner`; false when
// memory runs out (nothing is kept then).
bool make_pool(
  nexa_action_goal_handle_pool_t & pool, size_t count, corva_allocator_t & allocator, void * owner);

// Adds the slot of an action record and raises the executor's counts by what
// the action says it needs of the wait set (`needs`: the action's
// get-num-entities function). When the action cannot say (it was never
// initialised), the slot stays added and that code is the result.
template<typename Action>
nex_ret_t add_action_slot(
  nexa_executor_t * executor, nexa_executor_handle_type_t type, void * record, void * context,
  nex_ret_t (*needs)(const Action *, size_t *, size_t *, size_t *, size_t *, size_t *),
  const Action * action)
{
  nexa_executor_callback_t no_callback;
  no_callback.subscription = nullptr;
  const nex_ret_t added = add_slot(
    executor, {type, NEXA_INVOKE_ON_NEW_DATA, record, nullptr, nullptr, context, no_callback});
  size_t subscriptions = 0u, guard_conditions = 0u, timers = 0u, clients = 0u, services = 0u;
  const nex_ret_t ret =
    needs(action, &subscriptions, &guard_conditions, &timers, &clients, &services);
  if (ret != NEX_RET_OK) {
    return cleared(ret);
  }
  nexa_executor_handle_counters_t & counts = executor->counts;
  counts.subscriptions += subscriptions;
  counts.guard_conditions += guard_conditions;
  counts.timers += timers;
  counts.clients += clients;
  counts.services += services;
  return added;
}

// The executor's pass, for an action server slot.
bool server_has_data(const nexa_action_server_t & server);
nex_ret_t server_add_to_wait_set(
  nex_wait_set_t & wait_set, nexa_action_server_t & server, size_t * index);
// `usable`: whether the wait's entries tell readiness at all.
nex_ret_t server_check_ready(
  const nex_wait_set_t & wait_set, nexa_action_server_t & server, bool usable);
nex_ret_t server_take(nexa_action_server_t & server);
nex_ret_t server_execute(nexa_action_server_t & server, void * context);

// The executor's pass, for an action client slot.
bool client_has_data(const nexa_action_client_t & client);
nex_ret_t client_add_to_wait_set(
  nex_wait_set_t & wait_set, nexa_action_client_t & client, size_t * index);
nex_ret_t client_check_ready(
  const nex_wait_set_t & wait_set, nexa_action_client_t & client, bool usable);
nex_ret_t client_take(nexa_action_client_t & client);
nex_ret_t client_execute(nexa_action_client_t & client, void * context);

}  // namespace nexa_detail

#endif  // NEXA__SRC__ACTION_INTERNAL_HPP_
