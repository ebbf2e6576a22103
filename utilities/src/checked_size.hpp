#ifndef CORVA__SRC__CHECKED_SIZE_HPP_
#define CORVA__SRC__CHECKED_SIZE_HPP_

// Size arithmetic of the containers. A count times an element size that wraps
// around would allocate a block far smaller than the code then writes to, so
// every such product goes through here and a wrap is reported as a failure.

#include <cstddef>

namespace corva_detail
{

// False when count * element_size does not fit in a size_t.
inline bool checked_multiply(size_t count, size_t element_size, size_t * product)
{
  return !__builtin_mul_overflow(count, element_size, product);
}

}  // namespace corva_detail

#endif  // CORVA__SRC__CHECKED_SIZE_HPP_
