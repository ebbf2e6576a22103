// Sequences of the basic types: a uint32_t count, then the elements.

#include <cstddef>
#include <cstdint>

#include "marl/buffer.h"
#include "marl/sequence.h"

#include "bulk.hpp"
#include "codec.hpp"

extern "C" {

// Without an order argument the functions take the buffer's own; the endian forms use the argument
// for this call, for the count as well as the elements, and leave the buffer's order alone. On
// reading, `*size` receives the count even when it exceeds `array_capacity` and the call fails.
#define MARL_DEFINE_SEQUENCE(T) \
  bool marl_serialize_sequence_##T(marl_buffer_t * mb, const T * array, uint32_t size) \
  { \
    return marl_detail::write_sequence<T>( \
      mb, marl_detail::is_native(mb->endianness), array, size); \
  } \
  bool marl_serialize_endian_sequence_##T( \
    marl_buffer_t * mb, marl_endianness_t endianness, const T * array, uint32_t size) \
  { \
    return marl_detail::write_sequence<T>(mb, marl_detail::is_native(endianness), array, size); \
  } \
  bool marl_deserialize_sequence_##T( \
    marl_buffer_t * mb, T * array, size_t array_capacity, uint32_t * size) \
  { \
    return marl_detail::read_sequence<T>( \
      mb, marl_detail::is_native(mb->endianness), array, array_capacity, size); \
  } \
  bool marl_deserialize_endian_sequence_##T( \
    marl_buffer_t * mb, marl_endianness_t endianness, T * array, size_t array_capacity, \
    uint32_t * size) \
  { \
    return marl_detail::read_sequence<T>( \
      mb, marl_detail::is_native(endianness), array, array_capacity, size); \
  }

// `##` pastes T into the names, so a listed type must be one identifier.
MARL_FOR_EACH_BASIC_TYPE(MARL_DEFINE_SEQUENCE)

#undef MARL_DEFINE_SEQUENCE

}  // extern "C"
