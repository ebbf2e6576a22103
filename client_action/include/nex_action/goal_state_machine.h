#ifndef NEX_ACTION__GOAL_STATE_MACHINE_H_
#define NEX_ACTION__GOAL_STATE_MACHINE_H_

/* The states of an action goal and the events that move it. The state values
 * are those of the status field of action_msgs' goal status, so a goal's
 * state goes into a status message unchanged. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Signed 8-bit, as on the wire. ACCEPTED, EXECUTING and CANCELING are active;
 * SUCCEEDED, CANCELED and ABORTED are terminal. UNKNOWN also answers that an
 * event is not allowed. */
typedef int8_t nex_action_goal_state_t;

#define NEX_ACTION_GOAL_STATE_UNKNOWN ((nex_action_goal_state_t)0)
#define NEX_ACTION_GOAL_STATE_ACCEPTED ((nex_action_goal_state_t)1)
#define NEX_ACTION_GOAL_STATE_EXECUTING ((nex_action_goal_state_t)2)
#define NEX_ACTION_GOAL_STATE_CANCELING ((nex_action_goal_state_t)3)
#define NEX_ACTION_GOAL_STATE_SUCCEEDED ((nex_action_goal_state_t)4)
#define NEX_ACTION_GOAL_STATE_CANCELED ((nex_action_goal_state_t)5)
#define NEX_ACTION_GOAL_STATE_ABORTED ((nex_action_goal_state_t)6)

typedef enum nex_action_goal_event_e
{
  NEX_ACTION_GOAL_EVENT_EXECUTE = 0,
  NEX_ACTION_GOAL_EVENT_CANCEL_GOAL = 1,
  NEX_ACTION_GOAL_EVENT_SUCCEED = 2,
  NEX_ACTION_GOAL_EVENT_ABORT = 3,
  NEX_ACTION_GOAL_EVENT_CANCELED = 4,
  /* Counts the events; never a valid event. */
  NEX_ACTION_GOAL_EVENT_NUM_EVENTS = 5
} nex_action_goal_event_t;

/* Printable names for logs: "UNKNOWN" to "ABORTED" indexed by state (seven
 * entries), "EXECUTE" to "NUM_EVENTS" indexed by event (six entries). */
extern const char * const goal_state_descriptions[7];
extern const char * const goal_event_descriptions[6];

/* The state that `event` leads to from `state`:
 *   ACCEPTED:  EXECUTE -> EXECUTING, CANCEL_GOAL -> CANCELING
 *   EXECUTING: CANCEL_GOAL -> CANCELING, SUCCEED -> SUCCEEDED, ABORT -> ABORTED
 *   CANCELING: SUCCEED -> SUCCEEDED, ABORT -> ABORTED, CANCELED -> CANCELED
 * NEX_ACTION_GOAL_STATE_UNKNOWN for every other pair, for a state outside 0
 * to 6 and for an event outside 0 to 4. */
nex_action_goal_state_t nex_action_transition_goal_state(
  nex_action_goal_state_t state, nex_action_goal_event_t event);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__GOAL_STATE_MACHINE_H_ */
