#ifndef NEX_ACTION__GOAL_HANDLE_H_
#define NEX_ACTION__GOAL_HANDLE_H_

/* The action server's record of one accepted goal: its goal info and its
 * state, which only the goal state machine's events move. */

#include <stdbool.h>

#include "action_msgs/msg/goal_info.h"
#include "corva/allocator.h"
#include "nex/types.h"
#include "nex_action/goal_state_machine.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_action_goal_handle_impl_s nex_action_goal_handle_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_action_goal_handle_s
{
  nex_action_goal_handle_impl_t * impl;
} nex_action_goal_handle_t;

nex_action_goal_handle_t nex_action_get_zero_initialized_goal_handle(void);

/* Copies the goal info in and starts the goal in ACCEPTED; the record is
 * allocated with `allocator`, which the handle keeps to free it.
 * NEX_RET_INVALID_ARGUMENT for a null goal info or handle or an invalid
 * allocator (in that order); NEX_RET_ALREADY_INIT for a handle that has a
 * record; NEX_RET_BAD_ALLOC when memory runs out (the handle stays zero). */
nex_ret_t nex_action_goal_handle_init(
  nex_action_goal_handle_t * goal_handle, const action_msgs__msg__GoalInfo * goal_info,
  corva_allocator_t allocator);

/* Frees the record with the allocator given at init; the handle ends zero.
 * NEX_RET_OK also for a handle without record;
 * NEX_RET_ACTION_GOAL_HANDLE_INVALID for a null handle. */
nex_ret_t nex_action_goal_handle_fini(nex_action_goal_handle_t * goal_handle);

/* Moves the goal by `event`. NEX_RET_ACTION_GOAL_HANDLE_INVALID for a null
 * handle or one without record; NEX_RET_ACTION_GOAL_EVENT_INVALID when the
 * event is not allowed in the current state, which is then kept. */
nex_ret_t nex_action_update_goal_state(
  nex_action_goal_handle_t * goal_handle, const nex_action_goal_event_t event);

/* Copy out the goal info or the state. NEX_RET_ACTION_GOAL_HANDLE_INVALID for
 * a null handle or one without record, then NEX_RET_INVALID_ARGUMENT for a
 * null output. */
nex_ret_t nex_action_goal_handle_get_info(
  const nex_action_goal_handle_t * goal_handle, action_msgs__msg__GoalInfo * goal_info);
nex_ret_t nex_action_goal_handle_get_status(
  const nex_action_goal_handle_t * goal_handle, nex_action_goal_state_t * status);

/* ACCEPTED, EXECUTING or CANCELING; false without record. */
bool nex_action_goal_handle_is_active(const nex_action_goal_handle_t * goal_handle);
/* A cancel would move the goal to CANCELING: ACCEPTED or EXECUTING (not
 * CANCELING itself); false without record. */
bool nex_action_goal_handle_is_cancelable(const nex_action_goal_handle_t * goal_handle);
/* Non-null with a record. */
bool nex_action_goal_handle_is_valid(const nex_action_goal_handle_t * goal_handle);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__GOAL_HANDLE_H_ */
