#ifndef NEX_ACTION__TYPES_H_
#define NEX_ACTION__TYPES_H_

/* The records an action server reports goals in: the goal status array of
 * its status topic and the answer to a cancel request. Each owns its element
 * array together with the allocator that made it. */

#include <stddef.h>

#include "action_msgs/msg/goal_info.h"
#include "action_msgs/msg/goal_status_array.h"
#include "action_msgs/srv/cancel_goal.h"
#include "corva/allocator.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The element array of `msg` is either absent (data null, size and capacity
 * 0) or one block from `allocator` holding `size` elements, capacity equal to
 * size. The elements own nothing. */
typedef struct nex_action_goal_status_array_s
{
  action_msgs__msg__GoalStatusArray msg;
  corva_allocator_t allocator;
} nex_action_goal_status_array_t;

typedef struct nex_action_cancel_response_s
{
  action_msgs__srv__CancelGoal_Response msg;
  corva_allocator_t allocator;
} nex_action_cancel_response_t;

/* All-zero records: zero goal id and stamp, empty lists, return code 0, an
 * allocator of null functions. The empty list is the zero value itself. */
action_msgs__msg__GoalInfo nex_action_get_zero_initialized_goal_info(void);
action_msgs__srv__CancelGoal_Request nex_action_get_zero_initialized_cancel_request(void);
nex_action_goal_status_array_t nex_action_get_zero_initialized_goal_status_array(void);
nex_action_cancel_response_t nex_action_get_zero_initialized_cancel_response(void);

/* Gives the status list `num_status` zeroed entries from `allocator`, which
 * the record keeps. NEX_RET_INVALID_ARGUMENT for a null record, 0 entries or
 * an invalid allocator; NEX_RET_ALREADY_INIT when the list is not empty;
 * NEX_RET_BAD_ALLOC when memory runs out (the list stays empty). */
nex_ret_t nex_action_goal_status_array_init(
  nex_action_goal_status_array_t * status_array, const size_t num_status,
  const corva_allocator_t allocator);

/* Frees the status list with the stored allocator and empties it; the
 * allocator stays. NEX_RET_OK also for an empty list; NEX_RET_INVALID_ARGUMENT
 * for null. */
nex_ret_t nex_action_goal_status_array_fini(nex_action_goal_status_array_t * status_array);

/* Gives the goal list `num_goals_canceling` zeroed entries; the return code
 * is not touched. NEX_RET_INVALID_ARGUMENT for a null record, 0 entries or an
 * invalid allocator; NEX_RET_ALREADY_INIT when the return code is not 0 or
 * the list is not empty; NEX_RET_BAD_ALLOC when memory runs out. */
nex_ret_t nex_action_cancel_response_init(
  nex_action_cancel_response_t * cancel_response, const size_t num_goals_canceling,
  const corva_allocator_t allocator);

/* Frees the goal list with the stored allocator and empties it; the return
 * code is not touched. NEX_RET_OK also for an empty list;
 * NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nex_action_cancel_response_fini(nex_action_cancel_response_t * cancel_response);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__TYPES_H_ */
