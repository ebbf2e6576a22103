#ifndef NEX__SRC__ENVIRONMENT_HPP_
#define NEX__SRC__ENVIRONMENT_HPP_

#include "corva/env.h"

namespace nex_detail
{

// Reads a variable into *value ("" when unset). False when the environment
// cannot be read.
inline bool read_env(const char * name, const char ** value)
{
  return corva_get_env(name, value) == nullptr;
}

}  // namespace nex_detail

#endif  // NEX__SRC__ENVIRONMENT_HPP_
