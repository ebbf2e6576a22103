#ifndef TELA__SRC__NAME_CHECKS_H_
#define TELA__SRC__NAME_CHECKS_H_

// Character classes of the name rules. They are ASCII classes on purpose: a
// name must mean the same thing whatever the process's locale.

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

}  // namespace tela_detail

#endif  // TELA__SRC__NAME_CHECKS_H_
