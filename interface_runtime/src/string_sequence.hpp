/*
 * Manages arrays of string records that each own a block of their own, so array memory and element
 * lifetime are handled in step. The rule that ties the functions together is that every slot below
 * capacity, not just below size, is an initialised string. Init and copy establish it, copy relies
 * on it when it assigns into existing slots, and fini uses it to know what to release.
 */
#ifndef ZALIDL_RUNTIME__SRC__STRING_SEQUENCE_HPP_
#define ZALIDL_RUNTIME__SRC__STRING_SEQUENCE_HPP_

// The sequence rules shared by the 8-bit and the 16-bit string sequences. Each
// element is handled by its string kind's exported functions, given by Traits:
//   Element, kZeroFill (allocate the array with zero_allocate), init, fini,
//   are_equal, copy.

#include <cstddef>

#include "checked_size.hpp"
#include "corva/allocator.h"
#include "sequence_rules.hpp"

namespace zalidl_runtime_detail
{

template <typename Traits, typename Sequence>
bool string_sequence_init(Sequence * sequence, size_t size)
{
  using Element = typename Traits::Element;
  if (sequence == nullptr) {
    return false;
  }
  if (size == 0) {
    clear_sequence(sequence);
    return true;
  }
  // The product is checked for both allocation paths, though only the plain one uses the result.
  size_t bytes = 0;
  if (!checked_bytes(size, sizeof(Element), &bytes)) {
    return false;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  void * block = Traits::kZeroFill ?
    allocator.zero_allocate(size, sizeof(Element), allocator.state) :
    allocator.allocate(bytes, allocator.state);
  if (block == nullptr) {
    return false;
  }
  auto * data = static_cast<Element *>(block);
  for (size_t i = 0; i < size; ++i) {
    if (!Traits::init(&data[i])) {
      // Undoes only the slots that succeeded: if slot 2 fails, slots 1 and 0 are released and slot
      // 2 is left alone. The sequence itself has not been written yet.
      while (i-- > 0) {
        Traits::fini(&data[i]);
      }
      allocator.deallocate(data, allocator.state);
      return false;
    }
  }
  sequence->data = data;
  sequence->size = size;
  sequence->capacity = size;
  return true;
}

template <typename Traits, typename Sequence>
void string_sequence_fini(Sequence * sequence)
{
  if (sequence == nullptr || sequence->data == nullptr) {
    return;
  }
  // Runs to capacity because slots past size still own blocks: copying 3 strings into an array of
  // 5 leaves size 3 but 5 strings to release.
  for (size_t i = 0; i < sequence->capacity; ++i) {
    Traits::fini(&sequence->data[i]);
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  allocator.deallocate(sequence->data, allocator.state);
  clear_sequence(sequence);
}

template <typename Traits, typename Sequence>
bool string_sequence_are_equal(const Sequence * lhs, const Sequence * rhs)
{
  using Element = typename Traits::Element;
  return sequences_are_equal(
    lhs, rhs, [](const Element & a, const Element & b) { return Traits::are_equal(&a, &b); });
}

template <typename Traits, typename Sequence>
bool string_sequence_copy(const Sequence * input, Sequence * output)
{
  using Element = typename Traits::Element;
  if (input == nullptr || output == nullptr) {
    return false;
  }
  if (input == output) {
    return true;
  }
  if (input->size != 0 && input->data == nullptr) {
    return false;  // a size without data: nothing to copy from
  }
  // A large enough array is reused, and its surplus strings stay initialised for a later copy.
  if (output->capacity < input->size) {
    size_t bytes = 0;
    if (!checked_bytes(input->size, sizeof(Element), &bytes)) {
      return false;
    }
    corva_allocator_t allocator = corva_get_default_allocator();
    auto * grown =
      static_cast<Element *>(allocator.reallocate(output->data, bytes, allocator.state));
    if (grown == nullptr) {
      return false;
    }
    // Stored at once, since the old block may be gone after the reallocation and a later failure
    // still returns a usable record.
    output->data = grown;
    // Only the added slots are initialised; the ones below the old capacity keep their strings and
    // blocks.
    for (size_t i = output->capacity; i < input->size; ++i) {
      if (!Traits::init(&grown[i])) {
        // The array stays enlarged but the new slots lie beyond the capacity
        // again, so nothing counts them as elements.
        while (i-- > output->capacity) {
          Traits::fini(&grown[i]);
        }
        return false;
      }
    }
    // Raised only when all new slots are ready, as the rollback above needs the old value: with
    // capacity 2 and a failure at slot 4, it releases 3 and 2.
    output->capacity = input->size;
  }
  output->size = input->size;
  // A failure here leaves the new size and the strings already copied in place; every slot is
  // still valid for fini.
  for (size_t i = 0; i < input->size; ++i) {
    if (!Traits::copy(&input->data[i], &output->data[i])) {
      return false;
    }
  }
  return true;
}

template <typename Traits, typename Sequence>
Sequence * string_sequence_create(size_t size)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  auto * sequence = static_cast<Sequence *>(allocator.allocate(sizeof(Sequence), allocator.state));
  if (sequence == nullptr) {
    return nullptr;
  }
  if (!string_sequence_init<Traits>(sequence, size)) {
    allocator.deallocate(sequence, allocator.state);
    return nullptr;
  }
  return sequence;
}

template <typename Traits, typename Sequence>
void string_sequence_destroy(Sequence * sequence)
{
  if (sequence == nullptr) {
    return;
  }
  // The array goes first because its pointer lives in the record freed below.
  string_sequence_fini<Traits>(sequence);
  corva_allocator_t allocator = corva_get_default_allocator();
  allocator.deallocate(sequence, allocator.state);
}

}  // namespace zalidl_runtime_detail

#endif  // ZALIDL_RUNTIME__SRC__STRING_SEQUENCE_HPP_
