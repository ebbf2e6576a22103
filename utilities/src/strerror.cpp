/*
 * Copies the platform layer's error text into the caller's buffer, cut to fit and terminated; a
 * null or zero-length buffer is left alone.
 */
#include "corva/strerror.h"

#include <cstring>

#include "platform.hpp"

extern "C" {

void corva_strerror(char * buffer, size_t buffer_length)
{
  if (buffer == nullptr || buffer_length == 0) {
    return;
  }
  const char * text = corva_detail::platform::error_text();
  const size_t length = strnlen(text, buffer_length - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

}  // extern "C"
