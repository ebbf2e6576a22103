#ifndef NEXA__EXECUTOR_H_
#define NEXA__EXECUTOR_H_

/* The executor: a single-threaded dispatcher over one context. The
 * application gives it a fixed number of slots, adds its entities with their
 * buffers and callbacks, and spins it; every callback runs inside a spin call
 * on the caller's thread. The executor must not be used from two threads.
 *
 * One pass waits once on the executor's wait set, learns which slots have
 * data, asks the trigger whether to act, and then takes each slot's data and
 * runs its callback in the order the slots were added: slot by slot, or all
 * takes first. A pass allocates nothing unless the wait set must be rebuilt
 * after an add or remove.
 *
 * Behaviour an application may rely on:
 * - A sample, request or response that the middleware cannot read (e.g. a
 *   request with more entries than the record holds) is dropped, and so is
 *   what the middleware dropped on its way in (e.g. larger than its sample
 *   buffers), which a failing take stands in for: no callback runs for it
 *   and the pass goes on with the next slot. The failed take is counted for
 *   the slot (nexa_executor_get_dropped_count) and said through corva's
 *   console logging, at most once a second per slot.
 * - A client slot whose take finds no response (NEX_RET_CLIENT_TAKE_FAILED)
 *   ends the pass with that code; the slots after it wait for the next pass.
 *   A subscription or service whose take finds nothing is skipped.
 * - A callback may add and remove slots: every other slot that was in use
 *   when the pass began still has its turn in that pass, with the data taken
 *   for it; a slot removed before its turn does not run, and a slot added
 *   joins the pass at its end, without data.
 * - A wait that fails counts as "nothing ready".
 * - When the executor holds nothing the middleware can wake it for (only
 *   timers and guard conditions, or no slot at all), a pass still waits until
 *   the next timer is due or the time-out ends, whichever comes first, in
 *   place of returning at once. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/client.h"
#include "nex/context.h"
#include "nex/guard_condition.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "nex/timer.h"
#include "nex/types.h"
#include "nex/wait_set.h"
#include "nexa/executor_handle.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How a pass hands data to the callbacks. */
typedef int32_t nexa_executor_semantics_t;
enum
{
  /* Take a slot's data, run its callback, then go on to the next slot. */
  NEXA_SEMANTICS_PER_HANDLE = 0,
  /* Take the data of every slot first, then run every callback. */
  NEXA_SEMANTICS_TAKE_ALL_FIRST = 1
};

/* Whether a pass shall take data and run callbacks, given the executor's slot
 * array, its capacity and the trigger object. */
typedef bool (*nexa_executor_trigger_t)(
  nexa_executor_handle_t * handles, uint32_t count, void * trigger_object);

/* Owned by the application. Valid when `handles` is set, `handle_capacity` is
 * not 0 and `allocator` is set. Used slots are the first `handle_count` slots,
 * in the order they were added. */
typedef struct nexa_executor_s
{
  /* Not owned; a spin loop ends once it is no longer valid. */
  nex_context_t * context;
  /* Allocated at init with `allocator`. */
  nexa_executor_handle_t * handles;
  size_t handle_capacity;
  size_t handle_count;
  /* Kept, not copied: it must outlive the executor. */
  corva_allocator_t * allocator;
  /* Built by the first pass (or nexa_executor_prepare) and after every add or
   * remove. */
  nex_wait_set_t wait_set;
  nexa_executor_handle_counters_t counts;
  /* The wait of nexa_executor_spin and the periodic spins; 1 s after init. A
   * value above INT64_MAX waits without end. */
  uint64_t timeout_ns;
  /* Real-time nanoseconds at which the current period began; 0: not yet. */
  int64_t period_start_ns;
  nexa_executor_trigger_t trigger;
  void * trigger_object;
  nexa_executor_semantics_t semantics;
} nexa_executor_t;

/* Every field zero or NULL, the trigger and the time-out included. */
nexa_executor_t nexa_executor_get_zero_initialized_executor(void);

/* Makes an executor with `number_of_handles` free slots over `context`:
 * time-out 1 s, trigger nexa_executor_trigger_any, semantics per handle. The record is
 * overwritten (an earlier slot array is not freed).
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null executor or context, an
 * allocator that corva_allocator_is_valid refuses, or 0 handles;
 * NEX_RET_BAD_ALLOC when the slot array cannot be had (also when its size in
 * bytes does not fit a size_t), leaving an executor that is not valid. */
