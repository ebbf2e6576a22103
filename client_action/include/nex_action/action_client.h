#ifndef NEX_ACTION__ACTION_CLIENT_H_
#define NEX_ACTION__ACTION_CLIENT_H_

/* An action client: one action of one node, made of a goal, a cancel and a
 * result client and a feedback and a status subscription. Goal ids, what the
 * answers mean and the bookkeeping of sent goals belong to the caller.
 *
 * Every operation but init and the zero and default getters first tests the
 * client: the handle, its record, the three clients and the two
 * subscriptions. A null handle or record gives NEX_RET_ACTION_CLIENT_INVALID
 * at once; a failing entity test first clears the error state.
 *
 * Two codes differ from the action server's on purpose, and callers compare
 * them: an empty action name makes init answer NEX_RET_ERROR (the server
 * answers NEX_RET_ACTION_NAME_INVALID), and fini of a zero handle answers
 * NEX_RET_ACTION_CLIENT_INVALID (the server answers NEX_RET_OK).
 *
 * Everything runs on the caller's thread; nothing here locks. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "nex/wait_set.h"
#include "tela/qos_profile.h"
#include "tela/tela.h"
#include "tela/types.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_action_client_impl_s nex_action_client_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_action_client_s
{
  nex_action_client_impl_t * impl;
} nex_action_client_t;

/* The result service's QoS comes before the cancel service's here, the other
 * way round from the server's options. */
typedef struct nex_action_client_options_s
{
  tela_qos_profile_t goal_service_qos;
  tela_qos_profile_t result_service_qos;
  tela_qos_profile_t cancel_service_qos;
  tela_qos_profile_t feedback_topic_qos;
  tela_qos_profile_t status_topic_qos;
  /* The client's record, names and entities. */
  corva_allocator_t allocator;
} nex_action_client_options_t;

nex_action_client_t nex_action_get_zero_initialized_client(void);

/* Services and feedback: keep last 10, reliable, volatile. Status: keep last
 * 1, reliable, transient local. Other QoS fields 0. The default allocator. */
nex_action_client_options_t nex_action_client_get_default_options(void);

/* Creates the five entities on `node`, named after `action_name`, with the
 * handles of `type_support`. The name and the options are copied.
 * NEX_RET_INVALID_ARGUMENT for a null client; NEX_RET_NODE_INVALID for an
 * invalid node; NEX_RET_INVALID_ARGUMENT for null options, name or type
 * support or an invalid allocator; NEX_RET_ALREADY_INIT for a client that has
 * a record; NEX_RET_BAD_ALLOC when memory runs out;
 * NEX_RET_ACTION_NAME_INVALID for a name the entities refuse; NEX_RET_ERROR
 * for an empty name and any other failure. After a failure past the checks
 * everything built is undone and the client is zero again. */
nex_ret_t nex_action_client_init(
  nex_action_client_t * action_client, nex_node_t * node,
  const zalidl_action_type_support_t * type_support, const char * action_name,
  const nex_action_client_options_t * options);

/* Finalises the entities and frees the record; the client ends zero.
 * NEX_RET_ACTION_CLIENT_INVALID (also for a zero handle) and
 * NEX_RET_NODE_INVALID for a node that is not valid except context, both
 * releasing nothing; NEX_RET_ERROR when an entity's fini failed (the rest is
 * released all the same). */
nex_ret_t nex_action_client_fini(nex_action_client_t * action_client, nex_node_t * node);

/* Sends. The sequence number the request got is written through
 * `sequence_number`; the matching response carries it in its header.
 * NEX_RET_ACTION_CLIENT_INVALID; NEX_RET_INVALID_ARGUMENT for a null
 * sequence-number output, then a null request; NEX_RET_ERROR when the send
 * fails. */
nex_ret_t nex_action_send_goal_request(
  const nex_action_client_t * action_client, const void * goal_request,
  int64_t * sequence_number);
nex_ret_t nex_action_send_cancel_request(
  const nex_action_client_t * action_client, const void * cancel_request,
  int64_t * sequence_number);
nex_ret_t nex_action_send_result_request(
  const nex_action_client_t * action_client, const void * result_request,
  int64_t * sequence_number);

/* Response takes. NEX_RET_ACTION_CLIENT_INVALID; NEX_RET_INVALID_ARGUMENT for
 * a null response, then a null header; NEX_RET_ACTION_CLIENT_TAKE_FAILED when
 * nothing was waiting; NEX_RET_BAD_ALLOC; NEX_RET_ERROR for any other
 * failure. */
