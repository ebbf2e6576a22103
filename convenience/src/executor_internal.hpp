// What the executor's set-up, spinning and actions share.
#ifndef NEXA__SRC__EXECUTOR_INTERNAL_HPP_
#define NEXA__SRC__EXECUTOR_INTERNAL_HPP_

#include "corva/error_handling.h"
#include "nexa/executor.h"

namespace nexa_detail
{

constexpr uint64_t kDefaultTimeoutNs = 1000000000u;

// Passes on a failed client-library code with the error state cleared, so
// that the application finds no pending message after a convenience call.
inline nex_ret_t cleared(nex_ret_t ret)
{
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  return ret;
}

inline bool is_valid(const nexa_executor_t & executor)
{
  return executor.handles != nullptr && executor.handle_capacity != 0u &&
         executor.allocator != nullptr;
}

// What a new slot holds.
struct NewSlot
{
  nexa_executor_handle_type_t type;
  nexa_executor_handle_invocation_t invocation;
  void * entity;
  void * data;
  void * response;
  void * callback_context;
  nexa_executor_callback_t callback;
};

// Fills the first free slot and raises its kind's count, then drops a built
// wait set so that the next pass builds one that fits.
// NEX_RET_INVALID_ARGUMENT for a null executor; NEX_RET_ERROR for an executor
// that is not valid or is full (nothing changes); otherwise the code of
// destroying the wait set.
nex_ret_t add_slot(nexa_executor_t * executor, const NewSlot & slot);

// Counts a sample, request or response of a subscription, service or client
// slot that could not be taken, and says so through the console logging
// unless it did so for this slot less than a second ago.
void note_drop(nexa_executor_handle_t & slot);

}  // namespace nexa_detail

#endif  // NEXA__SRC__EXECUTOR_INTERNAL_HPP_
