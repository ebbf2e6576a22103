#ifndef ZALIDL_RUNTIME__SRC__SEQUENCE_RULES_HPP_
#define ZALIDL_RUNTIME__SRC__SEQUENCE_RULES_HPP_

// Rules every sequence kind follows, whatever its elements.

#include <cstddef>

namespace zalidl_runtime_detail
{

// The record of a sequence that holds no array.
template <typename Sequence>
void clear_sequence(Sequence * sequence)
{
  sequence->data = nullptr;
  sequence->size = 0;
  sequence->capacity = 0;
}

// Equal sizes and, in order, elements that `equal` finds equal. Two empty
// sequences are equal whatever their arrays; a size without an array equals
// nothing.
template <typename Sequence, typename Equal>
bool sequences_are_equal(const Sequence * lhs, const Sequence * rhs, Equal equal)
{
  if (lhs == nullptr || rhs == nullptr || lhs->size != rhs->size) {
    return false;
  }
  if (lhs->size == 0) {
    return true;
  }
  if (lhs->data == nullptr || rhs->data == nullptr) {
    return false;
  }
  for (size_t i = 0; i < lhs->size; ++i) {
    if (!equal(lhs->data[i], rhs->data[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace zalidl_runtime_detail

#endif  // ZALIDL_RUNTIME__SRC__SEQUENCE_RULES_HPP_
