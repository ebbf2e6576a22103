// The CDR buffer record: initialisation, alignment, skips and the block
// switch through the full-buffer callback.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "marl/buffer.h"

#include "codec.hpp"

static_assert(std::is_standard_layout<marl_buffer_t>::value, "marl_buffer_t is a plain C record");
static_assert(offsetof(marl_buffer_t, init) == 0, "field order is part of the interface");
static_assert(offsetof(marl_buffer_t, final) > offsetof(marl_buffer_t, init), "field order");
static_assert(offsetof(marl_buffer_t, iterator) > offsetof(marl_buffer_t, final), "field order");
static_assert(offsetof(marl_buffer_t, origin) > offsetof(marl_buffer_t, iterator), "field order");
static_assert(offsetof(marl_buffer_t, offset) > offsetof(marl_buffer_t, origin), "field order");
static_assert(offsetof(marl_buffer_t, endianness) > offsetof(marl_buffer_t, offset), "field order");
static_assert(offsetof(marl_buffer_t, last_data_size) > offsetof(marl_buffer_t, endianness), "field order");
static_assert(offsetof(marl_buffer_t, error) > offsetof(marl_buffer_t, last_data_size), "field order");
static_assert(offsetof(marl_buffer_t, on_full_buffer) > offsetof(marl_buffer_t, error), "field order");
static_assert(offsetof(marl_buffer_t, args) > offsetof(marl_buffer_t, on_full_buffer), "field order");
static_assert(sizeof(marl_endianness_t) == sizeof(int), "the byte order is stored as an int");

namespace
{

// Puts the cursor `offset` bytes into the current block. An offset past the
// block's end (a caller's length that does not match its block) would put the
// cursor outside the memory: it is clamped to the end and flagged instead.
void place_cursor(marl_buffer_t * mb, size_t offset)
{
  const size_t size = static_cast<size_t>(mb->final - mb->init);
  const bool fits = offset <= size;
  const size_t placed = fits ? offset : size;
  mb->iterator = mb->init + placed;
  mb->offset = mb->origin + placed;
  mb->last_data_size = 0;
  mb->error = !fits;
}

// Moves the cursor `bytes` further, across blocks if need be, writing zeros
// over what it passes when `kZero` holds; last_data_size becomes 1.
template <bool kZero>
void skip(marl_buffer_t * mb, size_t bytes)
{
  if (marl_check_buffer_available_for(mb, bytes)) {
    if (kZero && bytes != 0U) {
      std::memset(mb->iterator, 0, bytes);
    }
    marl_detail::step(mb, bytes);
  } else {
    while (bytes != 0U) {
      const size_t k = marl_check_final_buffer_behavior_array(mb, bytes, 1U);
      if (k == 0U) {
        break;
      }
      if (kZero) {
        std::memset(mb->iterator, 0, k);
      }
      marl_detail::step(mb, k);
      bytes -= k;
    }
  }
  mb->last_data_size = 1;
}

}  // namespace

namespace marl_detail
{

void write_padding(marl_buffer_t * mb, size_t bytes)
{
  skip<true>(mb, bytes);
}

}  // namespace marl_detail

