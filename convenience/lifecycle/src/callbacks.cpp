// Registering and running the application's transition callbacks.

#include "lifecycle_internal.hpp"
#include "nex_lifecycle/default_state_machine.h"

namespace
{

// Application callbacks are kept in two parallel tables inside the node record, a flag and a
// pointer per transition id, and every registration function here ends in this one checked write.
// Running a callback goes through the shared look-up, which change_state.cpp also uses.
nex_ret_t register_for(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id,
  nexa_lifecycle_callback_t callback)
{
  // Checked before either table is touched: id 99 is the last one accepted, 100 is refused.
  if (lifecycle_node == nullptr || callback == nullptr ||
    transition_id >= NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The look-up tests this flag alone and then hands out the pointer, so both must be set
  // together.
  lifecycle_node->callback_registered[transition_id] = true;
  lifecycle_node->callbacks[transition_id] = callback;
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nexa_lifecycle_register_callback(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id,
  nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, transition_id, callback);
}

nex_ret_t nexa_lifecycle_register_on_configure(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, NEX_LIFECYCLE_TRANSITION_CONFIGURE, callback);
}

nex_ret_t nexa_lifecycle_register_on_cleanup(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, NEX_LIFECYCLE_TRANSITION_CLEANUP, callback);
}

nex_ret_t nexa_lifecycle_register_on_activate(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, NEX_LIFECYCLE_TRANSITION_ACTIVATE, callback);
}

nex_ret_t nexa_lifecycle_register_on_deactivate(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, NEX_LIFECYCLE_TRANSITION_DEACTIVATE, callback);
}

// Triggers no transition and leaves the node's state alone; nexa_lifecycle_change_state does its
// own look-up instead of calling this.
nex_ret_t nexa_lifecycle_execute_callback(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id)
{
  if (lifecycle_node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nexa_lifecycle_callback_t callback =
    nexa_lifecycle_detail::registered_callback(*lifecycle_node, transition_id);
  // The callback's int becomes the return code as it is: 7 comes back as 7, not as a general
  // error.
  return callback != nullptr ? static_cast<nex_ret_t>(callback()) : NEX_RET_OK;
}

}  // extern "C"
