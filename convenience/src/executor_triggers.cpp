// The trigger conditions a pass asks before it takes anything.

#include "nexa/executor.h"

extern "C" {

bool nexa_executor_trigger_any(nexa_executor_handle_t * handles, uint32_t count, void *)
{
  if (handles == nullptr) {
    return false;
  }
  // A pass hands over the capacity as count, not the slots in use. With 8 slots and 3 used, the
  // scan ends at index 3.
  for (uint32_t i = 0u; i < count && handles[i].initialized; ++i) {
    if (_nexa_check_handle_data_available(&handles[i])) {
      return true;
    }
  }
  return false;
}

bool nexa_executor_trigger_all(nexa_executor_handle_t * handles, uint32_t count, void *)
{
  if (handles == nullptr) {
    return false;
  }
  for (uint32_t i = 0u; i < count && handles[i].initialized; ++i) {
    if (!_nexa_check_handle_data_available(&handles[i])) {
      return false;
    }
  }
  // Also reached when no slot is in use, so an empty executor counts as having all its data.
  return true;
}

bool nexa_executor_trigger_one(nexa_executor_handle_t * handles, uint32_t count, void * object)
{
  if (handles == nullptr) {
    return false;
  }
  // Slots without data are skipped before their entity is looked at, so an action slot ends the
  // scan only when it has data.
  for (uint32_t i = 0u; i < count && handles[i].initialized; ++i) {
    if (!_nexa_check_handle_data_available(&handles[i])) {
      continue;
    }
    // An action slot has no single entity to compare: the scan ends there.
    const void * entity = nexa_executor_handle_get_ptr(&handles[i]);
    if (entity == nullptr) {
      return false;
    }
    if (entity == object) {
      return true;
    }
  }
  return false;
}

bool nexa_executor_trigger_always(nexa_executor_handle_t *, uint32_t, void *)
{
  return true;
}

}  // extern "C"
