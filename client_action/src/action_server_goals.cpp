/*
 * Keeps the list of goals an action server has accepted and decides which of them to cancel or
 * expire. The functions share one array of handle pointers and its count in the server's record:
 * accepting appends, expiring removes, and lookups and cancel requests scan it. Ages are measured
 * with the server's clock from the stamp in a goal's info. Once a goal finishes,
 * nex_action_notify_goal_done has to be called to aim the expire timer; nex_action_expire_goals
 * then drops what is overdue and aims the timer again.
 */
#include "nex_action/action_server.h"

#include <cstdint>
#include <cstring>

#include "action_server_impl.hpp"
#include "corva/time_arithmetic.h"

namespace
{

using nex_action_detail::check_server;

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The return codes of a cancel response.
constexpr int8_t kCancelNone = 0;
constexpr int8_t kCancelUnknownGoalId = 2;
constexpr int8_t kCancelGoalTerminated = 3;

// A stamp as nanoseconds: the seconds sign-extended.
int64_t stamp_nanoseconds(const builtin_interfaces__msg__Time & stamp)
{
  // The product must be 64-bit: 3 s and 5 ns give 3,000,000,005, too large for a signed 32-bit
  // integer. A stamp of -1 s and 500,000,000 ns gives -500,000,000.
  return static_cast<int64_t>(stamp.sec) * kNanosecondsPerSecond +
         static_cast<int64_t>(stamp.nanosec);
}

bool same_goal_id(const action_msgs__msg__GoalInfo & a, const action_msgs__msg__GoalInfo & b)
{
  return std::memcmp(a.goal_id.uuid, b.goal_id.uuid, sizeof(a.goal_id.uuid)) == 0;
}

bool goal_id_is_zero(const action_msgs__msg__GoalInfo & info)
{
  static const unique_identifier_msgs__msg__UUID zero{};
  return std::memcmp(info.goal_id.uuid, zero.uuid, sizeof(zero.uuid)) == 0;
}

// Aims the expire timer at the moment the first finished goal expires: its
// period becomes that goal's remaining time and the next expiry check comes
// one period from now. Cancels it while no goal has finished.
nex_ret_t _recalculate_expire_timer(
  nex_timer_t * timer, const int64_t timeout, nex_action_goal_handle_t ** goal_handles,
  size_t num_goal_handles, nex_clock_t * clock)
{
  int64_t now = 0;
  if (nex_clock_get_now(clock, &now) != NEX_RET_OK) {
    return NEX_RET_ERROR;
  }
  // Kept apart from smallest_remaining, which equals the timeout both when no goal has finished
  // and when one has finished with its whole time left.
  bool any_finished = false;
  // Starting at the full timeout caps the period: a goal stamped 10 s in the future has 910 s of a
  // 900 s timeout left, and the period stays 900 s. With finished goals aged 100 s and 850 s, the
  // remainders are 800 s and 50 s and the period becomes 50 s.
  int64_t smallest_remaining = timeout;
  for (size_t i = 0u; i < num_goal_handles; ++i) {
    if (nex_action_goal_handle_is_active(goal_handles[i])) {
      continue;
    }
    action_msgs__msg__GoalInfo info;
    if (nex_action_goal_handle_get_info(goal_handles[i], &info) != NEX_RET_OK) {
      return NEX_RET_ERROR;
    }
    any_finished = true;
    const int64_t elapsed = corva_time_point_diff(now, stamp_nanoseconds(info.stamp));
    const int64_t remaining = corva_duration_sub(timeout, elapsed);
    if (remaining < smallest_remaining) {
      smallest_remaining = remaining;
    }
  }
  if (!any_finished) {
    return nex_timer_cancel(timer);
  }
  // The period first: a reset arms the timer one (new) period from now.
  int64_t old_period = 0;
  // A goal already overdue has a negative remainder, for example -5 s; the period is then 0.
  const nex_ret_t ret = nex_timer_exchange_period(
    timer, smallest_remaining < 0 ? 0 : smallest_remaining, &old_period);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  return nex_timer_reset(timer);
}

nex_ret_t recalculate_for(nex_action_server_impl_t * impl)
{
  return _recalculate_expire_timer(
    &impl->expire_timer, impl->options.result_timeout, impl->goal_handles,
    impl->num_goal_handles, impl->clock);
}

// Releases the goal at `index` and closes the gap, keeping the list order.
void drop_goal(nex_action_server_impl_t * impl, size_t index)
{
  const corva_allocator_t & allocator = impl->options.allocator;
  nex_action_goal_handle_t * handle = impl->goal_handles[index];
  (void)nex_action_goal_handle_fini(handle);
  allocator.deallocate(handle, allocator.state);
  // `index` must be below the count, or this wraps around. With 5 goals and index 1, `later` is 3:
  // entries 2 to 4 move to 1 to 3. The ranges overlap, hence memmove.
  const size_t later = impl->num_goal_handles - index - 1u;
  if (later > 0u) {
    std::memmove(
      &impl->goal_handles[index], &impl->goal_handles[index + 1u],
      later * sizeof(impl->goal_handles[0]));
  }
  --impl->num_goal_handles;
}

}  // namespace

