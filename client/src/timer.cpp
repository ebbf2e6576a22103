#include "nex/timer.h"

#include <atomic>
#include <cstdint>
#include <new>

#include "corva/time_arithmetic.h"

// A timer may be cancelled, reset or re-timed from one thread while another
// waits on it: every field that changes after init is an atomic, written by
// exchange and read by a single load.
struct nex_timer_impl_s
{
  nex_clock_t * clock;
  nex_context_t * context;
  nex_guard_condition_t guard_condition;
  std::atomic<nex_timer_callback_t> callback;
  std::atomic<int64_t> period;
  std::atomic<int64_t> last_call_time;
  std::atomic<int64_t> next_call_time;
  // Time from now to the next call, carried across a switch of the simulated
  // time into the new time base.
  std::atomic<int64_t> time_credit;
  std::atomic<bool> canceled;
  corva_allocator_t allocator;
};

static_assert(std::atomic<int64_t>::is_always_lock_free, "timer times need lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free, "the cancel flag needs a lock-free atomic");
static_assert(
  std::atomic<nex_timer_callback_t>::is_always_lock_free, "the callback needs a lock-free atomic");

namespace
{

// The first point of the schedule next_call + k * period (k >= 1) that is not
// before now; with period 0 that is now. Equal to
//   next += period; if (next < now) next += period * ((now - next - 1) / period + 1)
// but worked out as now plus the distance to the next schedule point, which
// is below one period, so no intermediate product can overflow. Only the last
// sums can pass the 64-bit range, and they stop at its end.
int64_t next_call_after(int64_t next_call, int64_t period, int64_t now)
{
  const int64_t next = corva_time_point_add(next_call, period);
  if (next >= now) {
    return next;
  }
  if (period == 0) {
    return now;
  }
  // now > next, so the distance fits an unsigned 64-bit value.
  const uint64_t behind = static_cast<uint64_t>(now) - static_cast<uint64_t>(next);
  const uint64_t step = static_cast<uint64_t>(period);
  const uint64_t into_period = behind % step;
  const uint64_t to_next_point = into_period == 0 ? 0 : step - into_period;
  return corva_time_point_add(now, static_cast<int64_t>(to_next_point));
}

bool is_clock_change(const nex_time_jump_t * jump)
{
  return jump->clock_change == NEX_CLOCK_CHANGE_ZAL_TIME_ACTIVATED ||
         jump->clock_change == NEX_CLOCK_CHANGE_ZAL_TIME_DEACTIVATED;
}

// After a switch into or out of simulated time the stored call times belong
// to the old time base. The timer keeps its time to the next call (the
// credit, at most one period, negative when it was overdue) and lays its last
// call one period before that, so that next >= last and next - last <= period
// hold in the new base as they did in the old.
void rebase(nex_timer_impl_t * impl, int64_t now, int64_t credit)
{
  const int64_t period = impl->period.load();
  const int64_t remaining = credit < period ? credit : period;
  const int64_t next = corva_time_point_add(now, remaining);
  impl->next_call_time.exchange(next);
  impl->last_call_time.exchange(corva_time_point_sub(next, period));
}

// Registered on ZAL-time clocks with the timer handle as user data.
void on_clock_jump(const nex_time_jump_t * jump, bool before_jump, void * user_data)
{
  const auto * timer = static_cast<const nex_timer_t *>(user_data);
  nex_timer_impl_t * impl = timer->impl;
  if (impl == nullptr) {
    return;
  }
  corva_time_point_value_t now = 0;
  if (before_jump) {
    if (is_clock_change(jump) && nex_clock_get_now(impl->clock, &now) == NEX_RET_OK && now != 0) {
      impl->time_credit.exchange(corva_time_point_diff(impl->next_call_time.load(), now));
    }
    return;
  }
  if (nex_clock_get_now(impl->clock, &now) != NEX_RET_OK) {
    return;
  }
  if (is_clock_change(jump)) {
    if (now == 0) {
      return;
    }
    const int64_t credit = impl->time_credit.exchange(0);
    if (credit != 0) {
      rebase(impl, now, credit);
    }
    return;
  }
  if (impl->next_call_time.load() <= now) {
    // Due now: wake a wait that sleeps towards the old time.
    (void)nex_trigger_guard_condition(&impl->guard_condition);
  } else if (now < impl->last_call_time.load()) {
    // Jumped back past the last call: start the period afresh from now.
    impl->next_call_time.exchange(corva_time_point_add(now, impl->period.load()));
    impl->last_call_time.exchange(now);
  }
}

constexpr nex_jump_threshold_t kTimerJumpThreshold = {true, 1, -1};

// The common checks of the getters: NEX_RET_INVALID_ARGUMENT for a null
// timer, NEX_RET_TIMER_INVALID without record, then NEX_RET_INVALID_ARGUMENT
// for a null output.
template<typename Out>
nex_ret_t check_timer_and_output(const nex_timer_t * timer, const Out * out)
{
  if (timer == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (timer->impl == nullptr) {
    return NEX_RET_TIMER_INVALID;
  }
  if (out == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return NEX_RET_OK;
}

nex_ret_t check_timer(const nex_timer_t * timer)
{
  if (timer == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (timer->impl == nullptr) {
    return NEX_RET_TIMER_INVALID;
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_timer_t nex_get_zero_initialized_timer(void)
{
  nex_timer_t timer;
  timer.impl = nullptr;
  return timer;
}

nex_ret_t nex_timer_init(
  nex_timer_t * timer, nex_clock_t * clock, nex_context_t * context, int64_t period,
  const nex_timer_callback_t callback, corva_allocator_t allocator)
{
  if (!corva_allocator_is_valid(&allocator) || clock == nullptr || period < 0 ||
    timer == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (timer->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  corva_time_point_value_t now = 0;
  nex_ret_t ret = nex_clock_get_now(clock, &now);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_guard_condition_t guard_condition = nex_get_zero_initialized_guard_condition();
  ret = nex_guard_condition_init(
    &guard_condition, context, nex_guard_condition_get_default_options());
  if (ret != NEX_RET_OK) {
    return ret;
  }
  const bool on_zal_clock = clock->type == NEX_CLOCK_TYPE_ZAL_TIME;
  if (on_zal_clock) {
    ret = nex_clock_add_jump_callback(clock, kTimerJumpThreshold, &on_clock_jump, timer);
    if (ret != NEX_RET_OK) {
      (void)nex_guard_condition_fini(&guard_condition);
      return ret;
    }
  }
  void * memory = allocator.allocate(sizeof(nex_timer_impl_t), allocator.state);
  if (memory == nullptr) {
    (void)nex_guard_condition_fini(&guard_condition);
    if (on_zal_clock) {
      (void)nex_clock_remove_jump_callback(clock, &on_clock_jump, timer);
    }
    return NEX_RET_BAD_ALLOC;
  }
  auto * impl = new (memory) nex_timer_impl_t;
  impl->clock = clock;
  impl->context = context;
  impl->guard_condition = guard_condition;
  impl->callback.store(callback);
  impl->period.store(period);
  impl->last_call_time.store(now);
  impl->next_call_time.store(corva_time_point_add(now, period));
  impl->time_credit.store(0);
  impl->canceled.store(false);
  impl->allocator = allocator;
  timer->impl = impl;
  return NEX_RET_OK;
}

nex_ret_t nex_timer_fini(nex_timer_t * timer)
{
  if (timer == nullptr || timer->impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_timer_impl_t * impl = timer->impl;
  impl->canceled.exchange(true);
  if (impl->clock->type == NEX_CLOCK_TYPE_ZAL_TIME) {
    // The clock may already have dropped its callbacks; nothing to undo then.
    (void)nex_clock_remove_jump_callback(impl->clock, &on_clock_jump, timer);
  }
  (void)nex_guard_condition_fini(&impl->guard_condition);
  const corva_allocator_t allocator = impl->allocator;
  impl->~nex_timer_impl_t();
  allocator.deallocate(impl, allocator.state);
  timer->impl = nullptr;
  return NEX_RET_OK;
}

nex_ret_t nex_timer_call(nex_timer_t * timer)
{
  nex_ret_t ret = check_timer(timer);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_timer_impl_t * impl = timer->impl;
  if (impl->canceled.load()) {
    return NEX_RET_TIMER_CANCELED;
  }
  corva_time_point_value_t now = 0;
  ret = nex_clock_get_now(impl->clock, &now);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (now < 0) {
    return NEX_RET_ERROR;
  }
  const int64_t previous_call = impl->last_call_time.exchange(now);
  const int64_t next = next_call_after(impl->next_call_time.load(), impl->period.load(), now);
  impl->next_call_time.exchange(next);
  const nex_timer_callback_t callback = impl->callback.load();
  if (callback != nullptr) {
    callback(timer, corva_time_point_diff(now, previous_call));
  }
  return NEX_RET_OK;
}

nex_ret_t nex_timer_clock(const nex_timer_t * timer, nex_clock_t ** clock)
{
  if (timer == nullptr || clock == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (timer->impl == nullptr) {
    return NEX_RET_TIMER_INVALID;
  }
  *clock = timer->impl->clock;
  return NEX_RET_OK;
}

nex_ret_t nex_timer_is_ready(const nex_timer_t * timer, bool * is_ready)
{
  if (timer == nullptr || is_ready == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (timer->impl == nullptr) {
    return NEX_RET_TIMER_INVALID;
  }
  nex_timer_impl_t * impl = timer->impl;
  if (impl->canceled.load()) {
    *is_ready = false;
    return NEX_RET_OK;
  }
  corva_time_point_value_t now = 0;
  const nex_ret_t ret = nex_clock_get_now(impl->clock, &now);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *is_ready = impl->next_call_time.load() <= now;
  return NEX_RET_OK;
}

nex_ret_t nex_timer_get_time_until_next_call(const nex_timer_t * timer, int64_t * time_until_next_call)
{
  nex_ret_t ret = check_timer_and_output(timer, time_until_next_call);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_timer_impl_t * impl = timer->impl;
  if (impl->canceled.load()) {
    return NEX_RET_TIMER_CANCELED;
  }
  corva_time_point_value_t now = 0;
  ret = nex_clock_get_now(impl->clock, &now);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *time_until_next_call = corva_time_point_diff(impl->next_call_time.load(), now);
  return NEX_RET_OK;
}

nex_ret_t nex_timer_get_time_since_last_call(const nex_timer_t * timer, int64_t * time_since_last_call)
{
  nex_ret_t ret = check_timer_and_output(timer, time_since_last_call);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  corva_time_point_value_t now = 0;
  ret = nex_clock_get_now(timer->impl->clock, &now);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *time_since_last_call = corva_time_point_diff(now, timer->impl->last_call_time.load());
  return NEX_RET_OK;
}

nex_ret_t nex_timer_get_period(const nex_timer_t * timer, int64_t * period)
{
  const nex_ret_t ret = check_timer_and_output(timer, period);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *period = timer->impl->period.load();
  return NEX_RET_OK;
}

nex_ret_t nex_timer_exchange_period(const nex_timer_t * timer, int64_t new_period, int64_t * old_period)
{
  const nex_ret_t ret = check_timer_and_output(timer, old_period);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // A negative period would move the schedule backwards; init refuses it too.
  if (new_period < 0) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *old_period = timer->impl->period.exchange(new_period);
  return NEX_RET_OK;
}

nex_timer_callback_t nex_timer_get_callback(const nex_timer_t * timer)
{
  if (timer == nullptr || timer->impl == nullptr) {
    return nullptr;
  }
  return timer->impl->callback.load();
}

nex_timer_callback_t nex_timer_exchange_callback(nex_timer_t * timer, const nex_timer_callback_t new_callback)
{
  if (timer == nullptr || timer->impl == nullptr) {
    return nullptr;
  }
  return timer->impl->callback.exchange(new_callback);
}

nex_ret_t nex_timer_cancel(nex_timer_t * timer)
{
  const nex_ret_t ret = check_timer(timer);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  timer->impl->canceled.exchange(true);
  return NEX_RET_OK;
}

nex_ret_t nex_timer_is_canceled(const nex_timer_t * timer, bool * is_canceled)
{
  const nex_ret_t ret = check_timer_and_output(timer, is_canceled);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *is_canceled = timer->impl->canceled.load();
  return NEX_RET_OK;
}

nex_ret_t nex_timer_reset(nex_timer_t * timer)
{
  nex_ret_t ret = check_timer(timer);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_timer_impl_t * impl = timer->impl;
  corva_time_point_value_t now = 0;
  ret = nex_clock_get_now(impl->clock, &now);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  impl->next_call_time.exchange(corva_time_point_add(now, impl->period.load()));
  impl->canceled.exchange(false);
  // Wakes a wait that still sleeps towards the old next call time.
  (void)nex_trigger_guard_condition(&impl->guard_condition);
  return NEX_RET_OK;
}

const corva_allocator_t * nex_timer_get_allocator(const nex_timer_t * timer)
{
  if (timer == nullptr || timer->impl == nullptr) {
    return nullptr;
  }
  return &timer->impl->allocator;
}

nex_guard_condition_t * nex_timer_get_guard_condition(const nex_timer_t * timer)
{
  if (timer == nullptr || timer->impl == nullptr ||
    timer->impl->guard_condition.impl == nullptr)
  {
    return nullptr;
  }
  return &timer->impl->guard_condition;
}

}  // extern "C"
