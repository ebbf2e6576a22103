#ifndef NEX__WAIT_SET_H_
#define NEX__WAIT_SET_H_

/* Wait sets: the subscriptions, guard conditions, timers, clients, services
 * and QoS events that one wait watches. Each pass clears the wait set, adds
 * the entities and calls nex_wait; afterwards a slot that still holds its
 * entity marks a ready entity, and every other slot is null. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/client.h"
#include "nex/context.h"
#include "nex/event.h"
#include "nex/guard_condition.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "nex/timer.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The wait set's implementation record, private to the library. */
typedef struct nex_wait_set_impl_s nex_wait_set_impl_t;

/* Owned by the caller. Each entity array has `size_of_...` slots; a slot
 * holds its entity after an add and is null when empty or, after a wait, when
 * the entity was not ready. The entities are not owned. Zero value: every
 * array null, every size 0, impl null. */
typedef struct nex_wait_set_s
{
  const nex_subscription_t ** subscriptions;
  size_t size_of_subscriptions;
  const nex_guard_condition_t ** guard_conditions;
  size_t size_of_guard_conditions;
  const nex_timer_t ** timers;
  size_t size_of_timers;
  const nex_client_t ** clients;
  size_t size_of_clients;
  const nex_service_t ** services;
  size_t size_of_services;
  const nex_event_t ** events;
  size_t size_of_events;
  nex_wait_set_impl_t * impl;
} nex_wait_set_t;

nex_wait_set_t nex_get_zero_initialized_wait_set(void);

/* Non-null and initialised. */
bool nex_wait_set_is_valid(const nex_wait_set_t * wait_set);

/* Sizes the wait set for the given numbers of entities of each kind, with
 * every slot empty, and makes its middleware wait set on the context. Every
 * array comes from `allocator`. NEX_RET_INVALID_ARGUMENT for a null wait set,
 * an invalid allocator or a null context; NEX_RET_ALREADY_INIT when the wait
 * set is already initialised; NEX_RET_NOT_INIT for a context that is not
 * valid; NEX_RET_BAD_ALLOC when memory runs out; NEX_RET_WAIT_SET_INVALID
 * when the middleware wait set cannot be made, or cannot be destroyed after a
 * later failure. On failure a wait set given without record is left without
 * one, and zero once init has begun to fill it. */
nex_ret_t nex_wait_set_init(
  nex_wait_set_t * wait_set, size_t number_of_subscriptions, size_t number_of_guard_conditions,
  size_t number_of_timers, size_t number_of_clients, size_t number_of_services,
  size_t number_of_events, nex_context_t * context, corva_allocator_t allocator);

/* Destroys the middleware wait set and frees every array and the record; the
 * wait set ends zero. NEX_RET_INVALID_ARGUMENT for null; NEX_RET_OK for a
 * wait set without record; NEX_RET_WAIT_SET_INVALID when the middleware wait
 * set could not be destroyed (the rest is freed all the same). */
nex_ret_t nex_wait_set_fini(nex_wait_set_t * wait_set);

/* Copies the wait set's allocator out. NEX_RET_INVALID_ARGUMENT for a null
 * wait set or output; NEX_RET_WAIT_SET_INVALID for a wait set that is not
 * initialised. */
nex_ret_t nex_wait_set_get_allocator(const nex_wait_set_t * wait_set, corva_allocator_t * allocator);

/* Empties every slot; the sizes stay. NEX_RET_INVALID_ARGUMENT for null;
 * NEX_RET_WAIT_SET_INVALID for a wait set that is not initialised. */
nex_ret_t nex_wait_set_clear(nex_wait_set_t * wait_set);

/* Gives every kind its new number of slots, all empty (the entities added
 * before are dropped). NEX_RET_INVALID_ARGUMENT for null;
 * NEX_RET_WAIT_SET_INVALID for a wait set that is not initialised;
 * NEX_RET_BAD_ALLOC when memory runs out, after which the kind that failed has
 * no slots (and the kinds after it keep their old slots, emptied or not). */
nex_ret_t nex_wait_set_resize(
  nex_wait_set_t * wait_set, size_t subscriptions_size, size_t guard_conditions_size,
  size_t timers_size, size_t clients_size, size_t services_size, size_t events_size);

/* Adds an entity to the next free slot of its kind and reports the slot's
 * index through `index` when it is not null. NEX_RET_INVALID_ARGUMENT for a
 * null wait set or entity; NEX_RET_WAIT_SET_INVALID for a wait set that is
 * not initialised; NEX_RET_WAIT_SET_FULL when the kind has no free slot;
 * NEX_RET_ERROR for an entity without a middleware handle (an event: one that
 * is not valid), which is refused and takes no slot. */
nex_ret_t nex_wait_set_add_subscription(
  nex_wait_set_t * wait_set, const nex_subscription_t * subscription, size_t * index);
nex_ret_t nex_wait_set_add_guard_condition(
  nex_wait_set_t * wait_set, const nex_guard_condition_t * guard_condition, size_t * index);
nex_ret_t nex_wait_set_add_client(
  nex_wait_set_t * wait_set, const nex_client_t * client, size_t * index);
nex_ret_t nex_wait_set_add_service(
  nex_wait_set_t * wait_set, const nex_service_t * service, size_t * index);
nex_ret_t nex_wait_set_add_event(
  nex_wait_set_t * wait_set, const nex_event_t * event, size_t * index);
/* A timer's guard condition (woken by a reset or a clock jump) is watched as
 * well. A timer without a guard condition (one without record included) is
 * added and only polled; one whose guard condition has no middleware handle
 * is refused with NEX_RET_ERROR. */
nex_ret_t nex_wait_set_add_timer(
  nex_wait_set_t * wait_set, const nex_timer_t * timer, size_t * index);

/* Waits until an entity of the wait set is ready or `timeout` nanoseconds
 * have passed: a negative timeout waits without limit, 0 only polls. The wait
 * ends no later than the next timer's due time. Afterwards every slot whose
 * entity is not ready is null: a timer's slot stays while it is due,
 * cancelled timers are dropped, and QoS events are never reported ready (the
 * middleware reports no status changes).
 * NEX_RET_OK when something is ready or the wait was cut short by a timer
 * (even when nothing is ready then); NEX_RET_TIMEOUT when the time ran out
 * with nothing ready; NEX_RET_INVALID_ARGUMENT for null;
 * NEX_RET_WAIT_SET_INVALID for a wait set that is not initialised;
 * NEX_RET_WAIT_SET_EMPTY when every kind has 0 slots; a timer's code when one
 * cannot be read (NEX_RET_TIMER_INVALID for one without record, else the code
 * of nex_clock_get_now); NEX_RET_ERROR when the middleware wait fails. */
nex_ret_t nex_wait(nex_wait_set_t * wait_set, int64_t timeout);

#ifdef __cplusplus
}
#endif

#endif /* NEX__WAIT_SET_H_ */
