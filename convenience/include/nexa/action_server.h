#ifndef NEXA__ACTION_SERVER_H_
#define NEXA__ACTION_SERVER_H_

/* The convenience action server: an action served with two callbacks and a
 * few calls, driven by an executor. It wraps a client-library action server
 * and a fixed pool of goal handles.
 *
 * In every pass in which requests are ready the executor takes at most one
 * goal, one result and one cancel request. A new goal is taken into a free
 * goal handle (its request into the handle's element of the application's
 * goal request buffers) and offered to the goal callback, which accepts it
 * (NEX_RET_ACTION_GOAL_ACCEPTED) or rejects it; a rejected goal's handle is
 * free again at once. While every handle is in use new goals wait with the
 * middleware.
 *
 * The application executes accepted goals on its own (a timer, say),
 * publishes feedback with nexa_action_publish_feedback and ends each goal
 * with nexa_action_send_result once the goal's client has asked for the
 * result: a result request moves an accepted goal to executing. A cancel
 * request moves an accepted or executing goal to canceling and is offered to
 * the cancel callback once; accepting it answers the client with the goal
 * listed, rejecting it answers "rejected" and returns the goal to where it
 * was (accepted, or executing once its result was asked for). A cancel for a
 * goal this server does not hold is answered "unknown goal id", for a goal
 * that cannot be canceled (already finished, not yet accepted, or already
 * canceling) "goal terminated". A canceling goal still ends only through
 * nexa_action_send_result, with whatever status the application chooses.
 * After a result was sent the goal's handle is free again at the next pass.
 *
 * Goals are identified by goal id only; a cancel request naming a time
 * (cancel all goals before a stamp) is treated as naming its goal id. This
 * server publishes no goal status array and expires no goals.
 *
 * Everything runs on the thread that spins the executor. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "nex_action/action_server.h"
#include "nexa/action_goal_handle.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "tela/types.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Offered each new goal (its request in `goal_handle->goal_request`, its id
 * in `goal_id`): NEX_RET_ACTION_GOAL_ACCEPTED accepts it, any other value
 * rejects it. */
typedef nex_ret_t (*nexa_action_server_goal_callback_t)(
  nexa_action_goal_handle_t * goal_handle, void * context);
/* Asked once for each cancel request of a goal: true accepts the cancel. */
typedef bool (*nexa_action_server_cancel_callback_t)(
  nexa_action_goal_handle_t * goal_handle, void * context);

/* Owned by the application, which keeps it (and the goal request buffers)
 * alive while the executor runs. */
typedef struct nexa_action_server_s
{
  nexa_action_goal_handle_pool_t pool;
  nex_action_server_t action_server;
  /* The executor's allocator, which allocated the pool. */
  corva_allocator_t * allocator;
  nexa_action_server_goal_callback_t goal_callback;
  nexa_action_server_cancel_callback_t cancel_callback;
  /* Set from the wait set in every pass. */
  bool goal_request_ready;
  bool cancel_request_ready;
  bool result_request_ready;
  bool goal_expired;
  /* Set by nexa_action_send_result: a goal ended, release it. */
  bool goal_ended;
} nexa_action_server_t;

/* Zeroes the record and creates the client-library action server on `node`
 * with its default options and the support's clock. The pool is made when
 * the server is added to an executor.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL argument; otherwise
 * nex_action_server_init's code (NEX_RET_NODE_INVALID,
 * NEX_RET_INVALID_ARGUMENT for a support whose clock is not valid,
 * NEX_RET_ACTION_NAME_INVALID, NEX_RET_BAD_ALLOC, NEX_RET_ERROR), with the
 * error state cleared. */
nex_ret_t nexa_action_server_init_default(
  nexa_action_server_t * action_server, nex_node_t * node, nexa_support_t * support,
  const zalidl_action_type_support_t * type_support, const char * action_name);

