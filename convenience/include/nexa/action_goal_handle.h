#ifndef NEXA__ACTION_GOAL_HANDLE_H_
#define NEXA__ACTION_GOAL_HANDLE_H_

/* The goal handles of the convenience action client and server. Each action
 * owns a fixed array of them, allocated once when it is added to an executor,
 * and moves handles between two singly linked lists: the free list and the
 * used list. Nothing here allocates.
 *
 * Both lists are pushed and taken at their head, so the used list runs from
 * the most recently taken handle to the oldest; every "first" below is the
 * most recently taken match. Every handle of the array is in exactly one of
 * the two lists. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "tela/types.h"
#include "unique_identifier_msgs/msg/uuid.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The request a handle answers or waits on. A server keeps the request id
 * (writer and sequence number) of the goal, result or cancel request it must
 * answer; a client keeps only the sequence number its request was sent with. */
typedef union nexa_action_request_slot_u
{
  tela_request_id_t request_id;  /* server */
  int64_t sequence_number;       /* client */
} nexa_action_request_slot_t;

typedef struct nexa_action_goal_handle_s
{
  /* The next handle of whichever list holds this one. */
  struct nexa_action_goal_handle_s * next;
  /* The action record (nexa_action_client_t or nexa_action_server_t) whose
   * pool holds the handle. */
  void * owner;
  /* A goal state (nex_action_goal_state_t): 0 unknown, 1 accepted, 2
   * executing, 3 canceling; above 3 the terminal states. */
  int8_t status;
  unique_identifier_msgs__msg__UUID goal_id;
  /* The goal request: on a server the handle's own element of the
   * application's goal request buffers, on a client the caller's request. */
  void * goal_request;
  /* Set by an executor's take step, consumed by its run step. */
  bool goal_response_available;
  bool goal_accepted;
  bool feedback_available;
  bool result_response_available;
  bool cancel_response_available;
  bool goal_cancelled;
  nexa_action_request_slot_t goal_slot;
  nexa_action_request_slot_t result_slot;
  nexa_action_request_slot_t cancel_slot;
  /* Server: the goal's client asked for its result (`result_slot` holds
   * that request), so a result may be sent. */
  bool result_requested;
  /* Server: a cancel request moved the goal to canceling and the cancel
   * callback has not yet been asked about it. */
  bool cancel_requested;
} nexa_action_goal_handle_t;

/* The pool every convenience action record begins with. */
typedef struct nexa_action_goal_handle_pool_s
{
  /* Allocated when the action is added to an executor. */
  nexa_action_goal_handle_t * goal_handles;
  size_t goal_handle_count;
  /* NULL when every handle is in use. */
  nexa_action_goal_handle_t * free_goal_handles;
  nexa_action_goal_handle_t * used_goal_handles;
} nexa_action_goal_handle_pool_t;

/* List primitives on a list head. */

/* Pushes `handle` at the head; nothing when either is NULL. */
void nexa_action_put_goal_handle_in_list(
  nexa_action_goal_handle_t ** head, nexa_action_goal_handle_t * handle);
/* Whether `handle` is reachable from the head; false when either is NULL. */
bool nexa_action_check_handle_in_list(
  nexa_action_goal_handle_t ** head, const nexa_action_goal_handle_t * handle);
/* Unlinks and returns the first handle; NULL for a NULL head or an empty
 * list. */
nexa_action_goal_handle_t * nexa_action_pop_first_goal_handle_from_list(
  nexa_action_goal_handle_t ** head);
/* Unlinks `handle`; false when it is not in the list (which is then left as
 * it was) or either argument is NULL. */
bool nexa_action_pop_goal_handle_from_list(
  nexa_action_goal_handle_t ** head, nexa_action_goal_handle_t * handle);

/* Pool operations; a NULL pool gives NULL or does nothing. */

/* Links the whole array into the free list in array order. The used list is
 * not touched. A pool without an array or of 0 handles gets an empty free
 * list. */
void nexa_action_init_goal_handle_memory(nexa_action_goal_handle_pool_t * pool);
/* Moves the first free handle to the head of the used list with status 0 and
 * every flag false (its goal id, request, owner and slots keep what they
 * held) and returns it; NULL when none is free. */
nexa_action_goal_handle_t * nexa_action_take_goal_handle(nexa_action_goal_handle_pool_t * pool);
/* Moves `handle` from the used list to the head of the free list; nothing
 * when either is NULL or the handle is not in the used list. */
void nexa_action_remove_used_goal_handle(
  nexa_action_goal_handle_pool_t * pool, nexa_action_goal_handle_t * handle);

/* Searches of the used list: the first match, or NULL (also for a NULL
 * argument). */
nexa_action_goal_handle_t * nexa_action_find_goal_handle_by_uuid(
  nexa_action_goal_handle_pool_t * pool, const unique_identifier_msgs__msg__UUID * uuid);
nexa_action_goal_handle_t * nexa_action_find_first_handle_by_status(
  nexa_action_goal_handle_pool_t * pool, int8_t status);
/* From `handle` on (`handle` included), following `next`. */
nexa_action_goal_handle_t * nexa_action_find_next_handle_by_status(
  nexa_action_goal_handle_t * handle, int8_t status);
/* Status above 3 (succeeded, canceled or aborted). */
nexa_action_goal_handle_t * nexa_action_find_first_terminated_handle(
  nexa_action_goal_handle_pool_t * pool);
/* The client form of the goal, result or cancel slot holds the number. */
nexa_action_goal_handle_t * nexa_action_find_handle_by_goal_request_sequence_number(
  nexa_action_goal_handle_pool_t * pool, int64_t sequence_number);
nexa_action_goal_handle_t * nexa_action_find_handle_by_result_request_sequence_number(
  nexa_action_goal_handle_pool_t * pool, int64_t sequence_number);
nexa_action_goal_handle_t * nexa_action_find_handle_by_cancel_request_sequence_number(
  nexa_action_goal_handle_pool_t * pool, int64_t sequence_number);
/* The flag of the same name is set. */
nexa_action_goal_handle_t * nexa_action_find_first_handle_with_goal_response(
  nexa_action_goal_handle_pool_t * pool);
nexa_action_goal_handle_t * nexa_action_find_first_handle_with_feedback(
  nexa_action_goal_handle_pool_t * pool);
nexa_action_goal_handle_t * nexa_action_find_first_handle_with_result_response(
  nexa_action_goal_handle_pool_t * pool);
nexa_action_goal_handle_t * nexa_action_find_first_handle_with_cancel_response(
  nexa_action_goal_handle_pool_t * pool);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__ACTION_GOAL_HANDLE_H_ */
