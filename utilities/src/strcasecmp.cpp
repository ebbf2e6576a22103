/*
 * Compares texts ignoring case through the platform layer; the order goes into value, while the
 * return is 0, or -1 with nothing written when a pointer is null.
 */
#include "corva/strcasecmp.h"

#include "platform.hpp"

extern "C" {

int corva_strcasecmp(const char * s1, const char * s2, int * value)
{
  if (s1 == nullptr || s2 == nullptr || value == nullptr) {
    return -1;
  }
  *value = corva_detail::platform::strcasecmp(s1, s2);
  return 0;
}

int corva_strncasecmp(const char * s1, const char * s2, size_t n, int * value)
{
  if (s1 == nullptr || s2 == nullptr || value == nullptr) {
    return -1;
  }
  *value = corva_detail::platform::strncasecmp(s1, s2, n);
  return 0;
}

}  // extern "C"
