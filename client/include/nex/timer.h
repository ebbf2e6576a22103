#ifndef NEX__TIMER_H_
#define NEX__TIMER_H_

/* Timers: an application callback once per period on a clock. A wait set asks
 * a timer how long it may sleep and whether it is due; the executor calls
 * nex_timer_call for every due timer. Times are nanoseconds. */

#include <stdbool.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/guard_condition.h"
#include "nex/time.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The timer's implementation record, private to the library. */
typedef struct nex_timer_impl_s nex_timer_impl_t;

/* Owned by the caller. Zero value: impl null. On a ZAL-time clock the timer
 * registers this record's address with the clock, so the record must not move
 * between init and fini. */
typedef struct nex_timer_s
{
  nex_timer_impl_t * impl;
} nex_timer_t;

/* Called by nex_timer_call with the time since the previous call. */
typedef void (*nex_timer_callback_t)(nex_timer_t * timer, int64_t time_since_last_call);

nex_timer_t nex_get_zero_initialized_timer(void);

/* Arms a timer: first due one period after now on `clock`. Creates the
 * timer's guard condition on `context` (the wait set watches it; a reset or a
 * clock jump triggers it) and, on a ZAL-time clock, registers a jump callback.
 * The callback may be null. The clock and the context are not owned and must
 * outlive the timer.
 * NEX_RET_INVALID_ARGUMENT for an invalid allocator, a null clock or timer or
 * a negative period; NEX_RET_ALREADY_INIT when the timer already has a record;
 * the code of nex_clock_get_now when the clock cannot be read; the code of
 * nex_guard_condition_init (NEX_RET_INVALID_ARGUMENT for a null context,
 * NEX_RET_NOT_INIT for one that is not valid, NEX_RET_BAD_ALLOC,
 * NEX_RET_ERROR); the code of nex_clock_add_jump_callback when the jump
 * callback cannot be added; NEX_RET_BAD_ALLOC when the record cannot be
 * allocated. */
nex_ret_t nex_timer_init(
  nex_timer_t * timer, nex_clock_t * clock, nex_context_t * context, int64_t period,
  const nex_timer_callback_t callback, corva_allocator_t allocator);

/* Cancels the timer, removes its jump callback, finalises its guard condition
 * and frees the record. Always NEX_RET_OK, also for a null timer or one
 * without record. */
nex_ret_t nex_timer_fini(nex_timer_t * timer);

/* Calls the callback (when set) with now minus the previous call time and
 * moves the next call time to the first point of the timer's schedule after
 * the previous one that is not before now: missed periods are skipped, never
 * called in a burst. NEX_RET_INVALID_ARGUMENT for null; NEX_RET_TIMER_INVALID
 * without record; NEX_RET_TIMER_CANCELED when cancelled; the code of
 * nex_clock_get_now when the clock cannot be read; NEX_RET_ERROR when it
 * reads a negative time. */
nex_ret_t nex_timer_call(nex_timer_t * timer);

/* NEX_RET_INVALID_ARGUMENT for a null timer or output; NEX_RET_TIMER_INVALID
 * without record. */
nex_ret_t nex_timer_clock(const nex_timer_t * timer, nex_clock_t ** clock);

/* Whether the next call time has come; a cancelled timer is never ready.
 * NEX_RET_INVALID_ARGUMENT for a null timer or output; NEX_RET_TIMER_INVALID
 * without record; the code of nex_clock_get_now. */
nex_ret_t nex_timer_is_ready(const nex_timer_t * timer, bool * is_ready);

/* Next call time minus now, negative when overdue. NEX_RET_INVALID_ARGUMENT
 * for a null timer or output; NEX_RET_TIMER_INVALID without record;
 * NEX_RET_TIMER_CANCELED when cancelled; the code of nex_clock_get_now. */
nex_ret_t nex_timer_get_time_until_next_call(const nex_timer_t * timer, int64_t * time_until_next_call);

/* Now minus the last call time (init time before the first call), also for a
 * cancelled timer. NEX_RET_INVALID_ARGUMENT for a null timer or output;
 * NEX_RET_TIMER_INVALID without record; the code of nex_clock_get_now. */
nex_ret_t nex_timer_get_time_since_last_call(const nex_timer_t * timer, int64_t * time_since_last_call);

/* NEX_RET_INVALID_ARGUMENT for a null timer or output; NEX_RET_TIMER_INVALID
 * without record. */
nex_ret_t nex_timer_get_period(const nex_timer_t * timer, int64_t * period);

/* Swaps the period; the next call time computed after this uses it.
 * NEX_RET_INVALID_ARGUMENT for a null timer or output or a negative period;
 * NEX_RET_TIMER_INVALID without record. */
nex_ret_t nex_timer_exchange_period(const nex_timer_t * timer, int64_t new_period, int64_t * old_period);

/* Null for a null timer or one without record. */
nex_timer_callback_t nex_timer_get_callback(const nex_timer_t * timer);

/* Swaps the callback and returns the old one; null (and nothing swapped) for
 * a null timer or one without record. */
nex_timer_callback_t nex_timer_exchange_callback(nex_timer_t * timer, const nex_timer_callback_t new_callback);

/* A cancelled timer is never ready and refuses calls until it is reset.
 * NEX_RET_INVALID_ARGUMENT for null; NEX_RET_TIMER_INVALID without record. */
nex_ret_t nex_timer_cancel(nex_timer_t * timer);

/* NEX_RET_INVALID_ARGUMENT for a null timer or output; NEX_RET_TIMER_INVALID
 * without record. */
nex_ret_t nex_timer_is_canceled(const nex_timer_t * timer, bool * is_canceled);

/* Arms the timer again: next call one period from now, not cancelled, and its
 * guard condition triggered so that a waiting wait set learns the new time.
 * NEX_RET_INVALID_ARGUMENT for null; NEX_RET_TIMER_INVALID without record; the
 * code of nex_clock_get_now. */
nex_ret_t nex_timer_reset(nex_timer_t * timer);

/* The timer's allocator; null for a null timer or one without record. */
const corva_allocator_t * nex_timer_get_allocator(const nex_timer_t * timer);

/* The timer's guard condition; null for a null timer, one without record, or
 * when the guard condition has no record. */
nex_guard_condition_t * nex_timer_get_guard_condition(const nex_timer_t * timer);

#ifdef __cplusplus
}
#endif

#endif /* NEX__TIMER_H_ */
