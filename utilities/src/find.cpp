/*
 * Finds the first or last place of a character in a text and returns its zero-based index or
 * CORVA_FIND_NOT_FOUND; the variants without a length measure the text and call the others.
 */
#include "corva/find.h"

#include <cstring>

extern "C" {

size_t corva_find(const char * str, char delimiter)
{
  if (str == nullptr) {
    return CORVA_FIND_NOT_FOUND;
  }
  return corva_findn(str, delimiter, std::strlen(str));
}

size_t corva_findn(const char * str, char delimiter, size_t n)
{
  if (str == nullptr || n == 0) {
    return CORVA_FIND_NOT_FOUND;
  }
  const void * found = std::memchr(str, delimiter, n);
  return found == nullptr ? CORVA_FIND_NOT_FOUND :
                            static_cast<size_t>(static_cast<const char *>(found) - str);
}

size_t corva_find_last(const char * str, char delimiter)
{
  if (str == nullptr) {
    return CORVA_FIND_NOT_FOUND;
  }
  return corva_find_lastn(str, delimiter, std::strlen(str));
}

size_t corva_find_lastn(const char * str, char delimiter, size_t n)
{
  if (str == nullptr || n == 0) {
    return CORVA_FIND_NOT_FOUND;
  }
  // Bounded by the text's own length: n may exceed it.
  for (size_t i = strnlen(str, n); i > 0; --i) {
    // i stays one above the index so the unsigned counter can stop at 0: in "a/b/c" the match
    // comes at i = 4 and returns 3.
    if (str[i - 1] == delimiter) {
      return i - 1;
    }
  }
  return CORVA_FIND_NOT_FOUND;
}

}  // extern "C"
