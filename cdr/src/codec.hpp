// Internal to marl: the templates behind the exported per-type functions. The
// common case (the value fits in the block) is inline here; block ends,
// straddles and block switches go to out-of-line helpers in buffer.cpp and
// basic_types.cpp.
#ifndef MARL__SRC__CODEC_HPP_
#define MARL__SRC__CODEC_HPP_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "marl/buffer.h"

namespace marl_detail
{

static_assert(sizeof(bool) == 1, "bool travels as one byte and bool arrays are copied as bytes");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "float and double must be IEEE 754 single and double");
static_assert(sizeof(char) == 1, "char travels as one byte");

constexpr bool kMachineLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Whether a stream in `endianness` carries multi-byte values in the machine's
// order. Only the exact value 1 means little-endian.
inline bool is_native(marl_endianness_t endianness)
{
  return (static_cast<int>(endianness) == MARL_LITTLE_ENDIANNESS) == kMachineLittleEndian;
}

inline size_t remaining(const marl_buffer_t * mb)
{
  return mb->final > mb->iterator ? static_cast<size_t>(mb->final - mb->iterator) : 0U;
}

// Padding before a value of power-of-two size N at the buffer's position.
template <size_t N>
inline size_t padding(const marl_buffer_t * mb)
{
  return mb->last_data_size >= N ? 0U : ((0U - mb->offset) & (N - 1U));
}

template <size_t N> struct unsigned_of;
template <> struct unsigned_of<1> { using type = uint8_t; };
template <> struct unsigned_of<2> { using type = uint16_t; };
template <> struct unsigned_of<4> { using type = uint32_t; };
template <> struct unsigned_of<8> { using type = uint64_t; };

inline uint8_t byte_swap(uint8_t v) { return v; }
inline uint16_t byte_swap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t byte_swap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t byte_swap(uint64_t v) { return __builtin_bswap64(v); }

// Values move as the bits of an unsigned integer of their size, taken from
// and put back into memory with memcpy, and never as a float or double value:
// on i386 a float passed or returned by value goes through the x87 stack,
// which sets the quiet bit of a signalling NaN. Hence the references and
// pointers below.

// The bits of a value as they travel: byte-swapped unless the stream's order
// is the machine's.
template <typename T>
inline typename unsigned_of<sizeof(T)>::type to_wire(const T & value, bool native)
{
  typename unsigned_of<sizeof(T)>::type bits;
  std::memcpy(&bits, &value, sizeof(T));
  return native ? bits : byte_swap(bits);
}

// Stores the bits received into *value, in the machine's order.
template <typename T>
inline void from_wire(typename unsigned_of<sizeof(T)>::type bits, bool native, T * value)
{
  if (!native) {
    bits = byte_swap(bits);
  }
  std::memcpy(value, &bits, sizeof(T));
}

// Writes `bytes` zero bytes of padding, across blocks if need be (buffer.cpp).
// Padding carries zeros, never what the memory held before: a stream slot
// reused for another message must not leak that message's bytes.
void write_padding(marl_buffer_t * mb, size_t bytes);

// Slow paths of single values (basic_types.cpp): `wire` holds the N bytes in
// wire order. They pad, switch blocks and straddle as needed.
bool write_one_byte_slow(marl_buffer_t * mb, uint8_t byte);
bool read_one_byte_slow(marl_buffer_t * mb, uint8_t * byte);
bool write_wide_slow(marl_buffer_t * mb, const uint8_t * wire, size_t n);
bool read_wide_slow(marl_buffer_t * mb, uint8_t * wire, size_t n);

inline void step(marl_buffer_t * mb, size_t n)
{
  mb->iterator += n;
  mb->offset += n;
}

template <typename T>
inline bool write_value(marl_buffer_t * mb, bool native, const T & value)
{
  constexpr size_t N = sizeof(T);
  const auto bits = to_wire(value, native);
  if constexpr (N == 1) {
    const uint8_t byte = static_cast<uint8_t>(bits);
    if (!mb->error && mb->iterator < mb->final) {
      *mb->iterator = byte;
      step(mb, 1);
      mb->last_data_size = 1;
      return true;
    }
    return write_one_byte_slow(mb, byte);
  }
  const size_t pad = padding<N>(mb);
  if (!mb->error && remaining(mb) >= pad + N) {
    // The padding (fewer than N bytes) is zeroed by one store of N zero
    // bytes, which the value then partly overwrites.
    const decltype(bits) zero = 0U;
    std::memcpy(mb->iterator, &zero, N);
    uint8_t * at = mb->iterator + pad;
    std::memcpy(at, &bits, N);
    mb->iterator = at + N;
    mb->offset += pad + N;
    mb->last_data_size = static_cast<uint8_t>(N);
    return true;
  }
  uint8_t wire[N];
  std::memcpy(wire, &bits, N);
  return write_wide_slow(mb, wire, N);
}

template <typename T>
inline bool read_value(marl_buffer_t * mb, bool native, T * value)
{
  constexpr size_t N = sizeof(T);
  using U = typename unsigned_of<N>::type;
  U bits;
  if constexpr (N == 1) {
    uint8_t byte;
    if (!mb->error && mb->iterator < mb->final) {
      byte = *mb->iterator;
      step(mb, 1);
      mb->last_data_size = 1;
    } else if (!read_one_byte_slow(mb, &byte)) {
      return false;
    }
    bits = static_cast<U>(byte);
  } else {
    const size_t pad = padding<N>(mb);
    if (!mb->error && remaining(mb) >= pad + N) {
      const uint8_t * at = mb->iterator + pad;
      std::memcpy(&bits, at, N);
      mb->iterator += pad + N;
      mb->offset += pad + N;
      mb->last_data_size = static_cast<uint8_t>(N);
    } else {
      uint8_t wire[N];
      if (!read_wide_slow(mb, wire, N)) {
        return false;
      }
      std::memcpy(&bits, wire, N);
    }
  }
  from_wire<T>(bits, native, value);
  return true;
}

// A bool arrives as any byte; only 0 is false. Stored as a real bool so that
// no bool object ever holds a byte other than 0 or 1.
template <>
inline bool read_value<bool>(marl_buffer_t * mb, bool native, bool * value)
{
  uint8_t byte;
  if (!read_value<uint8_t>(mb, native, &byte)) {
    return false;
  }
  *value = byte != 0;
  return true;
}

template <>
inline bool write_value<bool>(marl_buffer_t * mb, bool native, const bool & value)
{
  return write_value<uint8_t>(mb, native, static_cast<uint8_t>(value ? 1U : 0U));
}

}  // namespace marl_detail

// The twelve basic types; the exported names carry the type's name.
#define MARL_FOR_EACH_BASIC_TYPE(X) \
  X(char) \
  X(bool) \
  X(uint8_t) \
  X(int8_t) \
  X(uint16_t) \
  X(int16_t) \
  X(uint32_t) \
  X(int32_t) \
  X(uint64_t) \
  X(int64_t) \
  X(float) \
  X(double)

#endif  // MARL__SRC__CODEC_HPP_
