/*
 * Connects an action server to a wait set and to event callbacks. A caller sizes the set from the
 * reported entity counts, adds the server, waits, and then asks which entities came out ready.
 * Adding writes the slot of each entity into the server's record and the readiness query reads
 * those slots back, so it has to be given the set the server was last added to. The callback
 * setters are a separate path that touches no wait set.
 */
#include "nex_action/action_server.h"

#include "action_server_impl.hpp"
#include "wait_set_slots.hpp"

namespace
{

// The pointer to member picks one of the three services, so the setters share a single check. It
// is applied to impl only after that check has passed, because a server without a record has
// nothing to point into.
nex_ret_t set_request_callback(
  const nex_action_server_t * action_server, nex_service_t nex_action_server_impl_t::*service,
  tela_event_callback_t callback, const void * user_data)
{
  const nex_ret_t ret = nex_action_detail::check_server_except_context(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  return nex_service_set_on_new_request_callback(
    &(action_server->impl->*service), callback, user_data);
}

}  // namespace

extern "C" {

nex_ret_t nex_action_server_wait_set_get_num_entities(
  const nex_action_server_t * action_server, size_t * num_subscriptions,
  size_t * num_guard_conditions, size_t * num_timers, size_t * num_clients,
  size_t * num_services)
{
  // The publishers' context is left out of this test, so its state does not decide whether the
  // server can be counted, added or queried.
  const nex_ret_t ret = nex_action_detail::check_server_except_context(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // All five outputs are tested before the first is written, so a refused call leaves the caller's
  // counts as they were. The figures, one timer and three services, must match what
  // nex_action_wait_set_add_action_server adds; a new entity there needs a higher count here, or a
  // set sized from these numbers has no room for it.
  if (num_subscriptions == nullptr || num_guard_conditions == nullptr || num_timers == nullptr ||
      num_clients == nullptr || num_services == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *num_subscriptions = 0u;
  *num_guard_conditions = 0u;
  *num_timers = 1u;
  *num_clients = 0u;
  *num_services = 3u;
  return NEX_RET_OK;
}

nex_ret_t nex_action_wait_set_add_action_server(
  nex_wait_set_t * wait_set, const nex_action_server_t * action_server, size_t * service_index)
{
  if (wait_set == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  nex_ret_t ret = nex_action_detail::check_server_except_context(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // The server is const but the record behind it is not, which is what allows the slot indexes to
  // be stored during the adds.
  nex_action_server_impl_t * impl = action_server->impl;
  // The adds form a chain: each runs only if the one before succeeded, and the first failing code
  // is returned. Entities added before the failure are not taken out again here.
  ret = nex_wait_set_add_service(wait_set, &impl->goal_service, &impl->wait_set_goal_service_index);
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_service(
      wait_set, &impl->cancel_service, &impl->wait_set_cancel_service_index);
  }
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_service(
      wait_set, &impl->result_service, &impl->wait_set_result_service_index);
  }
  if (ret == NEX_RET_OK) {
    ret = nex_wait_set_add_timer(wait_set, &impl->expire_timer, &impl->wait_set_expire_timer_index);
  }
  // The caller's index is optional and receives the goal service's slot only, after all four adds
  // have succeeded. The other slots stay in the record.
  if (ret == NEX_RET_OK && service_index != nullptr) {
    *service_index = impl->wait_set_goal_service_index;
  }
  return ret;
}

nex_ret_t nex_action_server_wait_set_get_entities_ready(
  const nex_wait_set_t * wait_set, const nex_action_server_t * action_server,
  bool * is_goal_request_ready, bool * is_cancel_request_ready, bool * is_result_request_ready,
  bool * is_goal_expired)
{
  if (wait_set == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  const nex_ret_t ret = nex_action_detail::check_server_except_context(action_server);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  if (is_goal_request_ready == nullptr || is_cancel_request_ready == nullptr ||
      is_result_request_ready == nullptr || is_goal_expired == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nex_action_server_impl_t * impl = action_server->impl;
  const size_t services = wait_set->size_of_services;
  // The stored slots are used as array indexes below, so they are first held against this set's
  // sizes. With three services, slots 0 to 2 pass and slot 3 ends in NEX_RET_ERROR, before any of
  // the four flags is written.
  if (impl->wait_set_goal_service_index >= services ||
      impl->wait_set_cancel_service_index >= services ||
      impl->wait_set_result_service_index >= services ||
      impl->wait_set_expire_timer_index >= wait_set->size_of_timers)
  {
    return NEX_RET_ERROR;
  }
  using nex_action_detail::slot_holds;
  *is_goal_request_ready =
    slot_holds(wait_set->services, impl->wait_set_goal_service_index, &impl->goal_service);
  *is_cancel_request_ready =
    slot_holds(wait_set->services, impl->wait_set_cancel_service_index, &impl->cancel_service);
  *is_result_request_ready =
    slot_holds(wait_set->services, impl->wait_set_result_service_index, &impl->result_service);
  *is_goal_expired =
    slot_holds(wait_set->timers, impl->wait_set_expire_timer_index, &impl->expire_timer);
  return NEX_RET_OK;
}

nex_ret_t nex_action_server_set_goal_service_callback(
  const nex_action_server_t * action_server, tela_event_callback_t callback,
  const void * user_data)
{
  return set_request_callback(
    action_server, &nex_action_server_impl_t::goal_service, callback, user_data);
}

nex_ret_t nex_action_server_set_cancel_service_callback(
  const nex_action_server_t * action_server, tela_event_callback_t callback,
  const void * user_data)
{
  return set_request_callback(
    action_server, &nex_action_server_impl_t::cancel_service, callback, user_data);
}

nex_ret_t nex_action_server_set_result_service_callback(
  const nex_action_server_t * action_server, tela_event_callback_t callback,
  const void * user_data)
{
  return set_request_callback(
    action_server, &nex_action_server_impl_t::result_service, callback, user_data);
}

}  // extern "C"
