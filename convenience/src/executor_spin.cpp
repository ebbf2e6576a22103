// Spinning: one pass waits once on the executor's wait set, learns which
// slots have data, asks the trigger, and takes and runs the slots in the
// order they were added.

#include <cstdint>
#include <limits>

#include "corva/error_handling.h"
#include "corva/time_arithmetic.h"
#include "executor_internal.hpp"
#include "executor_kinds.hpp"
#include "nexa/support.h"
#include "platform.hpp"

namespace
{

constexpr corva_duration_t kMillisecond = 1000000;
// How long one idle sleep lasts while nothing can become ready and the wait
// has no end: the pass looks again after each.
constexpr corva_duration_t kIdleSlice = 1000 * kMillisecond;
constexpr corva_duration_t kNever = std::numeric_limits<corva_duration_t>::max();

using nexa_detail::cleared;
using nexa_detail::family_of;
using nexa_detail::Slot;

// Steps 2 and 3 of a pass: the wait set emptied and every used slot's entity
// added in slot order.
nex_ret_t fill_wait_set(nexa_executor_t & executor)
{
  nex_ret_t ret = nex_wait_set_clear(&executor.wait_set);
  if (ret != NEX_RET_OK) {
    return cleared(ret);
  }
  for (size_t i = 0u; i < executor.handle_count; ++i) {
    Slot & slot = executor.handles[i];
    const nexa_detail::Family * family = family_of(slot.type);
    ret = family != nullptr ? family->add_to_wait_set(executor, slot) : NEX_RET_OK;
    if (ret != NEX_RET_OK) {
      return cleared(ret);
    }
  }
  return NEX_RET_OK;
}

// Whether the wait left any entry of the wait set standing.
template<typename Entity>
bool any_entry(Entity * const * entries, size_t size)
{
  for (size_t i = 0u; entries != nullptr && i < size; ++i) {
    if (entries[i] != nullptr) {
      return true;
    }
  }
  return false;
}

bool anything_ready(const nex_wait_set_t & w)
{
  return any_entry(w.subscriptions, w.size_of_subscriptions) ||
         any_entry(w.guard_conditions, w.size_of_guard_conditions) ||
         any_entry(w.timers, w.size_of_timers) || any_entry(w.clients, w.size_of_clients) ||
         any_entry(w.services, w.size_of_services);
}

// The middleware wakes a wait only for subscriptions, services and clients
// (those of the actions included); timers and guard conditions it reports
// at once.
bool middleware_can_wake(const nexa_executor_t & executor)
{
  const nexa_executor_handle_counters_t & c = executor.counts;
  return c.subscriptions != 0u || c.clients != 0u || c.services != 0u;
}

// The time until the first of the executor's timers is due; kNever without a
// running timer.
corva_duration_t until_next_timer(const nexa_executor_t & executor)
{
  corva_duration_t shortest = kNever;
  for (size_t i = 0u; i < executor.handle_count; ++i) {
    const Slot & slot = executor.handles[i];
    const nexa_detail::Family * family = family_of(slot.type);
    corva_duration_t until = 0;
    if (family != nullptr && family->time_until_due != nullptr &&
      family->time_until_due(slot, &until) && until < shortest)
    {
      shortest = until;
    }
  }
  return shortest;
}

// Whether the wait's entries show readiness: a failed wait may leave them as
// they were added, and they then tell nothing.
bool wait_once(nexa_executor_t & executor, int64_t timeout_ns)
{
  const nex_ret_t ret = nex_wait(&executor.wait_set, timeout_ns);
  const bool usable = ret == NEX_RET_OK || ret == NEX_RET_TIMEOUT;
  if (!usable) {
    corva_reset_error();
  }
  return usable;
}

// Step 4 of a pass. When nothing the middleware can wake the wait for is in
// the wait set, its wait returns at once; the pass then sleeps until the
// next timer is due or the time-out ends, so that a spin loop over timers
// alone does not burn the processor. `usable` tells whether the wait's
// entries show readiness; a failure to refill the wait set ends the pass.
nex_ret_t wait_for_work(nexa_executor_t & executor, int64_t timeout_ns, bool * usable)
{
  *usable = wait_once(executor, timeout_ns);
  if (timeout_ns == 0 || middleware_can_wake(executor) ||
    (*usable && anything_ready(executor.wait_set)))
  {
    return NEX_RET_OK;
  }
  const corva_steady_time_t start = nexa_detail::steady_now();
  for (bool first = true;; first = false) {
    corva_duration_t delay = until_next_timer(executor);
    if (timeout_ns > 0) {
      const corva_duration_t left =
        corva_duration_sub(timeout_ns, corva_steady_time_diff(nexa_detail::steady_now(), start));
      if (left <= 0) {
        return NEX_RET_OK;
      }
      delay = delay < left ? delay : left;
    } else if (delay == kNever) {
      delay = kIdleSlice;
    }
    // A timer the wait still found not due after it was said to be due gets
    // a short breath rather than a busy loop.
    if (!first && delay < kMillisecond) {
      delay = kMillisecond;
    }
    const bool slept_in_full = nexa_detail::sleep_ns(delay);
    const nex_ret_t refilled = fill_wait_set(executor);
    if (refilled != NEX_RET_OK) {
      *usable = false;
      return refilled;
    }
    *usable = wait_once(executor, 0);
    // A signal ends the wait early, so that the application can look at
    // what it asked for.
    if ((*usable && anything_ready(executor.wait_set)) || !slept_in_full) {
      return NEX_RET_OK;
    }
  }
}

// Step 6: each slot learns from the wait set whether it has data. An
// action's question may fail and end the pass.
nex_ret_t check_for_new_data(nexa_executor_t & executor, bool wait_usable)
{
  for (size_t i = 0u; i < executor.handle_count; ++i) {
    Slot & slot = executor.handles[i];
    const nexa_detail::Family * family = family_of(slot.type);
    if (family == nullptr) {
      slot.data_available = false;
      continue;
    }
    const nex_ret_t ret = family->check_ready(executor, slot, wait_usable);
    if (ret != NEX_RET_OK && ret != NEX_RET_SUBSCRIPTION_TAKE_FAILED) {
      return ret;
    }
  }
  return NEX_RET_OK;
}

// Step T: the slot's data into its buffer.
nex_ret_t take_new_data(Slot & slot)
{
  const nexa_detail::Family * family = family_of(slot.type);
  return family != nullptr ? family->take(slot) : NEX_RET_OK;
}

bool tolerated_take(nex_ret_t ret)
{
  return ret == NEX_RET_OK || ret == NEX_RET_SUBSCRIPTION_TAKE_FAILED ||
         ret == NEX_RET_SERVICE_TAKE_FAILED;
}

bool is_due(const Slot & slot)
{
  return slot.invocation == NEXA_INVOKE_ALWAYS ||
         (slot.invocation == NEXA_INVOKE_ON_NEW_DATA && _nexa_check_handle_data_available(&slot));
}

// Step X: the slot's callback, when it is due.
nex_ret_t run_if_due(Slot & slot)
{
  const nexa_detail::Kind * kind = nexa_detail::kind_of(slot.type);
  return kind != nullptr && is_due(slot) ? kind->execute(slot) : NEX_RET_OK;
}

// Gives every used slot its turn once, in slot order. A callback may add
// slots (they join at the end) or remove some (the later ones move down), so
// each slot carries whether its turn is still to come: those slots always
// come last, and the next turn is the first of them.
template<typename Turn>
nex_ret_t each_turn(nexa_executor_t & executor, const Turn & turn)
{
  for (size_t i = 0u; i < executor.handle_count; ++i) {
    executor.handles[i].turn_pending = true;
  }
  size_t next = 0u;
  while (next < executor.handle_count) {
    Slot & slot = executor.handles[next];
    slot.turn_pending = false;
    const nex_ret_t ret = turn(slot);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    next = next + 1u < executor.handle_count ? next + 1u : executor.handle_count;
    while (next > 0u && executor.handles[next - 1u].turn_pending) {
      --next;
    }
  }
  return NEX_RET_OK;
}

// One pass, after the caller's checks.
nex_ret_t pass(nexa_executor_t & executor, int64_t timeout_ns)
{
  if (!nexa_detail::is_valid(executor)) {
    return NEX_RET_ERROR;
  }
  (void)nexa_executor_prepare(&executor);
  nex_ret_t ret = fill_wait_set(executor);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  bool wait_usable = false;
  ret = wait_for_work(executor, timeout_ns, &wait_usable);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (executor.semantics != NEXA_SEMANTICS_PER_HANDLE &&
    executor.semantics != NEXA_SEMANTICS_TAKE_ALL_FIRST)
  {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  ret = check_for_new_data(executor, wait_usable);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (!executor.trigger(
      executor.handles, static_cast<uint32_t>(executor.handle_capacity), executor.trigger_object))
  {
    return NEX_RET_OK;
  }
  if (executor.semantics == NEXA_SEMANTICS_PER_HANDLE) {
    return each_turn(executor, [](Slot & slot) {
          const nex_ret_t taken = take_new_data(slot);
          return tolerated_take(taken) ? run_if_due(slot) : taken;
        });
  }
  // No callback runs while the data is taken, so the slots stay as they are.
  for (size_t i = 0u; i < executor.handle_count; ++i) {
    ret = take_new_data(executor.handles[i]);
    if (!tolerated_take(ret)) {
      return ret;
    }
  }
  return each_turn(executor, run_if_due);
}

// Checks the context the way every spin does before a pass.
bool context_usable(const nexa_executor_t & executor)
{
  if (nex_context_is_valid(executor.context)) {
    return true;
  }
  corva_reset_error();
  return false;
}

// The executor's time-out as a wait's: a value above INT64_MAX becomes
// negative and waits without end.
int64_t wait_timeout(const nexa_executor_t & executor)
{
  return static_cast<int64_t>(executor.timeout_ns);
}

}  // namespace

extern "C" {

nex_ret_t nexa_executor_spin_some(nexa_executor_t * executor, int64_t timeout_ns)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!context_usable(*executor)) {
    return NEX_RET_ERROR;
  }
  return pass(*executor, timeout_ns);
}