/* Adds the server to `executor` with a pool of `number_of_goal_handles`
 * handles, allocated with the executor's allocator. `goal_requests` is an
 * array of that many goal request records of the action (its SendGoal
 * request type), each `goal_request_size` bytes; handle k takes its goals
 * into element k. The callbacks get `context`.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL argument (the context may
 * be NULL), a pool of 0 handles, or a pool or buffer array whose size in
 * bytes does not fit a size_t; NEX_RET_ERROR for a request size of 0, a full
 * or invalid executor, or a pool that cannot be allocated;
 * NEX_RET_WAIT_SET_INVALID when the executor's built wait set could not be
 * destroyed cleanly (the server is added all the same);
 * NEX_RET_ACTION_SERVER_INVALID for a server that was not initialised: its
 * slot is added, and every pass then ends with that code. */
nex_ret_t nexa_executor_add_action_server(
  nexa_executor_t * executor, nexa_action_server_t * action_server,
  size_t number_of_goal_handles, void * goal_requests, size_t goal_request_size,
  nexa_action_server_goal_callback_t goal_callback,
  nexa_action_server_cancel_callback_t cancel_callback, void * context);

/* Answers the goal's request: accepted or not, stamp 0. The executor calls it
 * after the goal callback. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL;
 * otherwise nex_action_send_goal_response's code
 * (NEX_RET_ACTION_SERVER_INVALID, NEX_RET_TIMEOUT, NEX_RET_ERROR), with the
 * error state cleared. */
nex_ret_t nexa_action_server_response_goal_request(
  nexa_action_goal_handle_t * goal_handle, bool accepted);

/* Answers the goal's cancel request with return code 0 and the goal listed
 * (its id, stamp 0). The executor calls it when the cancel callback accepts.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL; otherwise
 * nex_action_send_cancel_response's code (NEX_RET_ACTION_SERVER_INVALID,
 * NEX_RET_TIMEOUT, NEX_RET_ERROR), with the error state cleared. */
nex_ret_t nexa_action_server_goal_cancel_accept(nexa_action_goal_handle_t * goal_handle);

/* Answers the cancel request of `request_header` with `return_code` (1
 * rejected, 2 unknown goal id, 3 goal terminated) and no goal listed.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL; otherwise
 * nex_action_send_cancel_response's code, as above. */
nex_ret_t nexa_action_server_goal_cancel_reject(
  nexa_action_server_t * action_server, int8_t return_code, tela_request_id_t request_header);

/* Publishes `feedback`, the action's feedback message, with the goal's id
 * written into its goal id (its first field).
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL or a handle that is not in
 * use (nothing is published); otherwise nex_action_publish_feedback's code
 * (NEX_RET_ACTION_SERVER_INVALID, NEX_RET_ERROR when the publish fails). */
nex_ret_t nexa_action_publish_feedback(nexa_action_goal_handle_t * goal_handle, void * feedback);

/* Ends the goal: writes `status` (4 succeeded, 5 canceled, 6 aborted) into
 * `result`, the action's GetResult response (its first field), sends it to
 * the goal's result request and makes the goal terminal; its handle is free
 * again at the next pass, whatever the send answered.
 * The send's code (NEX_RET_OK, NEX_RET_TIMEOUT, NEX_RET_ERROR,
 * NEX_RET_ACTION_SERVER_INVALID);
 * NEX_RET_INVALID_ARGUMENT for NULL, a status outside 4 to 6 or a handle that
 * is not in use; NEXA_RET_ACTION_GOAL_NOT_RUNNING while the goal's client has
 * not asked for the result or the goal is not executing or canceling (nothing
 * is sent and the goal stays as it was). */
nex_ret_t nexa_action_send_result(
  nexa_action_goal_handle_t * goal_handle, int8_t status, void * result);

/* Frees the pool and finalises the client-library server. Call it once the
 * executor that holds the server is finalised or no longer spun.
 * NEX_RET_INVALID_ARGUMENT for NULL; otherwise nex_action_server_fini's code
 * (NEX_RET_OK, NEX_RET_NODE_INVALID, NEX_RET_ERROR). */
nex_ret_t nexa_action_server_fini(nexa_action_server_t * action_server, nex_node_t * node);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__ACTION_SERVER_H_ */
