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
 * NEX_RET_EVENT_INVALID for a null event; NEX_RET_ALREADY_INIT for an event
 * that already has a record (it is left unchanged); NEX_RET_INVALID_ARGUMENT
 * for a null entity, an entity without record or middleware handle, a kind
 * outside the enumeration or an invalid allocator in the entity's options;
 * NEX_RET_BAD_ALLOC when the record cannot be allocated; otherwise the
 * converted middleware code when the middleware cannot make the event (the
 * event stays zero; NEX_RET_ERROR for a handle of another middleware). */
nex_ret_t nex_publisher_event_init(
  nex_event_t * event, const nex_publisher_t * publisher,
  const nex_publisher_event_type_t event_type);
nex_ret_t nex_subscription_event_init(
  nex_event_t * event, const nex_subscription_t * subscription,
  const nex_subscription_event_type_t event_type);

/* Takes the event's status into `event_info` (a record of the middleware's
 * kind for the event type). NEX_RET_EVENT_INVALID for a null or invalid
 * event; NEX_RET_INVALID_ARGUMENT for a null output;
 * NEX_RET_EVENT_TAKE_FAILED when there was nothing to take; otherwise the
 * converted middleware code (NEX_RET_UNSUPPORTED from a middleware that
 * cannot take events, the linked one included). */
nex_ret_t nex_take_event(const nex_event_t * event, void * event_info);

/* Frees the record. NEX_RET_EVENT_INVALID for null; otherwise NEX_RET_OK, a
 * zero event included: the middleware interface's event fini fails only for
 * a null event, which it is never given. */
nex_ret_t nex_event_fini(nex_event_t * event);

/* Record present, middleware event of a valid type, allocator valid. */
bool nex_event_is_valid(const nex_event_t * event);

/* The middleware event a wait set hands to the middleware; null for an event
 * that is not valid. */
tela_event_t * nex_event_get_tela_handle(const nex_event_t * event);

/* Sets the callback the middleware calls on new status changes.
 * NEX_RET_INVALID_ARGUMENT for an event that is not valid; otherwise the
 * middleware's code unconverted (TELA_RET_UNSUPPORTED, equal to
 * NEX_RET_UNSUPPORTED, from the linked middleware). */
nex_ret_t nex_event_set_callback(
  const nex_event_t * event, tela_event_callback_t callback, const void * user_data);

#ifdef __cplusplus
}
#endif

#endif /* NEX__EVENT_H_ */
