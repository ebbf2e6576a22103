#ifndef NEX_ACTION__SRC__WAIT_SET_SLOTS_HPP_
#define NEX_ACTION__SRC__WAIT_SET_SLOTS_HPP_

#include <cstddef>

namespace nex_action_detail
{

// After a wait a slot still holds its entity when the entity is ready; every
// other slot is null. The caller has checked the slot against the array.
template<typename Entity>
bool slot_holds(const Entity * const * slots, size_t slot, const Entity * entity)
{
  return slots[slot] == entity;
}

}  // namespace nex_action_detail

#endif  // NEX_ACTION__SRC__WAIT_SET_SLOTS_HPP_
