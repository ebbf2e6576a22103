#ifndef ZAL_TESTING__COUNTING_ALLOCATOR_HPP_
#define ZAL_TESTING__COUNTING_ALLOCATOR_HPP_

// An allocator for tests: counts calls and live blocks over the heap, and fails
// the allocation whose number (counted from 0) equals `fail_at`, or every
// allocation from that number on when `fail_from_then_on` is set. With
// `fill_byte` set (0 to 255), allocate hands out blocks full of that byte, as
// reused heap memory may be, so a test sees what code leaves unset.

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "corva/allocator.h"

namespace zal_testing
{

struct CountingAllocator
{
  long fail_at = -1;
  bool fail_from_then_on = false;
  long allocations = 0;    // calls of allocate, zero_allocate and reallocate
  long deallocations = 0;  // calls of deallocate with a non-null pointer
  long live = 0;           // blocks handed out and not yet freed
  long failures = 0;
  int fill_byte = -1;      // below 0: blocks as the heap gives them

  corva_allocator_t allocator()
  {
    corva_allocator_t a;
    a.allocate = &CountingAllocator::do_allocate;
    a.deallocate = &CountingAllocator::do_deallocate;
    a.reallocate = &CountingAllocator::do_reallocate;
    a.zero_allocate = &CountingAllocator::do_zero_allocate;
    a.state = this;
    return a;
  }

  // Fail the n-th allocation from now (0: the next one).
  void fail_after(long n, bool from_then_on = false)
  {
    fail_at = allocations + n;
    fail_from_then_on = from_then_on;
  }

private:
  bool should_fail()
  {
    long n = allocations++;
    bool fail = fail_at >= 0 && (fail_from_then_on ? n >= fail_at : n == fail_at);
    if (fail) {
      ++failures;
    }
    return fail;
  }
  static CountingAllocator * self(void * state) { return static_cast<CountingAllocator *>(state); }
  static void * do_allocate(size_t size, void * state)
  {
    CountingAllocator * s = self(state);
    if (s->should_fail()) {
      return nullptr;
    }
    void * p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
      ++s->live;
      if (s->fill_byte >= 0) {
        std::memset(p, s->fill_byte, size);
      }
    }
    return p;
  }
  static void * do_zero_allocate(size_t count, size_t element_size, void * state)
  {
    CountingAllocator * s = self(state);
    if (s->should_fail()) {
      return nullptr;
    }
    void * p = std::calloc(count == 0 ? 1 : count, element_size == 0 ? 1 : element_size);
    if (p != nullptr) {
      ++s->live;
    }
    return p;
  }
  static void * do_reallocate(void * pointer, size_t size, void * state)
  {
    CountingAllocator * s = self(state);
    if (s->should_fail()) {
      return nullptr;
    }
    void * p = std::realloc(pointer, size == 0 ? 1 : size);
    if (p != nullptr && pointer == nullptr) {
      ++s->live;
    }
    return p;
  }
  static void do_deallocate(void * pointer, void * state)
  {
    CountingAllocator * s = self(state);
    if (pointer != nullptr) {
      ++s->deallocations;
      --s->live;
    }
    std::free(pointer);
  }
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__COUNTING_ALLOCATOR_HPP_
