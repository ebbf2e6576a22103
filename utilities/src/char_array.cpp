/*
 * Manages a character buffer that is either owned, and then freed through the stored allocator, or
 * borrowed from the caller. Writes that need more room end in resize, which also turns a borrowed
 * buffer into an owned copy. strcpy goes through memcpy and strcat through strncat, and these grow
 * by way of expand_as_needed, while vsprintf calls resize itself. For printed and copied text
 * buffer_length includes the terminating NUL; memcpy stores just the bytes it is given.
 */
#include "corva/char_array.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "corva/allocator.h"

namespace
{

// Bytes of text held: the bytes in use up to their first NUL. A buffer with
// nothing in use (or no buffer at all) holds the empty text, so a caller may
// lay an array over uninitialised memory with length 0.
size_t held_text_length(const corva_char_array_t * char_array)
{
  if (char_array->buffer == nullptr || char_array->buffer_length == 0) {
    return 0;
  }
  // The smaller of the two bounds the scan, so a length set above the capacity cannot lead it past
  // the buffer.
  size_t in_use = char_array->buffer_length < char_array->buffer_capacity ?
    char_array->buffer_length : char_array->buffer_capacity;
  // Text "abc" stored with its NUL has length 4 and yields 3; bytes without a NUL yield the full
  // bound.
  return strnlen(char_array->buffer, in_use);
}

// Frees an owned buffer and merely forgets a borrowed one. owns_buffer and the allocator stay as
// they were, so an owning array can grow again from a null buffer.
void release(corva_char_array_t * char_array)
{
  if (char_array->owns_buffer && char_array->buffer != nullptr) {
    char_array->allocator.deallocate(char_array->buffer, char_array->allocator.state);
  }
  char_array->buffer = nullptr;
  char_array->buffer_length = 0;
  char_array->buffer_capacity = 0;
}

}  // namespace

extern "C" {

corva_char_array_t corva_get_zero_initialized_char_array(void)
{
  corva_char_array_t array;
  array.buffer = nullptr;
  // Not owning is what lets fini accept this value although its allocator is not valid.
  array.owns_buffer = false;
  array.buffer_length = 0;
  array.buffer_capacity = 0;
  array.allocator = corva_get_zero_initialized_allocator();
  return array;
}

corva_ret_t corva_char_array_init(
  corva_char_array_t * char_array, size_t buffer_capacity, const corva_allocator_t * allocator)
{
  if (char_array == nullptr || !corva_allocator_is_valid(allocator)) {
    return CORVA_RET_ERROR;
  }
  // The old fields are overwritten without being freed, so an array that owns a buffer needs fini
  // first.
  char_array->owns_buffer = true;
  char_array->buffer_length = 0;
  char_array->buffer_capacity = buffer_capacity;
  char_array->allocator = *allocator;
  char_array->buffer = nullptr;
  // Zero capacity allocates nothing; the buffer comes with the first write that needs room.
  if (buffer_capacity == 0) {
    return CORVA_RET_OK;
  }
  char_array->buffer =
    static_cast<char *>(allocator->allocate(buffer_capacity, allocator->state));
  if (char_array->buffer == nullptr) {
    // Keeps the capacity in step with the null buffer, so a later resize or fini meets a
    // consistent empty array.
    char_array->buffer_capacity = 0;
    return CORVA_RET_BAD_ALLOC;
  }
  char_array->buffer[0] = '\0';
  return CORVA_RET_OK;
}

corva_ret_t corva_char_array_fini(corva_char_array_t * char_array)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  // Refused before anything changes, because an owned buffer can be freed only through a valid
  // allocator.
  if (char_array->owns_buffer && !corva_allocator_is_valid(&char_array->allocator)) {
    return CORVA_RET_ERROR;
  }
  release(char_array);
  return CORVA_RET_OK;
}

corva_ret_t corva_char_array_resize(corva_char_array_t * char_array, size_t new_capacity)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  if (new_capacity == 0) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // Needed for a borrowed buffer too, since its replacement is allocated here.
  if (!corva_allocator_is_valid(&char_array->allocator)) {
    return CORVA_RET_ERROR;
  }
  // An equal capacity changes nothing, so a borrowed buffer stays borrowed in this case.
  if (new_capacity == char_array->buffer_capacity) {
    return CORVA_RET_OK;
  }
  corva_allocator_t * allocator = &char_array->allocator;
  // Length 10 into capacity 6 is a cut, length 6 is not.
  const bool cut = char_array->buffer_length > new_capacity;
  if (char_array->owns_buffer) {
    char * grown = static_cast<char *>(corva_reallocf(char_array->buffer, new_capacity, allocator));
    if (grown == nullptr) {
      // corva_reallocf has freed the old block: forget it rather than dangle.
      char_array->buffer = nullptr;
      char_array->buffer_length = 0;
      char_array->buffer_capacity = 0;
      return CORVA_RET_BAD_ALLOC;
    }
    char_array->buffer = grown;
    if (cut) {
      // A cut text would otherwise run past the end of the smaller buffer.
      grown[new_capacity - 1] = '\0';
    }
  } else {
    char * owned = static_cast<char *>(allocator->allocate(new_capacity, allocator->state));
    if (owned == nullptr) {
      // The caller's memory is neither freed nor changed; with capacity 0, later writes must
      // allocate first.
      char_array->buffer_length = 0;
      char_array->buffer_capacity = 0;
      return CORVA_RET_BAD_ALLOC;
    }
    // Only the bytes in use are copied: the rest of a borrowed buffer may
    // never have been written.
    size_t copied = cut ? new_capacity : char_array->buffer_length;
    // Keeps the copy from reading past a borrowed buffer whose length was set above its capacity.
    if (copied > char_array->buffer_capacity) {
      copied = char_array->buffer_capacity;
    }
    if (copied > 0) {
      std::memcpy(owned, char_array->buffer, copied);
    }
    // The NUL follows the copied bytes, or replaces the last one when they fill the buffer: 4
    // bytes in a buffer of 10 put it at index 4, 10 bytes at index 9.
    owned[copied < new_capacity ? copied : new_capacity - 1] = '\0';
    char_array->buffer = owned;
    char_array->owns_buffer = true;
  }
  if (cut) {
    char_array->buffer_length = new_capacity;
  }
  char_array->buffer_capacity = new_capacity;
  return CORVA_RET_OK;
}

