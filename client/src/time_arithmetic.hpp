#ifndef NEX__SRC__TIME_ARITHMETIC_HPP_
#define NEX__SRC__TIME_ARITHMETIC_HPP_

// Nanosecond arithmetic that stops at the 64-bit limits. A simulated clock can
// be set to any value and a timer's schedule runs on without end, so a sum or
// difference of two times must never wrap round into the opposite sign.

#include <cstdint>
#include <limits>

namespace nex_detail
{

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

inline int64_t saturating_add(int64_t a, int64_t b)
{
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? kMax : kMin;
  }
  return sum;
}

inline int64_t saturating_sub(int64_t a, int64_t b)
{
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) {
    return b < 0 ? kMax : kMin;
  }
  return difference;
}

}  // namespace nex_detail

#endif  // NEX__SRC__TIME_ARITHMETIC_HPP_
