// Fixed-length arrays of the basic types, and the bulk copies that arrays and
// sequences share.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "marl/array.h"
#include "marl/buffer.h"

#include "bulk.hpp"
#include "codec.hpp"

namespace marl_detail
{

namespace
{

enum class Direction { kWrite, kRead };

// The bytes run on as one stream across blocks, so an element may be split
// between one block's end and the next block's start.
template <Direction D>
size_t move_bytes(marl_buffer_t * mb, uint8_t * memory, size_t bytes, size_t element_size)
{
  size_t moved = 0;
  if (marl_check_buffer_available_for(mb, bytes)) {
    if (bytes != 0U) {
      if (D == Direction::kWrite) {
        std::memcpy(mb->iterator, memory, bytes);
      } else {
        std::memcpy(memory, mb->iterator, bytes);
      }
      step(mb, bytes);
    }
    moved = bytes;
  } else {
    while (moved < bytes) {
      const size_t k = marl_check_final_buffer_behavior_array(mb, bytes - moved, element_size);
      if (k == 0U) {
        break;
      }
      if (D == Direction::kWrite) {
        std::memcpy(mb->iterator, memory + moved, k);
      } else {
        std::memcpy(memory + moved, mb->iterator, k);
      }
      step(mb, k);
      moved += k;
    }
  }
  mb->last_data_size = static_cast<uint8_t>(element_size);
  return moved;
}

}  // namespace

size_t array_to_buffer(marl_buffer_t * mb, const uint8_t * memory, size_t bytes, size_t element_size)
{
  // Only read through on this path; the cast lets one template serve both ways.
  return move_bytes<Direction::kWrite>(mb, const_cast<uint8_t *>(memory), bytes, element_size);
}

size_t buffer_to_array(marl_buffer_t * mb, uint8_t * memory, size_t bytes, size_t element_size)
{
  return move_bytes<Direction::kRead>(mb, memory, bytes, element_size);
}

void normalize_bools(uint8_t * memory, size_t count)
{
  for (size_t i = 0; i < count; ++i) {
    memory[i] = memory[i] != 0U ? 1U : 0U;
  }
}

}  // namespace marl_detail

extern "C" {

#define MARL_DEFINE_ARRAY(T) \
  bool marl_serialize_array_##T(marl_buffer_t * mb, const T * array, size_t size) \
  { \
    return marl_detail::write_array<T>(mb, marl_detail::is_native(mb->endianness), array, size); \
  } \
  bool marl_serialize_endian_array_##T( \
    marl_buffer_t * mb, marl_endianness_t endianness, const T * array, size_t size) \
  { \
    return marl_detail::write_array<T>(mb, marl_detail::is_native(endianness), array, size); \
  } \
  bool marl_deserialize_array_##T(marl_buffer_t * mb, T * array, size_t size) \
  { \
    return marl_detail::read_array<T>(mb, marl_detail::is_native(mb->endianness), array, size); \
  } \
  bool marl_deserialize_endian_array_##T( \
    marl_buffer_t * mb, marl_endianness_t endianness, T * array, size_t size) \
  { \
    return marl_detail::read_array<T>(mb, marl_detail::is_native(endianness), array, size); \
  }

MARL_FOR_EACH_BASIC_TYPE(MARL_DEFINE_ARRAY)

#undef MARL_DEFINE_ARRAY

}  // extern "C"
