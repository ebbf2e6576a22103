/*
 * Connects an action client's five entities to a wait set and hands their events to callbacks.
 * Adding the client stores the slot number of each entity in the client's record; after a wait,
 * the readiness query uses those same numbers to look into the wait set's arrays. So the client
 * must have been added to the very wait set that is queried, with no add to another one in
 * between. The callback setters share two helpers, which test the client before they touch its
 * record.
 */
#include "nex_action/action_client.h"

#include <algorithm>

#include "action_client_impl.hpp"
#include "wait_set_slots.hpp"

namespace
{

using nex_action_detail::check_client;

// The member pointer selects which of the record's three clients gets the callback, so the public
// setters share one test and one call. It can be applied only after check_client has passed,
// because it dereferences the record.
nex_ret_t set_response_callback(
  const nex_action_client_t * action_client, nex_client_t nex_action_client_impl_t::*client,
  tela_event_callback_t callback, const void * user_data)
{
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  return nex_client_set_on_new_response_callback(
    &(action_client->impl->*client), callback, user_data);
}

nex_ret_t set_message_callback(
  const nex_action_client_t * action_client,
  nex_subscription_t nex_action_client_impl_t::*subscription, tela_event_callback_t callback,
  const void * user_data)
{
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  return nex_subscription_set_on_new_message_callback(
    &(action_client->impl->*subscription), callback, user_data);
}

}  // namespace

extern "C" {

// Tells a caller how much room this client needs in a wait set: two subscription slots, for
// feedback and status, and three client slots, for goal, cancel and result. The numbers must match
// the calls in nex_action_wait_set_add_action_client.
nex_ret_t nex_action_client_wait_set_get_num_entities(
  const nex_action_client_t * action_client, size_t * num_subscriptions,
  size_t * num_guard_conditions, size_t * num_timers, size_t * num_clients,
  size_t * num_services)
{
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // All five outputs are tested before the first one is written, so a null among them leaves the
  // others unchanged.
  if (num_subscriptions == nullptr || num_guard_conditions == nullptr || num_timers == nullptr ||
      num_clients == nullptr || num_services == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *num_subscriptions = 2u;
  *num_guard_conditions = 0u;
  *num_timers = 0u;
  *num_clients = 3u;
  *num_services = 0u;
  return NEX_RET_OK;
}

// Adds the goal, cancel and result clients, then the feedback and status subscriptions, and stops
// at the first failure. Entities added before that failure are not taken out again here. The two
// output indices are optional and report the goal client's and the feedback subscription's slots,
// on success only.
nex_ret_t nex_action_wait_set_add_action_client(
  nex_wait_set_t * wait_set, const nex_action_client_t * action_client, size_t * client_index,
  size_t * subscription_index)
{
  if (wait_set == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The client is const but its record is not: the adds below write the slot numbers into it.
  nex_action_client_impl_t * impl = action_client->impl;
  ret = nex_wait_set_add_client(wait_set, &impl->goal_client, &impl->wait_set_goal_client_index);
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_client(
      wait_set, &impl->cancel_client, &impl->wait_set_cancel_client_index);
  }
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_client(
      wait_set, &impl->result_client, &impl->wait_set_result_client_index);
  }
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_subscription(
      wait_set, &impl->feedback_subscription, &impl->wait_set_feedback_subscription_index);
  }
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_subscription(
      wait_set, &impl->status_subscription, &impl->wait_set_status_subscription_index);
  }
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (client_index != nullptr) {
    *client_index = impl->wait_set_goal_client_index;
  }
  if (subscription_index != nullptr) {
    *subscription_index = impl->wait_set_feedback_subscription_index;
  }
  return NEX_RET_OK;
}

nex_ret_t nex_action_client_wait_set_get_entities_ready(
  const nex_wait_set_t * wait_set, const nex_action_client_t * action_client,
  bool * is_feedback_ready, bool * is_status_ready, bool * is_goal_response_ready,
  bool * is_cancel_response_ready, bool * is_result_response_ready)
{
  if (wait_set == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  const nex_ret_t ret = check_client(action_client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (is_feedback_ready == nullptr || is_status_ready == nullptr ||
      is_goal_response_ready == nullptr || is_cancel_response_ready == nullptr ||
      is_result_response_ready == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_action_client_impl_t * impl = action_client->impl;
  // The stored slots may lie beyond this wait set, for example when it is smaller than the one the
  // client was added to. With client slots 4, 5 and 6 and size_of_clients 6, the largest, 6, is
  // not below 6, and the call fails before an array is read out of range.
  if (std::max(impl->wait_set_feedback_subscription_index,
    impl->wait_set_status_subscription_index) >= wait_set->size_of_subscriptions ||
    std::max({impl->wait_set_goal_client_index, impl->wait_set_cancel_client_index,
      impl->wait_set_result_client_index}) >= wait_set->size_of_clients)
  {
    return NEX_RET_ERROR;
  }
  using nex_action_detail::slot_holds;
  *is_feedback_ready = slot_holds(wait_set->subscriptions,
    impl->wait_set_feedback_subscription_index, &impl->feedback_subscription);
  *is_status_ready = slot_holds(wait_set->subscriptions,
    impl->wait_set_status_subscription_index, &impl->status_subscription);
  *is_goal_response_ready =
    slot_holds(wait_set->clients, impl->wait_set_goal_client_index, &impl->goal_client);
  *is_cancel_response_ready =
    slot_holds(wait_set->clients, impl->wait_set_cancel_client_index, &impl->cancel_client);
  *is_result_response_ready =
    slot_holds(wait_set->clients, impl->wait_set_result_client_index, &impl->result_client);
  return NEX_RET_OK;
}

nex_ret_t nex_action_client_set_goal_client_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data)
{
  return set_response_callback(
    action_client, &nex_action_client_impl_t::goal_client, callback, user_data);
}

nex_ret_t nex_action_client_set_cancel_client_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data)
{
  return set_response_callback(
    action_client, &nex_action_client_impl_t::cancel_client, callback, user_data);
}

nex_ret_t nex_action_client_set_result_client_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data)
{
  return set_response_callback(
    action_client, &nex_action_client_impl_t::result_client, callback, user_data);
}

nex_ret_t nex_action_client_set_feedback_subscription_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data)
{
  return set_message_callback(
    action_client, &nex_action_client_impl_t::feedback_subscription, callback, user_data);
}

nex_ret_t nex_action_client_set_status_subscription_callback(
  const nex_action_client_t * action_client, tela_event_callback_t callback,
  const void * user_data)
{
  return set_message_callback(
    action_client, &nex_action_client_impl_t::status_subscription, callback, user_data);
}

}  // extern "C"
