#ifndef TELA__SRC__OWNED_MEMORY_HPP_
#define TELA__SRC__OWNED_MEMORY_HPP_

// Allocation helpers of the records that own memory.

#include <cstddef>

#include "corva/allocator.h"

namespace tela_detail
{

// A block for `count` records of `element_size` bytes, from the allocator's
// allocate. A product that wraps would give a block far smaller than the
// records then written to it, so it is refused (null) before anything is asked.
inline void * allocate_array(const corva_allocator_t & allocator, size_t count, size_t element_size)
{
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, element_size, &bytes)) {
    return nullptr;
  }
  return allocator.allocate(bytes, allocator.state);
}

// True when count * element_size fits in a size_t.
inline bool fits(size_t count, size_t element_size)
{
  size_t bytes = 0;
  return !__builtin_mul_overflow(count, element_size, &bytes);
}

inline void free_text(const corva_allocator_t & allocator, const char * text)
{
  if (text != nullptr) {
    allocator.deallocate(const_cast<char *>(text), allocator.state);
  }
}

}  // namespace tela_detail

#endif  // TELA__SRC__OWNED_MEMORY_HPP_