nex_ret_t nex_action_take_goal_response(
  const nex_action_client_t * action_client, tela_request_id_t * response_header,
  void * goal_response);
nex_ret_t nex_action_take_cancel_response(
  const nex_action_client_t * action_client, tela_request_id_t * response_header,
  void * cancel_response);
nex_ret_t nex_action_take_result_response(
  const nex_action_client_t * action_client, tela_request_id_t * response_header,
  void * result_response);

/* Message takes: the action's feedback message, or an action_msgs goal status
 * array. NEX_RET_ACTION_CLIENT_INVALID; NEX_RET_INVALID_ARGUMENT for a null
 * message; NEX_RET_ACTION_CLIENT_TAKE_FAILED when nothing was waiting;
 * NEX_RET_BAD_ALLOC; NEX_RET_ERROR for any other failure. */
nex_ret_t nex_action_take_feedback(
  const nex_action_client_t * action_client, void * feedback_message);
nex_ret_t nex_action_take_status(const nex_action_client_t * action_client, void * status_message);

/* The client's copy of the action name, or null when the test fails. */
const char * nex_action_client_get_action_name(const nex_action_client_t * action_client);
/* The stored options, or null when the test fails. */
const nex_action_client_options_t * nex_action_client_get_options(
  const nex_action_client_t * action_client);
bool nex_action_client_is_valid(const nex_action_client_t * action_client);

/* Whether a server is there: each of the three services has a server and each
 * of the two topics a publisher. NEX_RET_NODE_INVALID;
 * NEX_RET_ACTION_CLIENT_INVALID; NEX_RET_INVALID_ARGUMENT for a null output;
 * the code of the first query that fails, `is_available` then holding what
 * the queries before it answered. This middleware answers neither query, so
 * here the result is NEX_RET_UNSUPPORTED. */
nex_ret_t nex_action_server_is_available(
  const nex_node_t * node, const nex_action_client_t * action_client, bool * is_available);

/* What the client needs of a wait set: 2 subscriptions, 0 guard conditions, 0
 * timers, 3 clients, 0 services. NEX_RET_ACTION_CLIENT_INVALID;
 * NEX_RET_INVALID_ARGUMENT for a null output. */
nex_ret_t nex_action_client_wait_set_get_num_entities(
  const nex_action_client_t * action_client, size_t * num_subscriptions,
  size_t * num_guard_conditions, size_t * num_timers, size_t * num_clients,
  size_t * num_services);

/* Adds the goal, cancel and result clients and then the feedback and status
 * subscriptions, and remembers their slots; `client_index` and
 * `subscription_index`, when not null, receive the goal client's and the
 * feedback subscription's slots. NEX_RET_WAIT_SET_INVALID for a null wait
 * set; NEX_RET_ACTION_CLIENT_INVALID; otherwise the code of the first add
 * that fails (NEX_RET_WAIT_SET_FULL and the like), the entities added before
 * it staying in the wait set. */
nex_ret_t nex_action_wait_set_add_action_client(
  nex_wait_set_t * wait_set, const nex_action_client_t * action_client, size_t * client_index,
  size_t * subscription_index);

/* After a wait: which of the client's entities are ready, read from the slots
 * that the last nex_action_wait_set_add_action_client gave them.
 * NEX_RET_WAIT_SET_INVALID for a null wait set; NEX_RET_ACTION_CLIENT_INVALID;
 * NEX_RET_INVALID_ARGUMENT for a null output; NEX_RET_ERROR when a remembered
 * slot lies beyond the wait set's arrays. */
nex_ret_t nex_action_client_wait_set_get_entities_ready(
  const nex_wait_set_t * wait_set, const nex_action_client_t * action_client,
  bool * is_feedback_ready, bool * is_status_ready, bool * is_goal_response_ready,
  bool * is_cancel_response_ready, bool * is_result_response_ready);

/* The middleware's new-response and new-message callbacks.
 * NEX_RET_ACTION_CLIENT_INVALID; otherwise the client library's answer
 * unchanged (NEX_RET_UNSUPPORTED with this middleware). */
nex_ret_t nex_action_client_set_goal_client_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data);
nex_ret_t nex_action_client_set_cancel_client_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data);
nex_ret_t nex_action_client_set_result_client_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data);
nex_ret_t nex_action_client_set_feedback_subscription_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data);
nex_ret_t nex_action_client_set_status_subscription_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__ACTION_CLIENT_H_ */
