#ifndef ZALIDL_RUNTIME__SRC__CHECKED_SIZE_HPP_
#define ZALIDL_RUNTIME__SRC__CHECKED_SIZE_HPP_

#include <cstddef>

namespace zalidl_runtime_detail
{

// Byte count of `count` elements of `element_size` bytes. False when the
// product does not fit in a size_t: a wrapped size would allocate a small block
// that the caller then fills far past its end.
inline bool checked_bytes(size_t count, size_t element_size, size_t * bytes)
{
  return !__builtin_mul_overflow(count, element_size, bytes);
}

}  // namespace zalidl_runtime_detail

#endif  // ZALIDL_RUNTIME__SRC__CHECKED_SIZE_HPP_