corva_ret_t corva_char_array_expand_as_needed(corva_char_array_t * char_array, size_t needed)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  // Never shrinks, and grows to exactly the size asked for, so a series of appends may reallocate
  // each time.
  if (needed <= char_array->buffer_capacity) {
    return CORVA_RET_OK;
  }
  return corva_char_array_resize(char_array, needed);
}

corva_ret_t corva_char_array_vsprintf(
  corva_char_array_t * char_array, const char * format, va_list args)
{
  if (char_array == nullptr || format == nullptr) {
    return CORVA_RET_ERROR;
  }
  // The argument list is walked twice when the first print does not fit; each
  // walk needs its own copy.
  va_list first_pass;
  va_copy(first_pass, args);
  // With size 0 vsnprintf only measures. It returns the full length without the NUL even when the
  // output was cut, which is why one call can both print and tell the size needed.
  int printed = std::vsnprintf(
    char_array->buffer, char_array->buffer == nullptr ? 0 : char_array->buffer_capacity, format,
    first_pass);
  va_end(first_pass);
  if (printed < 0) {
    return CORVA_RET_ERROR;
  }
  // "hello" prints 5 characters and needs 6 bytes, so a capacity of 5 leads to a resize.
  const size_t needed = static_cast<size_t>(printed) + 1;
  if (char_array->buffer == nullptr || needed > char_array->buffer_capacity) {
    corva_ret_t ret = corva_char_array_resize(char_array, needed);
    if (ret != CORVA_RET_OK) {
      return ret;
    }
    va_list second_pass;
    va_copy(second_pass, args);
    int reprinted =
      std::vsnprintf(char_array->buffer, char_array->buffer_capacity, format, second_pass);
    va_end(second_pass);
    // The buffer was sized from the first count, so a different second count makes its contents
    // unreliable and they are dropped.
    if (reprinted != printed) {
      release(char_array);
      return CORVA_RET_ERROR;
    }
  }
  char_array->buffer_length = needed;
  return CORVA_RET_OK;
}

corva_ret_t corva_char_array_memcpy(corva_char_array_t * char_array, const char * src, size_t n)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  if (src == nullptr && n > 0) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // With n == 0 nothing is allocated or copied and the array just becomes empty; src may then be
  // null.
  corva_ret_t ret = corva_char_array_expand_as_needed(char_array, n);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (n > 0) {
    std::memcpy(char_array->buffer, src, n);
  }
  char_array->buffer_length = n;
  return CORVA_RET_OK;
}

corva_ret_t corva_char_array_strcpy(corva_char_array_t * char_array, const char * src)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  if (src == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // The extra byte carries the NUL along, so "abc" is stored with length 4.
  return corva_char_array_memcpy(char_array, src, std::strlen(src) + 1);
}

corva_ret_t corva_char_array_strncat(corva_char_array_t * char_array, const char * src, size_t n)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  if (src == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  const size_t old_length = held_text_length(char_array);
  // Written as a subtraction so the test itself cannot wrap; it ensures that old_length + n + 1
  // fits in a size_t.
  if (n > SIZE_MAX - 1 - old_length) {
    return CORVA_RET_BAD_ALLOC;
  }
  const size_t needed = old_length + n + 1;
  corva_ret_t ret = corva_char_array_expand_as_needed(char_array, needed);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  const size_t appended = strnlen(src, n);
  // Starts on the old terminator: appending "cd" to "ab" writes at index 2 and puts the new NUL at
  // index 4.
  std::memcpy(char_array->buffer + old_length, src, appended);
  char_array->buffer[old_length + appended] = '\0';
  char_array->buffer_length = needed;
  return CORVA_RET_OK;
}

corva_ret_t corva_char_array_strcat(corva_char_array_t * char_array, const char * src)
{
  if (char_array == nullptr) {
    return CORVA_RET_ERROR;
  }
  if (src == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  return corva_char_array_strncat(char_array, src, std::strlen(src));
}

}  // extern "C"
