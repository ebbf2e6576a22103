#ifndef NEXA__EXECUTOR_HANDLE_H_
#define NEXA__EXECUTOR_HANDLE_H_

/* The executor's slots: one per entity handed to it, with the entity's kind,
 * when its callback runs, where its data goes and which callback gets it. The
 * executor owns the slot array; it never owns an entity, a buffer, a callback
 * context or a callback, which must all outlive the slot. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/time_arithmetic.h"
#include "nex/types.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The kind of a slot, and what `entity` points to. */
typedef int32_t nexa_executor_handle_type_t;
enum
{
  NEXA_HANDLE_SUBSCRIPTION = 0,               /* nex_subscription_t */
  NEXA_HANDLE_SUBSCRIPTION_WITH_CONTEXT = 1,  /* nex_subscription_t */
  NEXA_HANDLE_TIMER = 2,                      /* nex_timer_t; its own callback runs */
  NEXA_HANDLE_CLIENT = 3,                     /* nex_client_t */
  NEXA_HANDLE_CLIENT_WITH_REQUEST_ID = 4,     /* nex_client_t */
  NEXA_HANDLE_SERVICE = 5,                    /* nex_service_t */
  NEXA_HANDLE_SERVICE_WITH_REQUEST_ID = 6,    /* nex_service_t */
  NEXA_HANDLE_SERVICE_WITH_CONTEXT = 7,       /* nex_service_t */
  NEXA_HANDLE_ACTION_CLIENT = 8,              /* the convenience action client */
  NEXA_HANDLE_ACTION_SERVER = 9,              /* the convenience action server */
  NEXA_HANDLE_GUARD_CONDITION = 10,           /* nex_guard_condition_t */
  NEXA_HANDLE_NONE = 11                       /* a free slot */
};

/* When a slot's callback runs. Only subscriptions take the mode from the
 * caller; every other kind runs on new data. Any other value stored in a slot
 * means its callback never runs. */
typedef int32_t nexa_executor_handle_invocation_t;
enum
{
  /* Only in a pass in which the slot has data. */
  NEXA_INVOKE_ON_NEW_DATA = 0,
  /* In every pass that runs callbacks; a subscription then gets NULL when no
   * message arrived. */
  NEXA_INVOKE_ALWAYS = 1
};

/* Callbacks. Message pointers are the buffers given when the slot was added.
 * `request_id` is the id of the request just taken, valid until the callback
 * returns; a service's response goes to it. A callback may add and remove
 * slots. */
typedef void (*nexa_subscription_callback_t)(const void * message);
typedef void (*nexa_subscription_callback_with_context_t)(const void * message, void * context);
typedef void (*nexa_client_callback_t)(const void * response);
typedef void (*nexa_client_callback_with_request_id_t)(
  const void * response, tela_request_id_t * request_id);
/* The executor sends `response` back when a service callback returns. */
typedef void (*nexa_service_callback_t)(const void * request, void * response);
typedef void (*nexa_service_callback_with_request_id_t)(
  const void * request, tela_request_id_t * request_id, void * response);
typedef void (*nexa_service_callback_with_context_t)(
  const void * request, void * response, void * context);
typedef void (*nexa_guard_condition_callback_t)(void);

/* A slot's callback, stored as given; the slot's kind says which member is
 * set. */
typedef union nexa_executor_callback_u
{
  nexa_subscription_callback_t subscription;
  nexa_subscription_callback_with_context_t subscription_with_context;
  nexa_client_callback_t client;
  nexa_client_callback_with_request_id_t client_with_request_id;
  nexa_service_callback_t service;
  nexa_service_callback_with_request_id_t service_with_request_id;
  nexa_service_callback_with_context_t service_with_context;
  nexa_guard_condition_callback_t guard_condition;
} nexa_executor_callback_t;

typedef struct nexa_executor_handle_s
{
  nexa_executor_handle_type_t type;
  nexa_executor_handle_invocation_t invocation;
  /* The entity; see the kinds. */
  void * entity;
  /* The message, response (clients) or request (services) buffer. */
  void * data;
  /* Filled by a client's or service's take; handed to the callbacks with a
   * request id and to the service's response. */
  tela_request_id_t request_id;
  /* The response buffer of a service. */
  void * response;
  /* Handed to the callbacks with context and to the action callbacks. */
  void * callback_context;
  nexa_executor_callback_t callback;
  /* The entity's place in the executor's wait set; the executor's handle
   * capacity while it has none. */
  size_t wait_set_index;
  /* True while the slot is in use. */
  bool initialized;
  /* Set in every pass from the wait set. */
  bool data_available;
  /* Kept by the executor: whether the slot's turn in the pass under way is
   * still to come. It moves with the slot, so that a callback that adds or
   * removes slots makes the pass neither skip nor repeat one. */
  bool turn_pending;
  /* Takes of a subscription, service or client slot that failed since the
   * slot was added, each dropping what it met or standing for what the
   * middleware dropped (nexa_executor_get_dropped_count); stops at
   * UINT32_MAX. */
  uint32_t dropped_count;
  /* Kept by the executor: when it last said a drop of this slot. */
  corva_steady_time_t drop_said;
} nexa_executor_handle_t;

/* The number of client-library entities of each kind that the executor's wait
 * set must hold. An action client adds its subscriptions and clients to the
 * plain counts, an action server its timer and services. `events` stays 0. */
typedef struct nexa_executor_handle_counters_s
{
  size_t subscriptions;
  size_t timers;
  size_t clients;
  size_t services;
  size_t action_clients;
  size_t action_servers;
  size_t guard_conditions;
  size_t events;
} nexa_executor_handle_counters_t;

/* Sets every count to 0. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_executor_handle_counters_zero_init(nexa_executor_handle_counters_t * counters);

/* Makes `handle` a free slot: kind NEXA_HANDLE_NONE, on new data, every
 * pointer and the callback null, `wait_set_index` = `capacity`, the flags
 * false, no drops. `request_id` keeps what it held. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT
 * for null. */
nex_ret_t nexa_executor_handle_init(nexa_executor_handle_t * handle, size_t capacity);

/* Sets `wait_set_index` = `capacity` and `initialized` false, nothing else.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_executor_handle_clear(nexa_executor_handle_t * handle, size_t capacity);

/* Prints nothing. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_executor_handle_print(nexa_executor_handle_t * handle);

/* The entity of a subscription, timer, client, service or guard-condition
 * slot; NULL for an action slot (whose `entity` is set all the same), a free
 * slot and a null handle. */
void * nexa_executor_handle_get_ptr(const nexa_executor_handle_t * handle);

/* Whether the slot has data: for an action slot, any of the action's ready
 * flags; for every other kind, `data_available`. False for null. */
bool _nexa_check_handle_data_available(const nexa_executor_handle_t * handle);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__EXECUTOR_HANDLE_H_ */
