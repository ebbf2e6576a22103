#ifndef NEXA_LIFECYCLE__LIFECYCLE_NODE_H_
#define NEXA_LIFECYCLE__LIFECYCLE_NODE_H_

/* A managed node: an application's node with the default lifecycle, one
 * callback per transition, and the change_state, get_state and
 * get_available_states services answered through the executor.
 *
 * A change of state runs the requested transition, then the callback
 * registered for it, then the follow-up transition that the callback's
 * result selects (the ids are those of nex_lifecycle/default_state_machine.h,
 * NEX_LIFECYCLE_TRANSITION_...):
 *
 *   requested        callback returns 0        callback returns non-zero
 *   1 CONFIGURE      10 ON_CONFIGURE_SUCCESS   11 ON_CONFIGURE_FAILURE
 *   2 CLEANUP        20 ON_CLEANUP_SUCCESS     21 ON_CLEANUP_FAILURE
 *   3 ACTIVATE       30 ON_ACTIVATE_SUCCESS    31 ON_ACTIVATE_FAILURE
 *   4 DEACTIVATE     40 ON_DEACTIVATE_SUCCESS  41 ON_DEACTIVATE_FAILURE
 *
 * (no callback counts as success). Every other id runs its callback, ignores
 * the result and stops in the state it reached: a shutdown (5, 6, 7) ends in
 * "shuttingdown", and a later 50 or 51 finalises the node. The error
 * transitions (12, 22, 32, 42, 52) are never taken by this node.
 *
 * Calling order: zero-fill the record; nexa_make_node_a_lifecycle_node;
 * register the callbacks; add the three servers to an initialised executor;
 * spin. At the end finalise the executor (or remove the services) before
 * nexa_lifecycle_node_fini, which does not touch the executor.
 *
 * Everything runs on the caller's thread: the service callbacks and
 * nexa_lifecycle_change_state must not run at the same time on one node. */

#include <stdbool.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "lifecycle_msgs/srv/change_state.h"
#include "lifecycle_msgs/srv/get_available_states.h"
#include "lifecycle_msgs/srv/get_state.h"
#include "nex/node.h"
#include "nex/types.h"
#include "nex_lifecycle/default_state_machine.h"
#include "nex_lifecycle/state_machine.h"
#include "nexa/executor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Transition ids below this have a callback slot; larger ids never run a
 * callback. */
#define NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE 100u

/* A transition's callback: 0 for success, any other value for failure. */
typedef int (*nexa_lifecycle_callback_t)(void);

/* Owned by the application, which hands it in zero-filled (all callback
 * flags false). The six service records are the one request and response
 * buffer of each served service. */
typedef struct nexa_lifecycle_node_s
{
  /* Not owned. */
  nex_node_t * node;
  /* The application's storage; initialised and finalised here. */
  nex_lifecycle_state_machine_t * state_machine;
  /* Indexed by transition id. */
  bool callback_registered[NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE];
  nexa_lifecycle_callback_t callbacks[NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE];
  /* Whether the node was made with its services. */
  bool enable_com_interface;
  lifecycle_msgs__srv__ChangeState_Request change_state_request;
  lifecycle_msgs__srv__ChangeState_Response change_state_response;
  lifecycle_msgs__srv__GetState_Request get_state_request;
  lifecycle_msgs__srv__GetState_Response get_state_response;
  lifecycle_msgs__srv__GetAvailableStates_Request get_available_states_request;
  lifecycle_msgs__srv__GetAvailableStates_Response get_available_states_response;
} nexa_lifecycle_node_t;

/* What the executor hands to the service callbacks. Owned by the
 * application, which keeps it alive as long as the executor may call the
 * services. */
typedef struct nexa_lifecycle_service_context_s
{
  nexa_lifecycle_node_t * lifecycle_node;
} nexa_lifecycle_service_context_t;

/* Makes `node` a managed node in "unconfigured": initialises the state
 * machine in `state_machine` with the default lifecycle and a copy of
 * `allocator` (with enable_com_interface also the five lifecycle services;
 * the transition-event publisher always), then the six service records.
 * The available-states answer gets room for as many states as the machine
 * holds now (11), and every label of the answers and of the change-state
 * request room for 19 characters (a request whose label is longer cannot be
 * read and goes unanswered; only its id is used). Register no state in the
 * machine's map afterwards: the answer would have no room for it, and the
 * move of the state array would leave the machine's current state behind.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null lifecycle node, node or
 * allocator; NEX_RET_ERROR when the state machine cannot be made (also for a
 * null state machine or one already in use); the record then has no state
 * machine. A service record that cannot be initialised is not reported. */
