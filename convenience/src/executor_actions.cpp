// The action kinds of slots: each hook hands the slot's record to the
// convenience action server or client.

#include "executor_actions.hpp"

#include "action_internal.hpp"

namespace nexa_detail
{

namespace
{

// The entity is an untyped pointer, so the cast is valid only when the slot's type says what it
// points to. Null tells the hooks below that the slot is not an action server, and a slot with a
// null entity looks the same to them.
nexa_action_server_t * server_of(const nexa_executor_handle_t & handle)
{
  return handle.type == NEXA_HANDLE_ACTION_SERVER ?
         static_cast<nexa_action_server_t *>(handle.entity) : nullptr;
}

nexa_action_client_t * client_of(const nexa_executor_handle_t & handle)
{
  return handle.type == NEXA_HANDLE_ACTION_CLIENT ?
         static_cast<nexa_action_client_t *>(handle.entity) : nullptr;
}

}  // namespace

bool action_has_data(const nexa_executor_handle_t & handle)
{
  if (const nexa_action_server_t * server = server_of(handle)) {
    return server_has_data(*server);
  }
  if (const nexa_action_client_t * client = client_of(handle)) {
    return client_has_data(*client);
  }
  // A slot of another kind, such as a timer, yields null from both lookups and so never reports
  // data here.
  return false;
}

nex_ret_t action_add_to_wait_set(nexa_executor_t & executor, nexa_executor_handle_t & handle)
{
  if (nexa_action_server_t * server = server_of(handle)) {
    // The slot's own index is passed by address, so that the callee can record in it where the
    // action sits in the wait set.
    return server_add_to_wait_set(executor.wait_set, *server, &handle.wait_set_index);
  }
  if (nexa_action_client_t * client = client_of(handle)) {
    return client_add_to_wait_set(executor.wait_set, *client, &handle.wait_set_index);
  }
  return NEX_RET_OK;
}

nex_ret_t action_check_ready(
  nexa_executor_t & executor, nexa_executor_handle_t & handle, bool usable)
{
  if (nexa_action_server_t * server = server_of(handle)) {
    // `usable` is handed on rather than tested here, so the action record is still updated after a
    // wait without usable entries.
    return server_check_ready(executor.wait_set, *server, usable);
  }
  if (nexa_action_client_t * client = client_of(handle)) {
    return client_check_ready(executor.wait_set, *client, usable);
  }
  return NEX_RET_OK;
}

// The executor is not needed: which entities are ready was stored in the action record by
// action_check_ready, which therefore has to run first.
nex_ret_t action_take(nexa_executor_t &, nexa_executor_handle_t & handle)
{
  if (nexa_action_server_t * server = server_of(handle)) {
    return server_take(*server);
  }
  if (nexa_action_client_t * client = client_of(handle)) {
    return client_take(*client);
  }
  return NEX_RET_OK;
}

nex_ret_t action_execute(nexa_executor_t &, nexa_executor_handle_t & handle)
{
  if (nexa_action_server_t * server = server_of(handle)) {
    // The context is read from the slot before the call and the server is reached through its own
    // pointer, so nothing here reads the slot after callbacks have run.
    return server_execute(*server, handle.callback_context);
  }
  if (nexa_action_client_t * client = client_of(handle)) {
    return client_execute(*client, handle.callback_context);
  }
  return NEX_RET_OK;
}

}  // namespace nexa_detail
