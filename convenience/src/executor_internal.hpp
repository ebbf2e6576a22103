// What the executor's set-up and spinning share.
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

}  // namespace nexa_detail

#endif  // NEXA__SRC__EXECUTOR_INTERNAL_HPP_
