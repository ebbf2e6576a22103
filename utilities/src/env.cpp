/*
 * Reads and sets environment variables through the platform layer, after checking that a name was
 * given.
 */
#include "corva/env.h"

#include "platform.hpp"

extern "C" {

// Null means success and a text describes the failure. An unset variable gives "", so callers
// cannot tell it from an empty one.
const char * corva_get_env(const char * env_name, const char ** env_value)
{
  if (env_name == nullptr) {
    return "argument env_name is null";
  }
  if (env_value == nullptr) {
    return "argument env_value is null";
  }
  const char * value = corva_detail::platform::get_env(env_name);
  *env_value = value != nullptr ? value : "";
  return nullptr;
}

bool corva_set_env(const char * env_name, const char * env_value)
{
  if (env_name == nullptr) {
    return false;
  }
  return corva_detail::platform::set_env(env_name, env_value);
}

const char * corva_get_home_dir(void)
{
  const char * home = corva_detail::platform::get_env("HOME");
  // An empty HOME counts as unset.
  return home != nullptr && home[0] != '\0' ? home : nullptr;
}

}  // extern "C"