nex_ret_t nexa_make_node_a_lifecycle_node(
  nexa_lifecycle_node_t * lifecycle_node, nex_node_t * node,
  nex_lifecycle_state_machine_t * state_machine, const corva_allocator_t * allocator,
  bool enable_com_interface);

/* Registers `callback` for the transition id, replacing an earlier one.
 * There is no unregistration.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null lifecycle node or callback,
 * or an id of NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE (100) or more. */
nex_ret_t nexa_lifecycle_register_callback(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id,
  nexa_lifecycle_callback_t callback);

/* The same for NEX_LIFECYCLE_TRANSITION_CONFIGURE, _CLEANUP, _ACTIVATE and
 * _DEACTIVATE. */
nex_ret_t nexa_lifecycle_register_on_configure(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback);
nex_ret_t nexa_lifecycle_register_on_cleanup(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback);
nex_ret_t nexa_lifecycle_register_on_activate(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback);
nex_ret_t nexa_lifecycle_register_on_deactivate(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback);

/* Runs the callback registered for the id and returns its result; NEX_RET_OK
 * when none is (always for an id of 100 or more); NEX_RET_INVALID_ARGUMENT
 * for a null lifecycle node. */
nex_ret_t nexa_lifecycle_execute_callback(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id);

/* Runs the transition, its callback and its follow-up (see the table above),
 * publishing a transition event for each transition when
 * publish_notification is true.
 * NEX_RET_OK when the transition was taken and, for 1 to 4, its follow-up too
 * (also when the callback failed and the follow-up led back);
 * NEX_RET_INVALID_ARGUMENT for a null lifecycle node or an id above 255;
 * NEX_RET_ERROR, with the error state cleared, for a node whose state machine
 * is not initialised, or a transition the current state does not have
 * (nothing runs), or one whose event could not be published (the state has
 * changed, no callback ran); a failing follow-up returns the state machine's
 * code for it without clearing the error state: NEX_RET_ERROR when its event
 * could not be published (the follow-up's state stands). */
nex_ret_t nexa_lifecycle_change_state(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id, bool publish_notification);

/* Servers: each adds one service slot with context to the executor (the
 * machine's service, the node's request and response records, the matching
 * callback below and `context`).
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null context or a context
 * without lifecycle node, and, for get_state and get_available_states, a
 * null executor; NEX_RET_ERROR, with the error state cleared, when the
 * executor refuses the slot (a null executor for change_state, no free slot)
 * or the node has no such service (made without enable_com_interface, or
 * not made at all). */
nex_ret_t nexa_lifecycle_init_get_state_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor);
nex_ret_t nexa_lifecycle_init_get_available_states_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor);
nex_ret_t nexa_lifecycle_init_change_state_server(
  nexa_lifecycle_service_context_t * context, nexa_executor_t * executor);

/* Finalises the state machine on the node it was made on, then the six
 * service records. `node` must not be null; the node stored at creation is
 * the one used.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null lifecycle node or node;
 * NEX_RET_ERROR, with the error state cleared, when the state machine's fini
 * failed (also when there is none): the service records stay, and fini may
 * be called again. */
nex_ret_t nexa_lifecycle_node_fini(nexa_lifecycle_node_t * lifecycle_node, nex_node_t * node);

/* The service callbacks the servers hand to the executor, which sends the
 * response when they return; `context` is a
 * nexa_lifecycle_service_context_t. Applications do not call them. */
/* `success` is whether the requested transition (the request's
 * transition.id) and its follow-up were taken; events are always published.
 * False, with the error state cleared, for a context without lifecycle node
 * or a node whose state machine is not initialised. */
void nexa_lifecycle_change_state_callback(const void * request, void * response, void * context);
/* `current_state` takes the current state's id and label. */
void nexa_lifecycle_get_state_callback(const void * request, void * response, void * context);
/* `available_states` takes the id and label of every state, in the machine's
 * order, up to the number of elements the response was made with. */
void nexa_lifecycle_get_available_states_callback(
  const void * request, void * response, void * context);

#ifdef __cplusplus
}
#endif

#endif /* NEXA_LIFECYCLE__LIFECYCLE_NODE_H_ */
