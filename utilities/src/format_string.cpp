/*
 * Formats into a newly allocated string of exactly the size needed, measuring first and printing
 * second; the caller frees it through the same allocator.
 */
#include "corva/format_string.h"

#include <cstdarg>
#include <cstdio>

extern "C" {

char * corva_format_string_limit(
  corva_allocator_t allocator, size_t limit, const char * format, ...)
{
  if (format == nullptr || !corva_allocator_is_valid(&allocator)) {
    return nullptr;
  }
  va_list args;
  va_start(args, format);
  va_list measure;
  // Measuring uses up its list, so it gets a copy and args remains for the real print.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);

  char * text = nullptr;
  // Refuse rather than cut: a shortened entity name would name another entity.
  if (length >= 0 && static_cast<size_t>(length) < limit) {
    // The limit counts the NUL too: with limit 8, seven characters pass and eight give null.
    const size_t size = static_cast<size_t>(length) + 1;
    text = static_cast<char *>(allocator.allocate(size, allocator.state));
    if (text != nullptr && std::vsnprintf(text, size, format, args) != length) {
      allocator.deallocate(text, allocator.state);
      text = nullptr;
    }
  }
  va_end(args);
  return text;
}

}  // extern "C"
