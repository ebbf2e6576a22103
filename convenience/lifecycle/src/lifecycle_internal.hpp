// What the lifecycle node's sources share: the look-up of a transition's
// callback.

#ifndef NEXA_LIFECYCLE__SRC__LIFECYCLE_INTERNAL_HPP_
#define NEXA_LIFECYCLE__SRC__LIFECYCLE_INTERNAL_HPP_

#include <cstdint>

#include "nexa_lifecycle/lifecycle_node.h"

namespace nexa_lifecycle_detail
{

// The callback registered for the id, or null. Ids past the tables never
// have one, so no id can read beyond them.
inline nexa_lifecycle_callback_t registered_callback(
  const nexa_lifecycle_node_t & lifecycle_node, uint32_t transition_id)
{
  if (transition_id >= NEXA_LIFECYCLE_CALLBACK_TABLE_SIZE ||
    !lifecycle_node.callback_registered[transition_id])
  {
    return nullptr;
  }
  return lifecycle_node.callbacks[transition_id];
}

}  // namespace nexa_lifecycle_detail

#endif  // NEXA_LIFECYCLE__SRC__LIFECYCLE_INTERNAL_HPP_
