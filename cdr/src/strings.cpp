// Strings: a sequence of char whose count includes the terminating NUL.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "marl/buffer.h"
#include "marl/sequence.h"

#include "bulk.hpp"
#include "codec.hpp"

namespace
{

bool write_string(marl_buffer_t * mb, bool native, const char * string)
{
  if (mb->error) {
    return false;
  }
  if (string == nullptr) {
    mb->error = true;
    return false;
  }
  const size_t length = std::strlen(string);
  // The count (length + 1) must fit its uint32_t without wrapping.
  if (length >= UINT32_MAX) {
    mb->error = true;
    return false;
  }
  return marl_detail::write_sequence<char>(mb, native, string, static_cast<uint32_t>(length + 1U));
}

// The count comes from the wire: it is checked against the capacity before a
// byte is copied, and the result handed back is always NUL-terminated, even
// when the sender left the terminator out.
bool read_string(marl_buffer_t * mb, bool native, char * string, size_t capacity)
{
  uint32_t count = 0;
  if (!marl_detail::read_value<uint32_t>(mb, native, &count)) {
    return false;
  }
  if (count > capacity) {
    mb->error = true;
    return false;
  }
  if (count == 0U) {
    // Not even the terminator was sent: read it as the empty string.
    if (capacity == 0U) {
      mb->error = true;
      return false;
    }
    string[0] = '\0';
    return true;
  }
  const size_t moved =
    marl_detail::buffer_to_array(mb, reinterpret_cast<uint8_t *>(string), count, 1U);
  if (mb->error) {
    // A failed block switch keeps the bytes moved so far; end them there.
    string[moved] = '\0';
    return false;
  }
  if (string[count - 1U] != '\0') {
    if (count < capacity) {
      string[count] = '\0';
    } else {
      string[count - 1U] = '\0';
      mb->error = true;
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" {

bool marl_serialize_string(marl_buffer_t * mb, const char * string)
{
  return write_string(mb, marl_detail::is_native(mb->endianness), string);
}

bool marl_serialize_endian_string(
  marl_buffer_t * mb, marl_endianness_t endianness, const char * string)
{
  return write_string(mb, marl_detail::is_native(endianness), string);
}

bool marl_deserialize_string(marl_buffer_t * mb, char * string, size_t string_capacity)
{
  return read_string(mb, marl_detail::is_native(mb->endianness), string, string_capacity);
}

bool marl_deserialize_endian_string(
  marl_buffer_t * mb, marl_endianness_t endianness, char * string, size_t string_capacity)
{
  return read_string(mb, marl_detail::is_native(endianness), string, string_capacity);
}

}  // extern "C"
