/*
 * Implements a growable C string whose struct is passed and returned by value. The editing calls
 * may reallocate the buffer, so the caller must store the returned struct over the old one and no
 * longer use earlier copies. Setting and appending both go through one growth helper and return
 * the string as it came in when that helper fails.
 */
#include "pixo_utilities/string_utilities.h"

#include <stdint.h>
#include <string.h>

#include "corva/allocator.h"

namespace
{

zalidl_runtime_c__String zero_string()
{
  return zalidl_runtime_c__String{nullptr, 0, 0};
}

// A text that lies in the string's own buffer moves with it when the buffer is
// reallocated: its offset is taken before and applied after.
bool points_into(const zalidl_runtime_c__String & str, const char * text)
{
  if (str.data == nullptr) {
    return false;
  }
  // Integers are compared because the order of pointers into unrelated blocks is unspecified.
  // Testing the lower bound first keeps the subtraction from wrapping.
  const uintptr_t begin = reinterpret_cast<uintptr_t>(str.data);
  const uintptr_t at = reinterpret_cast<uintptr_t>(text);
  return at >= begin && at - begin < str.capacity;
}

// Grows the buffer to hold `length` characters and the terminator. False, and
// the string unchanged, when that fails; `text` follows the buffer when it
// pointed into it.
bool reserve(zalidl_runtime_c__String & str, size_t length, const char *& text)
{
  // Capacity counts the terminator, hence the strict comparison: capacity 5 holds length 4, while
  // length 5 reallocates to 6.
  if (str.data != nullptr && length < str.capacity) {
    return true;
  }
  // Here length + 1 would wrap to 0.
  if (length == SIZE_MAX) {
    return false;
  }
  const bool inside = points_into(str, text);
  const size_t text_offset = inside ? static_cast<size_t>(text - str.data) : 0;
  corva_allocator_t allocator = corva_get_default_allocator();
  char * data = static_cast<char *>(allocator.reallocate(str.data, length + 1, allocator.state));
  if (data == nullptr) {
    return false;
  }
  // A fresh block has no defined content, so it starts as an empty string.
  if (str.data == nullptr) {
    data[0] = '\0';
    str.size = 0;
  }
  str.data = data;
  str.capacity = length + 1;
  if (inside) {
    text = data + text_offset;
  }
  return true;
}

}  // namespace

extern "C" {

zalidl_runtime_c__String pixo_string_utilities_init(const char * text)
{
  if (text == nullptr) {
    return zero_string();
  }
  const size_t length = strlen(text);
  zalidl_runtime_c__String str = pixo_string_utilities_init_with_size(length);
  if (str.data != nullptr) {
    memcpy(str.data, text, length);
    str.size = length;
  }
  return str;
}

zalidl_runtime_c__String pixo_string_utilities_init_with_size(size_t size)
{
  if (size == SIZE_MAX) {
    return zero_string();
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  char * data = static_cast<char *>(allocator.allocate(size + 1, allocator.state));
  if (data == nullptr) {
    return zero_string();
  }
  memset(data, 0, size + 1);
  // The argument only reserves room: a size of 5 gives capacity 6 and an empty string.
  return zalidl_runtime_c__String{data, 0, size + 1};
}

zalidl_runtime_c__String pixo_string_utilities_set(zalidl_runtime_c__String str, const char * text)
{
  if (text == nullptr) {
    return str;
  }
  const size_t length = strlen(text);
  if (!reserve(str, length, text)) {
    return str;
  }
  memmove(str.data, text, length);
  // Written after the move, since text may lie in this buffer: setting "abcd" to its own tail "cd"
  // would otherwise overwrite the 'c' before it was copied.
  str.data[length] = '\0';
  str.size = length;
  return str;
}

char * pixo_string_utilities_get_c_str(zalidl_runtime_c__String str)
{
  return str.data;
}

zalidl_runtime_c__String pixo_string_utilities_append(zalidl_runtime_c__String str, const char * text)
{
  if (text == nullptr) {
    return str;
  }
  const size_t length = strlen(text);
  const size_t size = str.data != nullptr ? str.size : 0;
  // The sum is checked for overflow before it is formed.
  if (length > SIZE_MAX - size || !reserve(str, size + length, text)) {
    return str;
  }
  memmove(str.data + size, text, length);
  str.size = size + length;
  str.data[str.size] = '\0';
  return str;
}

zalidl_runtime_c__String pixo_string_utilities_remove_tail_chars(zalidl_runtime_c__String str, size_t n)
{
  if (str.data == nullptr) {
    return str;
  }
  // Removing 1 from "abcd" leaves "abc"; removing 4 or more leaves "". The capacity stays.
  str.size = n < str.size ? str.size - n : 0;
  str.data[str.size] = '\0';
  return str;
}

void pixo_string_utilities_destroy(zalidl_runtime_c__String * str)
{
  if (str == nullptr) {
    return;
  }
  if (str->data != nullptr) {
    corva_allocator_t allocator = corva_get_default_allocator();
    allocator.deallocate(str->data, allocator.state);
  }
  *str = zero_string();
}

}  // extern "C"
