/*
 * Swaps the default allocator on construction and puts the earlier one back on destruction. In
 * between, a default allocation passes through a static forwarder to current_, then to inner_,
 * whose state is the public member counting, so a test sets failures and reads counts there. Only
 * one scope may live at a time, because the end of any scope clears the shared slot.
 */
#ifndef ZAL_TESTING__DEFAULT_ALLOCATOR_SCOPE_HPP_
#define ZAL_TESTING__DEFAULT_ALLOCATOR_SCOPE_HPP_

// Makes a CountingAllocator the process-wide default allocator for one scope.
// The default allocator keeps no state pointer, so its functions reach the
// counting allocator through one static slot.

#include "corva/allocator.h"
#include "zal_testing/counting_allocator.hpp"

namespace zal_testing
{

class DefaultAllocatorScope
{
public:
  DefaultAllocatorScope() : saved_(corva_get_default_allocator())
  {
    inner_ = counting.allocator();
    // Set before the forwarders are installed, because they dereference current_ without a check.
    current_ = this;
    corva_allocator_t forward{
      &DefaultAllocatorScope::allocate, &DefaultAllocatorScope::deallocate,
      &DefaultAllocatorScope::reallocate, &DefaultAllocatorScope::zero_allocate, nullptr};
    corva_set_default_allocator(&forward);
  }
  ~DefaultAllocatorScope()
  {
    // Restored before the slot is cleared, so no forwarder is the default while current_ is null.
    corva_set_default_allocator(&saved_);
    current_ = nullptr;
  }
  DefaultAllocatorScope(const DefaultAllocatorScope &) = delete;
  DefaultAllocatorScope & operator=(const DefaultAllocatorScope &) = delete;

  CountingAllocator counting;

private:
  static void * allocate(size_t size, void *)
  {
    return current_->inner_.allocate(size, current_->inner_.state);
  }
  static void deallocate(void * pointer, void *)
  {
    current_->inner_.deallocate(pointer, current_->inner_.state);
  }
  static void * reallocate(void * pointer, size_t size, void *)
  {
    return current_->inner_.reallocate(pointer, size, current_->inner_.state);
  }
  static void * zero_allocate(size_t count, size_t size, void *)
  {
    return current_->inner_.zero_allocate(count, size, current_->inner_.state);
  }

  corva_allocator_t saved_;
  corva_allocator_t inner_{};
  static inline DefaultAllocatorScope * current_ = nullptr;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__DEFAULT_ALLOCATOR_SCOPE_HPP_
