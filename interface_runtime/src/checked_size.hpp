#ifndef ZALIDL_RUNTIME__SRC__CHECKED_SIZE_HPP_
#define ZALIDL_RUNTIME__SRC__CHECKED_SIZE_HPP_

#include <cstddef>
#include <cstdint>

namespace zalidl_runtime_detail
{

// Byte count of `count` elements of `element_size` bytes. False when the
// product does not fit in a size_t: a wrapped size would allocate a small block
// that the caller then fills far past its end.
inline bool checked_bytes(size_t count, size_t element_size, size_t * bytes)
{
  return !__builtin_mul_overflow(count, element_size, bytes);
}

// Byte count of a text of `units` units of `unit_size` bytes and its
// terminating unit. False when units + 1 or the product does not fit in a
// size_t: with a 32-bit size_t a caller's SIZE_MAX makes units + 1 wrap to 0,
// and the terminator would then go before a block of no bytes.
inline bool terminated_bytes(size_t units, size_t unit_size, size_t * bytes)
{
  return units != SIZE_MAX && checked_bytes(units + 1, unit_size, bytes);
}

}  // namespace zalidl_runtime_detail

#endif  // ZALIDL_RUNTIME__SRC__CHECKED_SIZE_HPP_