nex_ret_t nexa_executor_spin(nexa_executor_t * executor)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  for (;;) {
    const int64_t timeout_ns = wait_timeout(*executor);
    if (!context_usable(*executor)) {
      return NEX_RET_ERROR;
    }
    const nex_ret_t ret = pass(*executor, timeout_ns);
    if (ret != NEX_RET_OK && ret != NEX_RET_TIMEOUT) {
      return ret;
    }
  }
}

nex_ret_t nexa_executor_spin_one_period(nexa_executor_t * executor, int64_t period_ns)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (executor->period_start_ns == 0) {
    corva_system_time_t start{0};
    if (nexa_detail::real_time_now(&start) == CORVA_RET_OK) {
      executor->period_start_ns = start.nanoseconds;
    }
  }
  if (!context_usable(*executor)) {
    return NEX_RET_ERROR;
  }
  const nex_ret_t ret = pass(*executor, wait_timeout(*executor));
  if (ret != NEX_RET_OK && ret != NEX_RET_TIMEOUT) {
    return ret;
  }
  // The public record keeps the schedule as plain nanoseconds of the
  // real-time clock.
  const corva_system_time_t period_end =
    corva_system_time_add(corva_system_time_t{executor->period_start_ns}, period_ns);
  corva_system_time_t now{0};
  const corva_ret_t clock_ret = nexa_detail::real_time_now(&now);
  if (clock_ret == CORVA_RET_OK) {
    corva_duration_t remaining = corva_system_time_diff(period_end, now);
    // A clock that went backwards would ask for more than a period.
    if (remaining > period_ns) {
      remaining = period_ns;
    }
    if (remaining > 0) {
      const int64_t milliseconds = remaining / kMillisecond;
      (void)nexa_sleep_ms(
        milliseconds > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(milliseconds));
    }
  }
  executor->period_start_ns = period_end.nanoseconds;
  return clock_ret;
}

nex_ret_t nexa_executor_spin_period(nexa_executor_t * executor, int64_t period_ns)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  for (;;) {
    const nex_ret_t ret = nexa_executor_spin_one_period(executor, period_ns);
    if (ret != NEX_RET_OK && ret != NEX_RET_TIMEOUT) {
      return ret;
    }
  }
}

}  // extern "C"
