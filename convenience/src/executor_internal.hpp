// What the executor's set-up, spinning and actions share.
#ifndef NEXA__SRC__EXECUTOR_INTERNAL_HPP_
#define NEXA__SRC__EXECUTOR_INTERNAL_HPP_

#include "nexa/executor.h"

namespace nexa_detail
{

constexpr uint64_t kDefaultTimeoutNs = 1000000000u;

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

}  // namespace nexa_detail

#endif  // NEXA__SRC__EXECUTOR_INTERNAL_HPP_
