#ifndef NEX_ACTION__ACTION_SERVER_H_
#define NEX_ACTION__ACTION_SERVER_H_

/* An action server: one action on one node, made of a goal, a cancel and a
 * result service, a feedback and a status publisher, and an expire timer on
 * the caller's clock that tells when finished goals are due to be forgotten.
 * The server tracks one goal handle per accepted goal.
 *
 * Two validity tests guard the operations. The full test wants the handle,
 * its record, the three services and the two publishers (whose context must
 * be valid); the test without context skips the context. A null handle or
 * record gives NEX_RET_ACTION_SERVER_INVALID at once; a failing entity test
 * first clears the error state. The wait-set operations, the callback setters
 * and nex_action_server_is_valid_except_context use the test without
 * context, every other operation the full test; so a server whose context was
 * shut down can still be added to a wait set and finalised.
 *
 * Everything runs on the caller's thread; nothing here locks. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "action_msgs/msg/goal_info.h"
#include "action_msgs/srv/cancel_goal.h"
#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/time.h"
#include "nex/types.h"
#include "nex/wait_set.h"
#include "nex_action/goal_handle.h"
#include "nex_action/types.h"
#include "tela/qos_profile.h"
#include "tela/tela.h"
#include "tela/types.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_action_server_impl_s nex_action_server_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_action_server_s
{
  nex_action_server_impl_t * impl;
} nex_action_server_t;

typedef struct nex_action_server_options_s
{
  tela_qos_profile_t goal_service_qos;
  tela_qos_profile_t cancel_service_qos;
  tela_qos_profile_t result_service_qos;
  tela_qos_profile_t feedback_topic_qos;
  tela_qos_profile_t status_topic_qos;
  /* Every allocation of the server: its record, names, entities and goals. */
  corva_allocator_t allocator;
  /* Nanoseconds a finished goal stays tracked after its acceptance stamp. */
  int64_t result_timeout;
} nex_action_server_options_t;

nex_action_server_t nex_action_get_zero_initialized_server(void);

/* Services and feedback: keep last 10, reliable, volatile. Status: keep last
 * 1, reliable, transient local. Other QoS fields 0. The default allocator;
 * result time-out 900 s. */
nex_action_server_options_t nex_action_server_get_default_options(void);

/* Creates the five entities on `node`, named after `action_name`, with the
 * handles of `type_support`, and the expire timer (cancelled) on `clock` and
 * the node's context. The clock is kept by pointer and must outlive the
 * server; the name and the options are copied.
 * NEX_RET_INVALID_ARGUMENT for a null server; NEX_RET_NODE_INVALID for an
 * invalid node; NEX_RET_INVALID_ARGUMENT for null options, name or type
 * support, an invalid clock or an invalid allocator; NEX_RET_ALREADY_INIT for
 * a server that has a record; NEX_RET_BAD_ALLOC when memory runs out;
 * NEX_RET_ACTION_NAME_INVALID for an empty name or one the entities refuse;
 * the timer's code (NEX_RET_INVALID_ARGUMENT for a negative result time-out);
 * NEX_RET_ERROR for any other failure. After a failure past the checks
 * everything built is undone and the server is zero again. */
nex_ret_t nex_action_server_init(
  nex_action_server_t * action_server, nex_node_t * node, nex_clock_t * clock,
  const zalidl_action_type_support_t * type_support, const char * action_name,
  const nex_action_server_options_t * options);

/* Finalises the entities and the timer, drops every tracked goal and frees
 * the record; the server ends zero.
 * NEX_RET_ACTION_SERVER_INVALID for a null server; NEX_RET_NODE_INVALID for a
 * node that is not valid except context (nothing is released); NEX_RET_OK for
 * a server without record; NEX_RET_ERROR when an entity's fini failed (the
 * rest is released all the same). */
nex_ret_t nex_action_server_fini(nex_action_server_t * action_server, nex_node_t * node);

/* Requests and responses. A take fills the request id that the matching send
 * takes back. The messages are the generated records of the action's
 * services (the cancel request and response those of action_msgs).
 * Takes: NEX_RET_ACTION_SERVER_INVALID; NEX_RET_INVALID_ARGUMENT for a null
 * message, then a null header; NEX_RET_ACTION_SERVER_TAKE_FAILED when nothing
 * was waiting; NEX_RET_BAD_ALLOC; NEX_RET_ERROR for any other failure.
 * Sends: NEX_RET_ACTION_SERVER_INVALID; NEX_RET_INVALID_ARGUMENT for a null
 * message, then a null header; NEX_RET_TIMEOUT when the middleware timed out;
 * NEX_RET_ERROR for any other failure. */
