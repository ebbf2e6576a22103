/*
 * Copies text into memory from the caller's allocator; the whole-text copy measures its input and
 * passes the length to the bounded one.
 */
#include "corva/strdup.h"

#include <cstdint>
#include <cstring>

extern "C" {

char * corva_strdup(const char * str, corva_allocator_t allocator)
{
  if (str == nullptr) {
    return nullptr;
  }
  return corva_strndup(str, std::strlen(str), allocator);
}

char * corva_strndup(const char * str, size_t max_length, corva_allocator_t allocator)
{
  // SIZE_MAX is refused because the extra byte for the terminator would wrap the request to zero.
  if (str == nullptr || !corva_allocator_is_valid(&allocator) || max_length == SIZE_MAX) {
    return nullptr;
  }
  char * copy = static_cast<char *>(allocator.allocate(max_length + 1, allocator.state));
  if (copy == nullptr) {
    return nullptr;
  }
  // strnlen: the text need not be terminated within max_length bytes.
  const size_t length = strnlen(str, max_length);
  std::memcpy(copy, str, length);
  copy[length] = '\0';
  return copy;
}

}  // extern "C"
