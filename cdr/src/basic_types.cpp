// Single values of the basic types: the exported names over the templates of
// codec.hpp, and the slow paths they share (block end, block switch, a value
// that straddles two blocks).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "marl/basic_types.h"
#include "marl/buffer.h"

#include "codec.hpp"

namespace marl_detail
{

bool write_one_byte_slow(marl_buffer_t * mb, uint8_t byte)
{
  if (!marl_check_final_buffer_behavior(mb, 1U)) {
    return false;
  }
  *mb->iterator = byte;
  step(mb, 1U);
  mb->last_data_size = 1;
  return true;
}

bool read_one_byte_slow(marl_buffer_t * mb, uint8_t * byte)
{
  if (!marl_check_final_buffer_behavior(mb, 1U)) {
    return false;
  }
  *byte = *mb->iterator;
  step(mb, 1U);
  mb->last_data_size = 1;
  return true;
}

namespace
{

enum class Direction { kWrite, kRead };

// Moves the n wire-order bytes of one value between `wire` and the stream,
// padding first. When only k < n bytes are left in the block, the first k
// bytes go to the old block's end and the rest to the new block's start; the
// callback sees `iterator` at `final` and `offset` at the old block's end so
// that the next block continues the stream position.
template <Direction D>
bool move_wide_slow(marl_buffer_t * mb, uint8_t * wire, size_t n)
{
  if (mb->error) {
    return false;
  }
  const size_t pad = marl_buffer_alignment(mb, n);
  const uint8_t remembered_last = mb->last_data_size;
  if (D == Direction::kWrite) {
    write_padding(mb, pad);
  } else {
    marl_advance_buffer(mb, pad);
  }
  if (mb->error) {
    return false;
  }
  const auto copy = [](uint8_t * stream, uint8_t * bytes, size_t count) {
    if (D == Direction::kWrite) {
      std::memcpy(stream, bytes, count);
    } else {
      std::memcpy(bytes, stream, count);
    }
  };
  const size_t k = remaining(mb);
  if (k == 0U || k >= n) {
    // Whole value in one block; at the block's end the callback must supply
    // a block with room for all of it.
    if (k == 0U && !marl_check_final_buffer_behavior(mb, n)) {
      return false;
    }
    copy(mb->iterator, wire, n);
    step(mb, n);
    mb->last_data_size = static_cast<uint8_t>(n);
    return true;
  }
  const marl_buffer_t after_padding = *mb;
  mb->iterator = mb->final;
  mb->offset += k;
  if (!marl_check_final_buffer_behavior(mb, n - k)) {
    // Nothing of the value is kept: the record stands right after the
    // padding again, in its old block even when the callback re-pointed it
    // at a block too small for the rest.
    *mb = after_padding;
    mb->last_data_size = remembered_last;
    mb->error = true;
    return false;
  }
  copy(after_padding.iterator, wire, k);
  copy(mb->iterator, wire + k, n - k);
  step(mb, n - k);
  mb->last_data_size = static_cast<uint8_t>(n);
  return true;
}

}  // namespace

bool write_wide_slow(marl_buffer_t * mb, const uint8_t * wire, size_t n)
{
  uint8_t bytes[8];
  std::memcpy(bytes, wire, n);
  return move_wide_slow<Direction::kWrite>(mb, bytes, n);
}

bool read_wide_slow(marl_buffer_t * mb, uint8_t * wire, size_t n)
{
  // Gathered aside so that a failed read leaves the caller's value unchanged.
  uint8_t bytes[8];
  if (!move_wide_slow<Direction::kRead>(mb, bytes, n)) {
    return false;
  }
  std::memcpy(wire, bytes, n);
  return true;
}

}  // namespace marl_detail

extern "C" {

#define MARL_DEFINE_BASIC_TYPE(T) \
  bool marl_serialize_##T(marl_buffer_t * mb, T value) \
  { \
    return marl_detail::write_value<T>(mb, marl_detail::is_native(mb->endianness), value); \
  } \
  bool marl_serialize_endian_##T(marl_buffer_t * mb, marl_endianness_t endianness, T value) \
  { \
    return marl_detail::write_value<T>(mb, marl_detail::is_native(endianness), value); \
  } \
  bool marl_deserialize_##T(marl_buffer_t * mb, T * value) \
  { \
    return marl_detail::read_value<T>(mb, marl_detail::is_native(mb->endianness), value); \
  } \
  bool marl_deserialize_endian_##T(marl_buffer_t * mb, marl_endianness_t endianness, T * value) \
  { \
    return marl_detail::read_value<T>(mb, marl_detail::is_native(endianness), value); \
  }

MARL_FOR_EACH_BASIC_TYPE(MARL_DEFINE_BASIC_TYPE)

#undef MARL_DEFINE_BASIC_TYPE

}  // extern "C"