nex_ret_t nex_action_take_goal_request(
  const nex_action_server_t * action_server, tela_request_id_t * request_header,
  void * goal_request);
nex_ret_t nex_action_send_goal_response(
  const nex_action_server_t * action_server, tela_request_id_t * response_header,
  void * goal_response);
nex_ret_t nex_action_take_cancel_request(
  const nex_action_server_t * action_server, tela_request_id_t * request_header,
  void * cancel_request);
nex_ret_t nex_action_send_cancel_response(
  const nex_action_server_t * action_server, tela_request_id_t * response_header,
  void * cancel_response);
nex_ret_t nex_action_take_result_request(
  const nex_action_server_t * action_server, tela_request_id_t * request_header,
  void * result_request);
nex_ret_t nex_action_send_result_response(
  const nex_action_server_t * action_server, tela_request_id_t * response_header,
  void * result_response);

/* Publish the action's feedback message, or a goal status array (usually the
 * `msg` of nex_action_get_goal_status_array). NEX_RET_ACTION_SERVER_INVALID;
 * NEX_RET_INVALID_ARGUMENT for a null message; NEX_RET_ERROR when the publish
 * fails. */
nex_ret_t nex_action_publish_feedback(
  const nex_action_server_t * action_server, void * feedback_message);
nex_ret_t nex_action_publish_status(
  const nex_action_server_t * action_server, const void * status_message);

/* The server's copy of the action name, or null when the full test fails. */
const char * nex_action_server_get_action_name(const nex_action_server_t * action_server);
/* The stored options, or null when the full test fails. */
const nex_action_server_options_t * nex_action_server_get_options(
  const nex_action_server_t * action_server);
bool nex_action_server_is_valid(const nex_action_server_t * action_server);
bool nex_action_server_is_valid_except_context(const nex_action_server_t * action_server);

/* What the server needs of a wait set: 0 subscriptions, 0 guard conditions, 1
 * timer, 0 clients, 3 services. NEX_RET_ACTION_SERVER_INVALID;
 * NEX_RET_INVALID_ARGUMENT for a null output. */
nex_ret_t nex_action_server_wait_set_get_num_entities(
  const nex_action_server_t * action_server, size_t * num_subscriptions,
  size_t * num_guard_conditions, size_t * num_timers, size_t * num_clients,
  size_t * num_services);

/* Adds the goal, cancel and result services and then the expire timer, and
 * remembers their slots; `service_index`, when not null, receives the goal
 * service's slot. NEX_RET_WAIT_SET_INVALID for a null wait set;
 * NEX_RET_ACTION_SERVER_INVALID; otherwise the code of the first add that
 * fails (NEX_RET_WAIT_SET_FULL and the like), the entities added before it
 * staying in the wait set. */
nex_ret_t nex_action_wait_set_add_action_server(
  nex_wait_set_t * wait_set, const nex_action_server_t * action_server, size_t * service_index);

/* After a wait: which of the server's entities are ready, read from the slots
 * that the last nex_action_wait_set_add_action_server gave them. The expire
 * timer being ready means nex_action_expire_goals is due.
 * NEX_RET_WAIT_SET_INVALID for a null wait set; NEX_RET_ACTION_SERVER_INVALID;
 * NEX_RET_INVALID_ARGUMENT for a null output; NEX_RET_ERROR when a remembered
 * slot lies beyond the wait set's arrays. */
nex_ret_t nex_action_server_wait_set_get_entities_ready(
  const nex_wait_set_t * wait_set, const nex_action_server_t * action_server,
  bool * is_goal_request_ready, bool * is_cancel_request_ready, bool * is_result_request_ready,
  bool * is_goal_expired);

/* The middleware's new-request callbacks of the three services.
 * NEX_RET_ACTION_SERVER_INVALID; otherwise the client library's answer
 * unchanged (NEX_RET_UNSUPPORTED with this middleware). */
nex_ret_t nex_action_server_set_goal_service_callback(
  const nex_action_server_t * action_server, tela_event_callback_t callback,
  const void * user_data);
nex_ret_t nex_action_server_set_cancel_service_callback(
  const nex_action_server_t * action_server, tela_event_callback_t callback,
  const void * user_data);
nex_ret_t nex_action_server_set_result_service_callback(
  const nex_action_server_t * action_server, tela_event_callback_t callback,
  const void * user_data);

/* Goals. Every goal the server accepted is tracked, in acceptance order, until
 * it has finished (succeeded, canceled or aborted) and more than
 * `result_timeout` has passed since its acceptance stamp. The list grows by
 * one goal per accept and is not bounded here: an application that accepts
 * every goal lets a peer grow it, so it should refuse goals beyond what it
 * can hold (the convenience layer keeps them in a fixed pool). */