nex_ret_t nexa_executor_init(
  nexa_executor_t * executor, nex_context_t * context, size_t number_of_handles,
  corva_allocator_t * allocator);

/* Frees the slots and the wait set (a failure of the wait set is not
 * reported) and puts the time-out back to 1 s; the context, allocator,
 * trigger, semantics and period start stay. NEX_RET_OK, also for NULL or an
 * executor that is not valid (nothing done). */
nex_ret_t nexa_executor_fini(nexa_executor_t * executor);

/* Stored unchanged and read again at every pass. NEX_RET_OK;
 * NEX_RET_INVALID_ARGUMENT for NULL; NEX_RET_ERROR for an executor that is not
 * valid. */
nex_ret_t nexa_executor_set_timeout(nexa_executor_t * executor, uint64_t timeout_ns);

/* Stored unchanged; a pass under any value other than the two semantics ends
 * with NEX_RET_ERROR. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL;
 * NEX_RET_ERROR for an executor that is not valid. */
nex_ret_t nexa_executor_set_semantics(
  nexa_executor_t * executor, nexa_executor_semantics_t semantics);

/* Stores the trigger and its object. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for
 * a NULL executor or trigger. */
nex_ret_t nexa_executor_set_trigger(
  nexa_executor_t * executor, nexa_executor_trigger_t trigger, void * trigger_object);

/* Adding slots. Each fills the first free slot and raises the count of its
 * kind, then drops a built wait set so that the next pass rebuilds it with
 * room for the new entity. Nothing checks that an entity is added twice.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL executor or required
 * pointer (every pointer but a context); NEX_RET_ERROR when every slot is in
 * use or the executor is not valid (nothing changes);
 * NEX_RET_WAIT_SET_INVALID when the built wait set could not be destroyed
 * cleanly: the slot is added all the same and the next pass builds a new wait
 * set. */
nex_ret_t nexa_executor_add_subscription(
  nexa_executor_t * executor, nex_subscription_t * subscription, void * message,
  nexa_subscription_callback_t callback, nexa_executor_handle_invocation_t invocation);
nex_ret_t nexa_executor_add_subscription_with_context(
  nexa_executor_t * executor, nex_subscription_t * subscription, void * message,
  nexa_subscription_callback_with_context_t callback, void * context,
  nexa_executor_handle_invocation_t invocation);
/* The timer's own callback runs when it is due. */
nex_ret_t nexa_executor_add_timer(nexa_executor_t * executor, nex_timer_t * timer);
nex_ret_t nexa_executor_add_client(
  nexa_executor_t * executor, nex_client_t * client, void * response,
  nexa_client_callback_t callback);
nex_ret_t nexa_executor_add_client_with_request_id(
  nexa_executor_t * executor, nex_client_t * client, void * response,
  nexa_client_callback_with_request_id_t callback);
nex_ret_t nexa_executor_add_service(
  nexa_executor_t * executor, nex_service_t * service, void * request, void * response,
  nexa_service_callback_t callback);
nex_ret_t nexa_executor_add_service_with_request_id(
  nexa_executor_t * executor, nex_service_t * service, void * request, void * response,
  nexa_service_callback_with_request_id_t callback);
/* `context` may be NULL. */
nex_ret_t nexa_executor_add_service_with_context(
  nexa_executor_t * executor, nex_service_t * service, void * request, void * response,
  nexa_service_callback_with_context_t callback, void * context);
nex_ret_t nexa_executor_add_guard_condition(
  nexa_executor_t * executor, nex_guard_condition_t * guard_condition,
  nexa_guard_condition_callback_t callback);

/* Removing slots: the first used slot of the function's kinds (a subscription
 * with or without context, a client with or without request id, any service
 * kind) that holds `entity` is removed; the later slots move down in order
 * and the kind's count is lowered. Action slots cannot be removed.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL executor or entity;
 * NEX_RET_ERROR when no such slot exists or the executor is not valid (nothing
 * changes);
 * NEX_RET_WAIT_SET_INVALID when the built wait set could not be destroyed
 * cleanly: the slot is removed all the same and the next pass builds a new
 * wait set. */
nex_ret_t nexa_executor_remove_subscription(
  nexa_executor_t * executor, const nex_subscription_t * subscription);
nex_ret_t nexa_executor_remove_timer(nexa_executor_t * executor, const nex_timer_t * timer);
nex_ret_t nexa_executor_remove_client(nexa_executor_t * executor, const nex_client_t * client);
nex_ret_t nexa_executor_remove_service(nexa_executor_t * executor, const nex_service_t * service);
nex_ret_t nexa_executor_remove_guard_condition(
  nexa_executor_t * executor, const nex_guard_condition_t * guard_condition);

