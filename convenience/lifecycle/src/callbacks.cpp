// Registering and running the application's transition callbacks.

#include "lifecycle_internal.hpp"

namespace
{

nex_ret_t register_for(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id,
  nexa_lifecycle_callback_t callback)
{
  if (lifecycle_node == nullptr || callback == nullptr ||
    transition_id >= NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  lifecycle_node->callback_registered[transition_id] = true;
  lifecycle_node->callbacks[transition_id] = callback;
  return NEX_RET_OK;
}

// The ids of the default lifecycle's four primary transitions.
constexpr uint32_t kConfigure = 1u;
constexpr uint32_t kCleanup = 2u;
constexpr uint32_t kActivate = 3u;
constexpr uint32_t kDeactivate = 4u;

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
  return register_for(lifecycle_node, kConfigure, callback);
}

nex_ret_t nexa_lifecycle_register_on_cleanup(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, kCleanup, callback);
}

nex_ret_t nexa_lifecycle_register_on_activate(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, kActivate, callback);
}

nex_ret_t nexa_lifecycle_register_on_deactivate(
  nexa_lifecycle_node_t * lifecycle_node, nexa_lifecycle_callback_t callback)
{
  return register_for(lifecycle_node, kDeactivate, callback);
}

nex_ret_t nexa_lifecycle_execute_callback(
  nexa_lifecycle_node_t * lifecycle_node, uint32_t transition_id)
{
  if (lifecycle_node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const nexa_lifecycle_callback_t callback =
    nexa_lifecycle_detail::registered_callback(*lifecycle_node, transition_id);
  return callback != nullptr ? static_cast<nex_ret_t>(callback()) : NEX_RET_OK;
}

}  // extern "C"