extern "C" {

// Returns the new goal's handle, or null for a duplicate id and for failures alike. The server
// owns the handle and frees it in nex_action_expire_goals or nex_action_server_fini. Handles are
// allocated one by one, so a pointer to one stays good when a later accept moves the array.
nex_action_goal_handle_t * nex_action_accept_new_goal(
  nex_action_server_t * action_server, const action_msgs__msg__GoalInfo * goal_info)
{
  if (check_server(action_server) != NEX_RET_OK || goal_info == nullptr) {
    return nullptr;
  }
  nex_action_server_impl_t * impl = action_server->impl;
  const size_t count = impl->num_goal_handles;
  for (size_t i = 0u; i < count; ++i) {
    action_msgs__msg__GoalInfo info;
    if (nex_action_goal_handle_get_info(impl->goal_handles[i], &info) != NEX_RET_OK) {
      break;
    }
    if (same_goal_id(info, *goal_info)) {
      return nullptr;
    }
  }

  const corva_allocator_t & allocator = impl->options.allocator;
  // Guards the size below: with 8-byte pointers and a 64-bit size_t, a count of 2^61 - 1 would
  // make (count + 1) * 8 wrap around to 0. One less still fits, hence >=.
  if (count >= SIZE_MAX / sizeof(impl->goal_handles[0])) {
    return nullptr;
  }
  auto ** grown = static_cast<nex_action_goal_handle_t **>(allocator.reallocate(
    impl->goal_handles, (count + 1u) * sizeof(impl->goal_handles[0]), allocator.state));
  if (grown == nullptr) {
    return nullptr;
  }
  // The grown array is the server's from here on; the count says which
  // entries hold goals.
  impl->goal_handles = grown;
  auto * handle = static_cast<nex_action_goal_handle_t *>(
    allocator.allocate(sizeof(nex_action_goal_handle_t), allocator.state));
  if (handle == nullptr) {
    return nullptr;
  }
  grown[count] = handle;

  action_msgs__msg__GoalInfo info = *goal_info;
  int64_t now = 0;
  bool made = nex_clock_get_now(impl->clock, &now) == NEX_RET_OK;
  if (made) {
    // The caller's stamp is replaced by the server's time, so later age tests compare times of one
    // clock: 12,345,678,901 ns becomes 12 s and 345,678,901 ns.
    info.stamp.sec = static_cast<int32_t>(now / kNanosecondsPerSecond);
    info.stamp.nanosec = static_cast<uint32_t>(now % kNanosecondsPerSecond);
    *handle = nex_action_get_zero_initialized_goal_handle();
    made = nex_action_goal_handle_init(handle, &info, allocator) == NEX_RET_OK;
  }
  if (!made) {
    grown[count] = nullptr;
    allocator.deallocate(handle, allocator.state);
    return nullptr;
  }
  // Raised last, so the scans over the list do not meet a half-built handle.
  impl->num_goal_handles = count + 1u;
  return handle;
}

// False also stands for an invalid server, a null argument or a goal whose info cannot be read, so
// it does not prove that the id is unknown.
bool nex_action_server_goal_exists(
  const nex_action_server_t * action_server, const action_msgs__msg__GoalInfo * goal_info)
{
  if (check_server(action_server) != NEX_RET_OK || goal_info == nullptr) {
    return false;
  }
  const nex_action_server_impl_t * impl = action_server->impl;
  for (size_t i = 0u; i < impl->num_goal_handles; ++i) {
    action_msgs__msg__GoalInfo info;
    if (nex_action_goal_handle_get_info(impl->goal_handles[i], &info) != NEX_RET_OK) {
      return false;
    }
    if (same_goal_id(info, *goal_info)) {
      return true;
    }
  }
  return false;
}

// Lends out the server's own array, not a copy. Accepting or expiring a goal may reallocate or
// free it, so pointer and count should be fetched anew after either.
nex_ret_t nex_action_server_get_goal_handles(
  const nex_action_server_t * action_server, nex_action_goal_handle_t *** goal_handles,
  size_t * num_goals)
{
  const nex_ret_t ret = check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (goal_handles == nullptr || num_goals == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *goal_handles = action_server->impl->goal_handles;
  *num_goals = action_server->impl->num_goal_handles;
  return NEX_RET_OK;
}

nex_ret_t nex_action_get_goal_status_array(
  const nex_action_server_t * action_server, nex_action_goal_status_array_t * status_array)
{
  nex_ret_t ret = check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (status_array == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_action_server_impl_t * impl = action_server->impl;
  if (impl->num_goal_handles == 0u) {
    status_array->msg.status_list.size = 0u;
    return NEX_RET_OK;
  }
  ret = nex_action_goal_status_array_init(
    status_array, impl->num_goal_handles, impl->options.allocator);
  if (ret != NEX_RET_OK) {
    return ret == NEX_RET_BAD_ALLOC ? NEX_RET_BAD_ALLOC : NEX_RET_ERROR;
  }
  for (size_t i = 0u; i < impl->num_goal_handles; ++i) {
    action_msgs__msg__GoalStatus & status = status_array->msg.status_list.data[i];
    // A goal that cannot be read undoes the whole array, so the caller does not get a partly
    // filled list.
    if (nex_action_goal_handle_get_info(impl->goal_handles[i], &status.goal_info) != NEX_RET_OK ||
        nex_action_goal_handle_get_status(impl->goal_handles[i], &status.status) != NEX_RET_OK)
    {
      (void)nex_action_goal_status_array_fini(status_array);
      return NEX_RET_ERROR;
    }
  }
  return NEX_RET_OK;
}

// Selects the cancelable goals that match the request and lists them in the response; moving them
// to another state is not done here. An id with no time means that goal alone; a time takes in
// goals stamped up to it, plus the one with the given id. With goals stamped 10, 20 and 30 s, a
// request with the third id and 10 s selects the first and the third. A zero id and a zero time
// select all.
nex_ret_t nex_action_process_cancel_request(
  const nex_action_server_t * action_server,
  const action_msgs__srv__CancelGoal_Request * cancel_request,
  nex_action_cancel_response_t * cancel_response)
{
  nex_ret_t ret = check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (cancel_response == nullptr || cancel_request == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_action_server_impl_t * impl = action_server->impl;
  const corva_allocator_t & allocator = impl->options.allocator;
  const size_t count = impl->num_goal_handles;
  // Room for the selection; with no goal there is nothing to select, and no
  // allocator is asked for 0 bytes.
  nex_action_goal_handle_t ** selected = nullptr;
  if (count > 0u) {
    selected = static_cast<nex_action_goal_handle_t **>(
      allocator.allocate(count * sizeof(selected[0]), allocator.state));
    if (selected == nullptr) {
      return NEX_RET_BAD_ALLOC;
    }
  }
  size_t num_selected = 0u;
  nex_ret_t result = NEX_RET_OK;
  const action_msgs__msg__GoalInfo & request = cancel_request->goal_info;
  int64_t request_time = stamp_nanoseconds(request.stamp);
  const bool by_id_alone = !goal_id_is_zero(request) && request_time == 0;

  if (by_id_alone) {
    cancel_response->msg.return_code = kCancelUnknownGoalId;
    for (size_t i = 0u; i < count; ++i) {
      action_msgs__msg__GoalInfo info;
      if (nex_action_goal_handle_get_info(impl->goal_handles[i], &info) != NEX_RET_OK) {
        result = NEX_RET_ERROR;
        continue;
      }
      if (!same_goal_id(info, request)) {
        continue;
      }
      if (nex_action_goal_handle_is_cancelable(impl->goal_handles[i])) {
        selected[num_selected++] = impl->goal_handles[i];
        cancel_response->msg.return_code = kCancelNone;
      } else {
        cancel_response->msg.return_code = kCancelGoalTerminated;
      }
      break;
    }
  } else {
    // In this branch a request that matches nothing still answers with kCancelNone and an empty
    // list.
    cancel_response->msg.return_code = kCancelNone;
    if (request_time == 0) {
      // A zero id and no time: every goal, whenever it was accepted.
      request_time = INT64_MAX;
    }
    for (size_t i = 0u; i < count; ++i) {
      action_msgs__msg__GoalInfo info;
      if (nex_action_goal_handle_get_info(impl->goal_handles[i], &info) != NEX_RET_OK) {
        result = NEX_RET_ERROR;
        continue;
      }
      if (!nex_action_goal_handle_is_cancelable(impl->goal_handles[i])) {
        continue;
      }
      if (stamp_nanoseconds(info.stamp) <= request_time || same_goal_id(info, request)) {
        selected[num_selected++] = impl->goal_handles[i];
      }
    }
  }

  if (num_selected > 0u) {
    ret = nex_action_cancel_response_init(cancel_response, num_selected, allocator);
    if (ret != NEX_RET_OK) {
      allocator.deallocate(selected, allocator.state);
      return ret == NEX_RET_BAD_ALLOC ? NEX_RET_BAD_ALLOC : NEX_RET_ERROR;
    }
    for (size_t i = 0u; i < num_selected; ++i) {
      if (nex_action_goal_handle_get_info(
          selected[i], &cancel_response->msg.goals_canceling.data[i]) != NEX_RET_OK)
      {
        result = NEX_RET_ERROR;
      }
    }
  } else {
    cancel_response->msg.goals_canceling.data = nullptr;
    cancel_response->msg.goals_canceling.size = 0u;
    cancel_response->msg.goals_canceling.capacity = 0u;
  }
  allocator.deallocate(selected, allocator.state);
  return result;
}

nex_ret_t nex_action_expire_goals(
  const nex_action_server_t * action_server, action_msgs__msg__GoalInfo * expired_goals,
  size_t expired_goals_capacity, size_t * num_expired)
{
  const nex_ret_t ret = check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The three output arguments are given together, or left out together to expire goals without a
  // report; a mixture is refused.
  const bool output =
    expired_goals != nullptr && expired_goals_capacity != 0u && num_expired != nullptr;
  if (!output &&
      (expired_goals != nullptr || expired_goals_capacity != 0u || num_expired != nullptr))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_action_server_impl_t * impl = action_server->impl;
  int64_t now = 0;
  if (nex_clock_get_now(impl->clock, &now) != NEX_RET_OK) {
    return NEX_RET_ERROR;
  }

  nex_ret_t result = NEX_RET_OK;
  size_t expired = 0u;
  size_t i = 0u;
  // Stops when the caller's array is full. With room for 2 and 5 goals overdue, 3 stay in the
  // list, and the timer gets period 0 for them.
  while (i < impl->num_goal_handles && !(output && expired == expired_goals_capacity)) {
    nex_action_goal_handle_t * handle = impl->goal_handles[i];
    if (nex_action_goal_handle_is_active(handle)) {
      ++i;
      continue;
    }
    action_msgs__msg__GoalInfo local;
    // Written straight into the next free output slot, before drop_goal frees the handle it comes
    // from. If the goal turns out not to have expired, the next finished goal overwrites the slot,
    // so entries from *num_expired on mean nothing.
    action_msgs__msg__GoalInfo * info = output ? &expired_goals[expired] : &local;
    if (nex_action_goal_handle_get_info(handle, info) != NEX_RET_OK) {
      result = NEX_RET_ERROR;
      ++i;
      continue;
    }
    // Strictly greater: with a 900 s timeout, a goal aged exactly 900 s is kept and 1 ns more
    // drops it.
    if (corva_time_point_diff(now, stamp_nanoseconds(info->stamp)) > impl->options.result_timeout) {
      // `i` stays put, since the following goal has moved into this slot.
      drop_goal(impl, i);
      ++expired;
    } else {
      ++i;
    }
  }

  if (expired > 0u) {
    const corva_allocator_t & allocator = impl->options.allocator;
    if (impl->num_goal_handles == 0u) {
      allocator.deallocate(impl->goal_handles, allocator.state);
      impl->goal_handles = nullptr;
    } else {
      auto ** shrunk = static_cast<nex_action_goal_handle_t **>(allocator.reallocate(
        impl->goal_handles, impl->num_goal_handles * sizeof(impl->goal_handles[0]),
        allocator.state));
      if (shrunk == nullptr) {
        // The larger array still holds every remaining goal once.
        result = NEX_RET_ERROR;
      } else {
        impl->goal_handles = shrunk;
      }
    }
  }
  // Done even when nothing expired or an error came up, so the timer follows the goals still
  // listed. A failure here replaces an earlier result.
  const nex_ret_t timer_ret = recalculate_for(impl);
  if (timer_ret != NEX_RET_OK) {
    result = timer_ret;
  }
  if (output) {
    *num_expired = expired;
  }
  return result;
}

// To be called after a goal has finished. Accepting a goal does not touch the timer, so without
// this call the first finished goal would leave it cancelled until nex_action_expire_goals next
// runs. Goals already overdue are not removed here; they make the period 0.
nex_ret_t nex_action_notify_goal_done(const nex_action_server_t * action_server)
{
  const nex_ret_t ret = check_server(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  return recalculate_for(action_server->impl);
}

}  // extern "C"
