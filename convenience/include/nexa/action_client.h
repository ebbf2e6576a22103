#ifndef NEXA__ACTION_CLIENT_H_
#define NEXA__ACTION_CLIENT_H_

/* The convenience action client: sends action goals with one call and
 * receives the answers through callbacks, driven by an executor. It wraps a
 * client-library action client and a fixed pool of goal handles.
 *
 * nexa_action_send_goal_request takes a free goal handle and sends the goal.
 * In every pass in which answers are ready the executor takes at most one
 * goal response, one feedback message, one cancel response and one result
 * response, matches each to its goal handle and calls the goal, feedback,
 * cancel and result callbacks. An accepted goal's result is asked for at
 * once; a rejected goal's handle is free again after its goal callback, and
 * an accepted goal's after its result callback. Answers that match no goal
 * of this client are taken and dropped.
 *
 * Status messages, and feedback while no feedback callback is set, are taken
 * and dropped in every pass, all that are waiting: they never hold the
 * middleware's sample buffers, which its goal, cancel and result responses
 * need.
 *
 * Goal ids come from a generator of each client's own, seeded at its first
 * goal from the platform's entropy and the moment; every later goal gets the
 * previous id plus one (the 16 bytes read as two 64-bit numbers in the
 * machine's byte order, the last eight the lower half).
 *
 * Everything runs on the thread that spins the executor. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "action_msgs/srv/cancel_goal.h"
#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "nex_action/action_client.h"
#include "nexa/action_goal_handle.h"
#include "nexa/executor.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The goal's answer: accepted or rejected. After a rejection the handle is
 * no longer the goal's. */
typedef void (*nexa_action_client_goal_callback_t)(
  nexa_action_goal_handle_t * goal_handle, bool accepted, void * context);
/* `feedback` is the client's feedback buffer. */
typedef void (*nexa_action_client_feedback_callback_t)(
  nexa_action_goal_handle_t * goal_handle, void * feedback, void * context);
/* `result` is the client's result buffer (status first). After the callback
 * the handle is no longer the goal's. */
typedef void (*nexa_action_client_result_callback_t)(
  nexa_action_goal_handle_t * goal_handle, void * result, void * context);
/* The answer to nexa_action_send_cancel_request: whether the server listed
 * the goal as canceling. */
typedef void (*nexa_action_client_cancel_callback_t)(
  nexa_action_goal_handle_t * goal_handle, bool cancelled, void * context);

/* The client's own goal-id generator. */
typedef struct nexa_action_goal_id_generator_s
{
  bool seeded;
  uint64_t upper;  /* bytes 0 to 7 of the id */
  uint64_t lower;  /* bytes 8 to 15 */
} nexa_action_goal_id_generator_t;

/* Owned by the application, which keeps it and its buffers alive while the
 * executor runs. */
typedef struct nexa_action_client_s
{
  nexa_action_goal_handle_pool_t pool;
  nex_action_client_t action_client;
  /* The executor's allocator, which allocated the pool and the goal list of
   * `cancel_response`. */
  corva_allocator_t * allocator;
  nexa_action_client_goal_callback_t goal_callback;
  nexa_action_client_feedback_callback_t feedback_callback;
  nexa_action_client_result_callback_t result_callback;
  nexa_action_client_cancel_callback_t cancel_callback;
  /* The application's record of the action's FeedbackMessage type. */
  void * feedback_message;
  /* The application's record of the action's GetResult response type. */
  void * result_response_message;
  /* Room for as many goals as the pool has handles. */
  action_msgs__srv__CancelGoal_Response cancel_response;
  /* Set from the wait set in every pass. */
  bool feedback_ready;
  bool status_ready;
  bool goal_response_ready;
  bool result_response_ready;
  bool cancel_response_ready;
  nexa_action_goal_id_generator_t goal_ids;
} nexa_action_client_t;

