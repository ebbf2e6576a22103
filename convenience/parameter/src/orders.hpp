// Tables whose rows are gone through in more than one order keep each order
// as a column: the place of the row in that order. These walk such a column.

#ifndef NEXA_PARAMETER__ORDERS_HPP_
#define NEXA_PARAMETER__ORDERS_HPP_

#include <stddef.h>

namespace nexa_parameter_detail
{

// Whether the column gives every row its own place, 0 to N - 1.
template<typename Row, size_t N>
constexpr bool is_an_order(const Row (&rows)[N], int Row::* place)
{
  for (size_t at = 0; at < N; ++at) {
    size_t holders = 0;
    for (const Row & row : rows) {
      holders += row.*place == static_cast<int>(at) ? 1u : 0u;
    }
    if (holders != 1u) {
      return false;
    }
  }
  return true;
}

// Calls `visit` with every row in the order of the column.
template<typename Row, size_t N, typename Visit>
void in_order(const Row (&rows)[N], int Row::* place, const Visit & visit)
{
  for (size_t at = 0; at < N; ++at) {
    for (const Row & row : rows) {
      if (row.*place == static_cast<int>(at)) {
        visit(row);
      }
    }
  }
}

}  // namespace nexa_parameter_detail

#endif  // NEXA_PARAMETER__ORDERS_HPP_
