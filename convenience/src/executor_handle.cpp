// The executor's slots.

#include "nexa/executor_handle.h"

#include "executor_kinds.hpp"

extern "C" {

nex_ret_t nexa_executor_handle_counters_zero_init(nexa_executor_handle_counters_t * counters)
{
  if (counters == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *counters = nexa_executor_handle_counters_t{};
  return NEX_RET_OK;
}

// Writes the slot without reading it, so it may be used on raw storage.
nex_ret_t nexa_executor_handle_init(nexa_executor_handle_t * handle, size_t capacity)
{
  if (handle == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  handle->type = NEXA_HANDLE_NONE;
  handle->invocation = NEXA_INVOKE_ON_NEW_DATA;
  handle->entity = nullptr;
  handle->data = nullptr;
  handle->response = nullptr;
  handle->callback_context = nullptr;
  handle->callback.subscription = nullptr;
  // The capacity serves as an index that means "not placed": with a capacity of 4 the index starts
  // at 4, one past 0 to 3.
  handle->wait_set_index = capacity;
  handle->initialized = false;
  handle->data_available = false;
  handle->turn_pending = false;
  // Starting at zero makes the first failed take count as 1, which note_drop always reports. The
  // zero time below is thus replaced before it is ever compared.
  handle->dropped_count = 0u;
  handle->drop_said = corva_steady_time_t{0};
  return NEX_RET_OK;
}

// Only the index and the initialised flag are reset; the type, entity, callback and drop count
// stay in the slot.
nex_ret_t nexa_executor_handle_clear(nexa_executor_handle_t * handle, size_t capacity)
{
  if (handle == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  handle->wait_set_index = capacity;
  handle->initialized = false;
  return NEX_RET_OK;
}

nex_ret_t nexa_executor_handle_print(nexa_executor_handle_t * handle)
{
  return handle == nullptr ? NEX_RET_INVALID_ARGUMENT : NEX_RET_OK;
}

void * nexa_executor_handle_get_ptr(const nexa_executor_handle_t * handle)
{
  if (handle == nullptr) {
    return nullptr;
  }
  const nexa_detail::Family * family = nexa_detail::family_of(handle->type);
  // An action slot gives null even though its entity is set, because its family is not marked as a
  // single entity.
  return family != nullptr && family->single_entity ? handle->entity : nullptr;
}

bool _nexa_check_handle_data_available(const nexa_executor_handle_t * handle)
{
  if (handle == nullptr) {
    return false;
  }
  const nexa_detail::Family * family = nexa_detail::family_of(handle->type);
  // Plain kinds answer with the slot's flag, while actions ask their own record. A type without a
  // family falls back to the flag.
  return family != nullptr ? family->has_data(*handle) : handle->data_available;
}

}  // extern "C"