extern "C" {

void marl_init_buffer_origin_offset_endian(
  marl_buffer_t * mb, uint8_t * data, size_t size, size_t origin, size_t offset,
  marl_endianness_t endianness)
{
  mb->init = data;
  mb->final = data + size;
  mb->origin = origin;
  mb->endianness = endianness;
  mb->on_full_buffer = nullptr;
  mb->args = nullptr;
  place_cursor(mb, offset);
}

void marl_init_buffer_origin_offset(
  marl_buffer_t * mb, uint8_t * data, size_t size, size_t origin, size_t offset)
{
  marl_init_buffer_origin_offset_endian(mb, data, size, origin, offset, MARL_LITTLE_ENDIANNESS);
}

void marl_init_buffer_origin(marl_buffer_t * mb, uint8_t * data, size_t size, size_t origin)
{
  marl_init_buffer_origin_offset_endian(mb, data, size, origin, 0U, MARL_LITTLE_ENDIANNESS);
}

void marl_init_buffer(marl_buffer_t * mb, uint8_t * data, size_t size)
{
  marl_init_buffer_origin_offset_endian(mb, data, size, 0U, 0U, MARL_LITTLE_ENDIANNESS);
}

void marl_copy_buffer(marl_buffer_t * mb_dest, const marl_buffer_t * mb_source)
{
  *mb_dest = *mb_source;
}

void marl_reset_buffer_offset(marl_buffer_t * mb, size_t offset)
{
  place_cursor(mb, offset);
}

void marl_reset_buffer(marl_buffer_t * mb)
{
  place_cursor(mb, 0U);
}

void marl_set_on_full_buffer_callback(
  marl_buffer_t * mb, marl_on_full_buffer_t on_full_buffer, void * args)
{
  mb->on_full_buffer = on_full_buffer;
  mb->args = args;
}

size_t marl_alignment(size_t current_alignment, size_t data_size)
{
  // A size of 0 has no alignment; guarding it avoids a division by zero.
  if (data_size == 0U) {
    return 0U;
  }
  return (data_size - current_alignment % data_size) & (data_size - 1U);
}

size_t marl_buffer_alignment(const marl_buffer_t * mb, size_t data_size)
{
  // Every primitive sits at a position aligned to its own size, so the
  // position after it is aligned to every smaller size: no division needed.
  if (mb->last_data_size >= data_size) {
    return 0U;
  }
  return marl_alignment(mb->offset, data_size);
}

void marl_align_to(marl_buffer_t * mb, size_t data_size)
{
  const size_t pad = marl_buffer_alignment(mb, data_size);
  const size_t left = marl_detail::remaining(mb);
  mb->offset += pad;
  mb->iterator += pad < left ? pad : left;
  mb->last_data_size = static_cast<uint8_t>(data_size);
}

void marl_advance_buffer(marl_buffer_t * mb, size_t bytes)
{
  skip<false>(mb, bytes);
}

size_t marl_buffer_size(const marl_buffer_t * mb)
{
  return static_cast<size_t>(mb->final - mb->init);
}

size_t marl_buffer_length(const marl_buffer_t * mb)
{
  return static_cast<size_t>(mb->iterator - mb->init);
}

size_t marl_buffer_remaining(const marl_buffer_t * mb)
{
  return marl_detail::remaining(mb);
}

marl_endianness_t marl_buffer_endianness(const marl_buffer_t * mb)
{
  return mb->endianness;
}

bool marl_buffer_has_error(const marl_buffer_t * mb)
{
  return mb->error;
}

bool marl_check_buffer_available_for(const marl_buffer_t * mb, size_t bytes)
{
  // Compared as a count, not as `iterator + bytes`, so that a huge count
  // taken from the wire cannot wrap the pointer.
  return !mb->error && bytes <= marl_detail::remaining(mb);
}

bool marl_check_final_buffer_behavior(marl_buffer_t * mb, size_t data_size)
{
  if (mb->error) {
    return false;
  }
  if (mb->iterator < mb->final) {
    return true;
  }
  if (mb->on_full_buffer == nullptr) {
    mb->error = true;
    return false;
  }
  mb->error = mb->on_full_buffer(mb, mb->args);
  if (mb->error) {
    return false;
  }
  // The operations write the rest of the value at the new block's start
  // without testing again: a block too small for it is refused here.
  const size_t needed = data_size != 0U ? data_size : 1U;
  if (marl_detail::remaining(mb) < needed) {
    mb->error = true;
    return false;
  }
  return true;
}

size_t marl_check_final_buffer_behavior_array(
  marl_buffer_t * mb, size_t bytes, size_t data_size)
{
  (void)data_size;
  if (mb->error) {
    return 0U;
  }
  if (mb->iterator >= mb->final && bytes != 0U) {
    if (mb->on_full_buffer == nullptr) {
      mb->error = true;
      return 0U;
    }
    mb->error = mb->on_full_buffer(mb, mb->args);
    if (mb->error) {
      return 0U;
    }
    // An empty new block would end the copy early while reporting success.
    if (mb->iterator >= mb->final) {
      mb->error = true;
      return 0U;
    }
  }
  const size_t left = marl_detail::remaining(mb);
  return bytes < left ? bytes : left;
}

}  // extern "C"
