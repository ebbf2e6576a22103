/*
 * Formats text into a caller's buffer; the variadic entry passes its argument list to the va_list
 * one, which checks the arguments.
 */
#include "corva/snprintf.h"

#include <cerrno>
#include <cstdio>

extern "C" {

int corva_snprintf(char * buffer, size_t buffer_size, const char * format, ...)
{
  va_list args;
  va_start(args, format);
  int printed = corva_vsnprintf(buffer, buffer_size, format, args);
  va_end(args);
  return printed;
}

int corva_vsnprintf(char * buffer, size_t buffer_size, const char * format, va_list args)
{
  // A null buffer with size zero asks for the length alone: "%d" with 1234 returns 4.
  const bool length_only = buffer == nullptr && buffer_size == 0;
  if (format == nullptr || (!length_only && (buffer == nullptr || buffer_size == 0))) {
    errno = EINVAL;
    return -1;
  }
  return std::vsnprintf(buffer, buffer_size, format, args);
}

}  // extern "C"
