// Internal to marl: arrays and sequences of the basic types. Arrays in the
// machine's byte order are one copy per block; the other order swaps each
// element as it copies when the array fits in the block, and goes one value
// at a time (each free to straddle a block end) when it does not.
#ifndef MARL__SRC__BULK_HPP_
#define MARL__SRC__BULK_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "marl/buffer.h"

#include "codec.hpp"

namespace marl_detail
{

// Copy `bytes` bytes into / out of the stream, across blocks if need be, and
// set last_data_size to `element_size`. They return how many bytes were
// moved; a failed block switch keeps those and sets `error`.
size_t array_to_buffer(marl_buffer_t * mb, const uint8_t * memory, size_t bytes, size_t element_size);
size_t buffer_to_array(marl_buffer_t * mb, uint8_t * memory, size_t bytes, size_t element_size);

// A bool array is copied as bytes; every byte received is stored back as 0
// or 1 so that no bool object holds another value.
void normalize_bools(uint8_t * memory, size_t count);

// Byte-swaps `count` elements of `size` bytes (2, 4 or 8) from `from` to `to`,
// which do not overlap and may lie at any alignment (swap.cpp).
void swap_elements(uint8_t * to, const uint8_t * from, size_t count, size_t size);

template <typename T>
inline void copy_swapped(uint8_t * to, const uint8_t * from, size_t count)
{
  swap_elements(to, from, count, sizeof(T));
}

// Whether `count` elements of size N make more bytes than memory can hold:
// a count from the wire must not wrap the byte count (on 32-bit targets a
// uint32_t count times 8 easily would).
template <size_t N>
inline bool too_many(size_t count)
{
  return count > SIZE_MAX / N;
}

// Passes the padding before an array (written as zeros when writing, `kZero`)
// without letting it count as a value.
template <bool kZero>
inline void pad_for_array(marl_buffer_t * mb, size_t pad)
{
  const uint8_t remembered_last = mb->last_data_size;
  if (kZero) {
    write_padding(mb, pad);
  } else {
    marl_advance_buffer(mb, pad);
  }
  mb->last_data_size = remembered_last;
}

// The two directions of a bulk copy: memory to stream and stream to memory.
struct ToStream
{
  template <typename T> using Array = const T *;
  using Memory = const uint8_t *;
  static constexpr bool kWritesPadding = true;

  static void copy(marl_buffer_t * mb, Memory from, size_t n) { std::memcpy(mb->iterator, from, n); }
  template <typename T>
  static void copy_swapped(marl_buffer_t * mb, Memory from, size_t count)
  {
    marl_detail::copy_swapped<T>(mb->iterator, from, count);
  }
  static size_t across_blocks(marl_buffer_t * mb, Memory from, size_t bytes, size_t element_size)
  {
    return array_to_buffer(mb, from, bytes, element_size);
  }
  template <typename T>
  static bool one_value(marl_buffer_t * mb, const T * from)
  {
    return write_value<T>(mb, false, *from);
  }
};

struct FromStream
{
  template <typename T> using Array = T *;
  using Memory = uint8_t *;
  static constexpr bool kWritesPadding = false;

  static void copy(marl_buffer_t * mb, Memory to, size_t n) { std::memcpy(to, mb->iterator, n); }
  template <typename T>
  static void copy_swapped(marl_buffer_t * mb, Memory to, size_t count)
  {
    marl_detail::copy_swapped<T>(to, mb->iterator, count);
  }
  static size_t across_blocks(marl_buffer_t * mb, Memory to, size_t bytes, size_t element_size)
  {
    return buffer_to_array(mb, to, bytes, element_size);
  }
  template <typename T>
  static bool one_value(marl_buffer_t * mb, T * to) { return read_value<T>(mb, false, to); }
};

// Moves `count` elements between `array` and the stream in `Way`, and
// returns how many bytes of elements it moved; on failure `error` is set.
template <typename Way, typename T>
inline size_t move_array(
  marl_buffer_t * mb, bool native, typename Way::template Array<T> array, size_t count)
{
  constexpr size_t N = sizeof(T);
  if (mb->error) {
    return 0U;
  }
  if (too_many<N>(count)) {
    mb->error = true;
    return 0U;
  }
  const size_t bytes = count * N;
  const auto memory = reinterpret_cast<typename Way::Memory>(array);
  if constexpr (N == 1) {
    if (bytes <= remaining(mb)) {
      if (bytes != 0U) {
        Way::copy(mb, memory, bytes);
        step(mb, bytes);
      }
      mb->last_data_size = 1;
      return bytes;
    }
    return Way::across_blocks(mb, memory, bytes, 1U);
  } else {
    const size_t pad = padding<N>(mb);
    const size_t left = remaining(mb);
    if (left >= pad && bytes <= left - pad) {
      if (Way::kWritesPadding && pad != 0U) {
        std::memset(mb->iterator, 0, pad);
      }
      mb->iterator += pad;
      mb->offset += pad;
      if (bytes != 0U) {
        if (native) {
          Way::copy(mb, memory, bytes);
        } else {
          Way::template copy_swapped<T>(mb, memory, count);
        }
        step(mb, bytes);
      }
      mb->last_data_size = static_cast<uint8_t>(N);
      return bytes;
    }
    pad_for_array<Way::kWritesPadding>(mb, pad);
    if (mb->error) {
      return 0U;
    }
    if (native) {
      return Way::across_blocks(mb, memory, bytes, N);
    }
    size_t moved = 0;
    while (moved < count && Way::template one_value<T>(mb, array + moved)) {
      ++moved;
    }
    return moved * N;
  }
}

template <typename T>
inline bool write_array(marl_buffer_t * mb, bool native, const T * array, size_t count)
{
  (void)move_array<ToStream, T>(mb, native, array, count);
  return !mb->error;
}

template <typename T>
inline bool read_array(marl_buffer_t * mb, bool native, T * array, size_t count)
{
  const size_t moved = move_array<FromStream, T>(mb, native, array, count);
  if constexpr (std::is_same<T, bool>::value) {
    normalize_bools(reinterpret_cast<uint8_t *>(array), moved);
  }
  return !mb->error;
}

template <typename T>
inline bool write_sequence(marl_buffer_t * mb, bool native, const T * array, uint32_t count)
{
  write_value<uint32_t>(mb, native, count);
  if (count != 0U) {
    write_array<T>(mb, native, array, count);
  }
  return !mb->error;
}

template <typename T>
inline bool read_sequence(
  marl_buffer_t * mb, bool native, T * array, size_t capacity, uint32_t * count)
{
  uint32_t received = 0;
  if (!read_value<uint32_t>(mb, native, &received)) {
    return false;
  }
  *count = received;
  if (received > capacity) {
    // The record stays right after the count so that the caller may skip the
    // elements and go on.
    mb->error = true;
    return false;
  }
  if (received != 0U) {
    read_array<T>(mb, native, array, received);
  }
  return !mb->error;
}

}  // namespace marl_detail

#endif  // MARL__SRC__BULK_HPP_