/* How many takes of the slot of `entity` (the first used slot that holds
 * it) failed since it was added, each dropping what it met: a sample,
 * request or response the middleware could not read (a string or sequence
 * in it longer than the room the slot's record gives it or than its bound,
 * or malformed data), or, in place of one or more that the middleware
 * dropped on their way in, its report of them. One failed take can so stand
 * for several lost samples; the line that says it tells how many. Each is
 * said through corva's console logging (logger "nexa.executor", severity
 * WARN) with the topic or service name and the cause (the middleware's take
 * report, which the executor reads, when there is one), at most once a
 * second per slot.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null argument; NEX_RET_ERROR
 * when no used subscription, service or client slot holds `entity`. */
nex_ret_t nexa_executor_get_dropped_count(
  const nexa_executor_t * executor, const void * entity, uint32_t * count);

/* Builds the wait set from the counts when it is not built; every pass calls
 * it first. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL; NEX_RET_ERROR for an
 * executor that is not valid; otherwise nex_wait_set_init's code
 * (NEX_RET_NOT_INIT for a context that is not valid, NEX_RET_BAD_ALLOC,
 * NEX_RET_WAIT_SET_INVALID), with the error state cleared. */
nex_ret_t nexa_executor_prepare(nexa_executor_t * executor);

/* One pass with a wait of at most `timeout_ns` (0 does not block, a negative
 * value waits until something is ready).
 * NEX_RET_OK, also when the trigger declined or nothing was ready;
 * NEX_RET_INVALID_ARGUMENT for NULL; NEX_RET_ERROR for a context or executor
 * that is not valid, or unknown semantics; otherwise the first failing
 * client-library code of the pass, with the error state cleared (except
 * NEX_RET_CLIENT_TAKE_FAILED, which leaves it as it is), e.g.
 * NEX_RET_WAIT_SET_INVALID, NEX_RET_WAIT_SET_FULL, NEX_RET_SUBSCRIPTION_INVALID,
 * NEX_RET_SERVICE_INVALID, NEX_RET_CLIENT_INVALID, NEX_RET_BAD_ALLOC, a timer's
 * code or a failed response send. */
nex_ret_t nexa_executor_spin_some(nexa_executor_t * executor, int64_t timeout_ns);

/* Passes with the executor's time-out until one fails. Ends with NEX_RET_ERROR
 * once the context is no longer valid (e.g. shut down from a callback), with
 * NEX_RET_INVALID_ARGUMENT for NULL, or with the first pass result other than
 * NEX_RET_OK and NEX_RET_TIMEOUT. */
nex_ret_t nexa_executor_spin(nexa_executor_t * executor);

/* One period of `period_ns` on the real-time clock: a pass with the
 * executor's time-out, then a sleep for what is left of the period (whole
 * milliseconds, never longer than one period). The schedule moves on by
 * exactly one period per call, so after an overrun the next periods follow
 * without sleeping until it has caught up.
 * NEX_RET_OK (the clock's code, CORVA_RET_ERROR, when it cannot be read);
 * NEX_RET_INVALID_ARGUMENT for NULL; NEX_RET_ERROR for a context that is not
 * valid; a failing pass's result at once, without sleeping. */
nex_ret_t nexa_executor_spin_one_period(nexa_executor_t * executor, int64_t period_ns);

/* Periods without end; returns the first result other than NEX_RET_OK and
 * NEX_RET_TIMEOUT (NEX_RET_ERROR once the context is not valid). */
nex_ret_t nexa_executor_spin_period(nexa_executor_t * executor, int64_t period_ns);

/* The triggers. Each scans the slots from the first and takes the first free
 * slot as the end of the used ones. */
/* True at the first slot with data; false for NULL, count 0 or no such slot. */
bool nexa_executor_trigger_any(nexa_executor_handle_t * handles, uint32_t count, void * object);
/* False at the first used slot without data; true otherwise (count 0
 * included); false for NULL. */
bool nexa_executor_trigger_all(nexa_executor_handle_t * handles, uint32_t count, void * object);
/* True when the entity `object` has data; it stops with false at the first
 * action slot with data before it. False for NULL and count 0. */
bool nexa_executor_trigger_one(nexa_executor_handle_t * handles, uint32_t count, void * object);
/* Always true. */
bool nexa_executor_trigger_always(
  nexa_executor_handle_t * handles, uint32_t count, void * object);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__EXECUTOR_H_ */
