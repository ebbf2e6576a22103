#ifndef TELA__SRC__NAME_CHECKS_HPP_
#define TELA__SRC__NAME_CHECKS_HPP_

// What the name checks share: the character classes of the name rules, the
// way a fault is reported, and the unsized form of every check.
//
// The classes are ASCII classes on purpose: a name must mean the same thing
// whatever the process's locale.

#include <cstddef>
#include <cstring>

#include "tela/ret_types.h"

namespace tela_detail
{

constexpr bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

constexpr bool is_alpha(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_name_character(char c)
{
  return is_alpha(c) || is_digit(c) || c == '_';
}

// Stores a check's result, and where the fault stands when the caller asked.
inline void report(int * result, size_t * index, int value, size_t position)
{
  *result = value;
  if (index != nullptr) {
    *index = position;
  }
}

using SizedCheck = tela_ret_t (*)(const char *, size_t, int *, size_t *);

// A check of a NUL-terminated name: the sized check over its whole text.
inline tela_ret_t check_terminated(
  SizedCheck check, const char * name, int * validation_result, size_t * invalid_index)
{
  if (name == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  return check(name, std::strlen(name), validation_result, invalid_index);
}

}  // namespace tela_detail

#endif  // TELA__SRC__NAME_CHECKS_HPP_