/* Tracks a new goal in ACCEPTED and returns its handle, which stays at its
 * address until the goal expires or the server is finalised. The goal id is
 * taken from `goal_info`; the stamp is the server clock's time now, whatever
 * the given stamp was. Null for a server that fails the full test, a null
 * goal info, a goal id already tracked, or when memory runs out or the clock
 * cannot be read; nothing is tracked then. */
nex_action_goal_handle_t * nex_action_accept_new_goal(
  nex_action_server_t * action_server, const action_msgs__msg__GoalInfo * goal_info);

/* Whether a goal with the id of `goal_info` is tracked. False also for a
 * server that fails the full test or a null goal info. */
bool nex_action_server_goal_exists(
  const nex_action_server_t * action_server, const action_msgs__msg__GoalInfo * goal_info);

/* The server's own goal list, not a copy; valid until the next accept,
 * expiry or fini. NEX_RET_ACTION_SERVER_INVALID; NEX_RET_INVALID_ARGUMENT for
 * a null output. */
nex_ret_t nex_action_server_get_goal_handles(
  const nex_action_server_t * action_server, nex_action_goal_handle_t *** goal_handles,
  size_t * num_goals);

/* Fills `status_array` with every tracked goal's info and state in list
 * order; with no goal the list is left empty and nothing is allocated. The
 * caller publishes it and then finalises it. NEX_RET_ACTION_SERVER_INVALID;
 * NEX_RET_INVALID_ARGUMENT for null; NEX_RET_BAD_ALLOC; NEX_RET_ERROR for a
 * status array that still holds entries or a goal that cannot be read (the
 * array is then finalised). */
nex_ret_t nex_action_get_goal_status_array(
  const nex_action_server_t * action_server, nex_action_goal_status_array_t * status_array);

/* Chooses the goals that a cancel request names and lists their infos in
 * `cancel_response`, which must be the zero value (or finalised) on entry:
 * - a goal id with stamp 0: that goal when it is cancelable, return code 0;
 *   return code 3 when it is not (already finished) and 2 when no goal has
 *   that id, both with an empty list;
 * - a zero goal id: every cancelable goal stamped at or before the stamp (0
 *   stands for any time), return code 0;
 * - a goal id and a stamp: every cancelable goal stamped at or before the
 *   stamp, and the goal with that id, return code 0.
 * Stamps are compared with the server clock's time of acceptance, so a peer
 * that cancels by time must use the same time base as the server's clock.
 * No goal state changes: the caller applies NEX_ACTION_GOAL_EVENT_CANCEL_GOAL
 * to the listed goals and sends the response.
 * NEX_RET_ACTION_SERVER_INVALID; NEX_RET_INVALID_ARGUMENT for a null response,
 * then a null request; NEX_RET_BAD_ALLOC; NEX_RET_ERROR for a response whose
 * list is not empty or a goal that cannot be read (the other goals are still
 * processed). */
nex_ret_t nex_action_process_cancel_request(
  const nex_action_server_t * action_server,
  const action_msgs__srv__CancelGoal_Request * cancel_request,
  nex_action_cancel_response_t * cancel_response);

/* Forgets the finished goals whose acceptance lies more than `result_timeout`
 * back, then aims the expire timer at the next such moment. With
 * `expired_goals`, a capacity above 0 and `num_expired` all given, at most
 * `expired_goals_capacity` goals are forgotten, their infos written in list
 * order and their number through `num_expired` (the entry after them may hold
 * the info of a finished goal that did not expire); with all three left out
 * every expired goal is forgotten and nothing reported.
 * NEX_RET_ACTION_SERVER_INVALID; NEX_RET_INVALID_ARGUMENT when only some of
 * the three are given; NEX_RET_ERROR when the clock cannot be read (nothing
 * changes), a goal cannot be read or the list cannot be shrunk (every
 * remaining goal stays tracked); the timer's code (NEX_RET_TIMER_INVALID and
 * the like) when the timer cannot be aimed, after the expiry. */
nex_ret_t nex_action_expire_goals(
  const nex_action_server_t * action_server, action_msgs__msg__GoalInfo * expired_goals,
  size_t expired_goals_capacity, size_t * num_expired);

/* Call when a goal reached a terminal state: aims the expire timer at the
 * earliest moment a finished goal expires, or cancels it when no goal has
 * finished. NEX_RET_ACTION_SERVER_INVALID; NEX_RET_ERROR when the clock or a
 * goal cannot be read; the timer's code (NEX_RET_TIMER_INVALID and the like)
 * when it cannot be aimed or cancelled. */
nex_ret_t nex_action_notify_goal_done(const nex_action_server_t * action_server);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__ACTION_SERVER_H_ */
