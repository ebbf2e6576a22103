#ifndef NEX__SRC__NAME_CHARACTERS_HPP_
#define NEX__SRC__NAME_CHARACTERS_HPP_

// Character classes of the name rules. They are ASCII classes on purpose: a
// name must mean the same thing whatever the process's locale.

namespace nex_detail
{

constexpr bool is_digit(char c)
{
  return c >= '0' && c <= '9';
}

constexpr bool is_alpha(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_alnum(char c)
{
  return is_alpha(c) || is_digit(c);
}

}  // namespace nex_detail

#endif  // NEX__SRC__NAME_CHARACTERS_HPP_
