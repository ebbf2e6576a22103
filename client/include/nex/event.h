#ifndef NEX__EVENT_H_
#define NEX__EVENT_H_

/* QoS events: a waitable handle on a status change of a publisher or a
 * subscription. An event is made over a middleware event for one entity and
 * one kind of status; a wait set can watch it, and once it is ready its
 * status is taken with nex_take_event. */

#include <stdbool.h>

#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nex/types.h"
#include "tela/tela.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Status kinds of a publisher. Signed 32-bit. */
typedef enum nex_publisher_event_type_e
{
  NEX_PUBLISHER_OFFERED_DEADLINE_MISSED = 0,
  NEX_PUBLISHER_LIVELINESS_LOST = 1,
  NEX_PUBLISHER_OFFERED_INCOMPATIBLE_QOS = 2
} nex_publisher_event_type_t;

/* Status kinds of a subscription. Signed 32-bit. */
typedef enum nex_subscription_event_type_e
{
  NEX_SUBSCRIPTION_REQUESTED_DEADLINE_MISSED = 0,
  NEX_SUBSCRIPTION_LIVELINESS_CHANGED = 1,
  NEX_SUBSCRIPTION_REQUESTED_INCOMPATIBLE_QOS = 2,
  NEX_SUBSCRIPTION_MESSAGE_LOST = 3
} nex_subscription_event_type_t;

/* The event's implementation record, private to the library. It begins with
 * the middleware event, and its address is the middleware event's. */
typedef struct nex_event_impl_s nex_event_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_event_s
{
  nex_event_impl_t * impl;
} nex_event_t;

nex_event_t nex_get_zero_initialized_event(void);

/* Makes an event for the publisher's or subscription's status of the given
 * kind, allocated with the entity's allocator. The event does not keep its
 * entity alive: finalise it first.
 * 2000 for a null event; 100 for an event that already has a record (it is
 * left unchanged); 11 for a null entity, an entity without record or
 * middleware handle, a kind outside the enumeration or an invalid allocator in
 * the entity's options; 10 when the record cannot be allocated; otherwise the
 * converted middleware code when the middleware cannot make the event (the
 * event stays zero). */
nex_ret_t nex_publisher_event_init(
  nex_event_t * event, const nex_publisher_t * publisher,
  const nex_publisher_event_type_t event_type);
nex_ret_t nex_subscription_event_init(
  nex_event_t * event, const nex_subscription_t * subscription,
  const nex_subscription_event_type_t event_type);

/* Takes the event's status into `event_info` (a record of the middleware's
 * kind for the event type). 2000 for a null or invalid event; 11 for a null
 * output; 2001 when there was nothing to take; otherwise the converted
 * middleware code (3 from a middleware that offers no QoS events). */
nex_ret_t nex_take_event(const nex_event_t * event, void * event_info);

/* Frees the record. 2000 for null; 0 for a zero event; the converted
 * middleware code when the middleware event cannot be finalised (the record
 * is freed all the same). */
nex_ret_t nex_event_fini(nex_event_t * event);

/* Record present, middleware event of a valid type, allocator valid. */
bool nex_event_is_valid(const nex_event_t * event);

/* The middleware event a wait set hands to the middleware; null for an event
 * that is not valid. */
tela_event_t * nex_event_get_tela_handle(const nex_event_t * event);

/* Sets the callback the middleware calls on new status changes. 11 for an
 * event that is not valid; otherwise the middleware's code as it is. */
nex_ret_t nex_event_set_callback(
  const nex_event_t * event, tela_event_callback_t callback, const void * user_data);

#ifdef __cplusplus
}
#endif

#endif /* NEX__EVENT_H_ */