/* Zeroes the record and creates the client-library action client on `node`
 * with its default options. The pool is made when the client is added to an
 * executor. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL argument;
 * otherwise nex_action_client_init's code (NEX_RET_NODE_INVALID,
 * NEX_RET_ACTION_NAME_INVALID, NEX_RET_BAD_ALLOC, NEX_RET_ERROR for an empty
 * name and other failures), with the error state cleared. */
nex_ret_t nexa_action_client_init_default(
  nexa_action_client_t * action_client, nex_node_t * node,
  const zalidl_action_type_support_t * type_support, const char * action_name);

/* Adds the client to `executor` with a pool of `number_of_goal_handles`
 * handles; the pool and room for as many goals in `cancel_response` are
 * allocated with the executor's allocator. Results are read into
 * `result_response` (the action's GetResult response record) and feedback
 * into `feedback` (its FeedbackMessage record); give every string and
 * sequence in them room for what the server sends, since an answer that does
 * not fit is dropped. Feedback is read and dropped when `feedback_callback`
 * is NULL, so `feedback` is needed all the same. `feedback_callback` and
 * `cancel_callback` may be NULL; the callbacks get `context`.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL executor, client, buffer,
 * goal callback or result callback, a pool of 0 handles, or a pool whose
 * size in bytes does not fit a size_t; NEX_RET_ERROR for a full or invalid
 * executor or memory that cannot be allocated; NEX_RET_WAIT_SET_INVALID when
 * the executor's built wait set could not be destroyed cleanly (the client is
 * added all the same); NEX_RET_ACTION_CLIENT_INVALID for a client that was
 * not initialised: its slot is added, and every pass then ends with that
 * code. */
nex_ret_t nexa_executor_add_action_client(
  nexa_executor_t * executor, nexa_action_client_t * action_client,
  size_t number_of_goal_handles, void * result_response, void * feedback,
  nexa_action_client_goal_callback_t goal_callback,
  nexa_action_client_feedback_callback_t feedback_callback,
  nexa_action_client_result_callback_t result_callback,
  nexa_action_client_cancel_callback_t cancel_callback, void * context);

/* Sends `goal_request` (the action's SendGoal request) with the next goal id
 * written into its goal id (its first field), in a free goal handle, which
 * is stored through `goal_handle` when that is not NULL. The handle keeps the
 * request's address in `goal_request` for the application.
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a NULL client or request;
 * NEX_RET_ERROR when no goal handle is free (also before the client was added
 * to an executor) or the send failed (the handle is free again, the id used
 * up). */
nex_ret_t nexa_action_send_goal_request(
  nexa_action_client_t * action_client, void * goal_request,
  nexa_action_goal_handle_t ** goal_handle);

/* Asks for the goal's result. The executor does so itself when the goal is
 * accepted. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL; otherwise
 * nex_action_send_result_request's code (NEX_RET_ACTION_CLIENT_INVALID,
 * NEX_RET_ERROR), with the error state cleared. */
nex_ret_t nexa_action_send_result_request(nexa_action_goal_handle_t * goal_handle);

/* Asks the server to cancel the goal (its id, stamp 0); the answer comes to
 * the cancel callback. NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for NULL;
 * otherwise nex_action_send_cancel_request's code, as above. */
nex_ret_t nexa_action_send_cancel_request(nexa_action_goal_handle_t * goal_handle);

/* Frees the pool and the goal list of `cancel_response` and finalises the
 * client-library client. Call it once the executor that holds the client is
 * finalised or no longer spun. NEX_RET_INVALID_ARGUMENT for NULL; otherwise
 * nex_action_client_fini's code (NEX_RET_OK, NEX_RET_ACTION_CLIENT_INVALID,
 * NEX_RET_NODE_INVALID, NEX_RET_ERROR). */
nex_ret_t nexa_action_client_fini(nexa_action_client_t * action_client, nex_node_t * node);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__ACTION_CLIENT_H_ */
