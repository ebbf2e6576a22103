/*
 * Reports the process id and the program's name, cut from the invocation name and duplicated with
 * the caller's allocator.
 */
#include "corva/process.h"

#include <cstring>

#include "corva/strdup.h"
#include "platform.hpp"

extern "C" {

int corva_get_pid(void) { return static_cast<int>(corva_detail::platform::process_id()); }

char * corva_get_executable_name(corva_allocator_t allocator)
{
  if (!corva_allocator_is_valid(&allocator)) {
    return nullptr;
  }
  const char * invoked_as = corva_detail::platform::invocation_name();
  if (invoked_as == nullptr) {
    return nullptr;
  }
  // "/usr/bin/tool" gives "tool"; without a slash the whole name is kept.
  const char * last_slash = std::strrchr(invoked_as, '/');
  return corva_strdup(last_slash != nullptr ? last_slash + 1 : invoked_as, allocator);
}

}  // extern "C"
