// The record functions that are the same for every generated record: create,
// destroy and the six sequence functions, written once here and instantiated
// by each generated unit under its record's exported C names. C++ only: the
// generated units include it, applications never do.
#ifndef ZALIDL_GENERATOR_C__RECORD_FUNCTIONS_HPP_
#define ZALIDL_GENERATOR_C__RECORD_FUNCTIONS_HPP_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "corva/allocator.h"
#include "zalidl_runtime/u16string.h"

namespace zalidl_generator_support_detail
{

// Everything the templates need to know of one record type R and its
// sequence record S. kInitIsTrivial: R's init does nothing (numbers only, no
// defaults), so zeroed memory already is an initialised R and finalising one
// has nothing to release.
template <typename R, typename S, bool (*Init)(R *), void (*Fini)(R *),
  bool (*AreEqual)(const R *, const R *), bool (*Copy)(const R *, R *), bool kInitIsTrivial>
struct RecordTraits
{
  using Record = R;
  using Sequence = S;
  static bool init(R * r) { return Init(r); }
  static void fini(R * r) { Fini(r); }
  static bool are_equal(const R * a, const R * b) { return AreEqual(a, b); }
  static bool copy(const R * in, R * out) { return Copy(in, out); }
  static constexpr bool init_is_trivial = kInitIsTrivial;
};

// Initialises n elements of a fixed array in index order; when one fails the
// ones before it are finalised again, last first.
template <typename E>
bool init_array(E * elements, size_t n, bool (*init)(E *), void (*fini)(E *))
{
  for (size_t i = 0; i < n; ++i) {
    if (!init(&elements[i])) {
      for (size_t j = i; j > 0; --j) {
        fini(&elements[j - 1]);
      }
      return false;
    }
  }
  return true;
}

template <typename E>
void fini_array(E * elements, size_t n, void (*fini)(E *))
{
  for (size_t i = 0; i < n; ++i) {
    fini(&elements[i]);
  }
}

// Assigns a wide-text default given as its 16-bit units, terminator included.
inline bool assign_u16(zalidl_runtime_c__U16String * str, std::initializer_list<uint16_t> units)
{
  return zalidl_runtime_c__U16String__assignn(str, units.begin(), units.size() - 1);
}

template <typename T>
typename T::Record * create()
{
  using R = typename T::Record;
  corva_allocator_t allocator = corva_get_default_allocator();
  R * msg = static_cast<R *>(allocator.allocate(sizeof(R), allocator.state));
  if (msg == nullptr) {
    return nullptr;
  }
  memset(msg, 0, sizeof(R));
  if (!T::init(msg)) {
    allocator.deallocate(msg, allocator.state);
    return nullptr;
  }
  return msg;
}

template <typename T>
void destroy(typename T::Record * msg)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  if (msg != nullptr) {
    T::fini(msg);
  }
  allocator.deallocate(msg, allocator.state);
}

// Initialises the elements [from, to) of an array in index order; when one
// fails the ones of this call before it are finalised again, last first.
template <typename T>
bool init_elements(typename T::Record * data, size_t from, size_t to)
{
  if (T::init_is_trivial) {
    return true;
  }
  for (size_t i = from; i < to; ++i) {
    if (!T::init(&data[i])) {
      for (size_t j = i; j > from; --j) {
        T::fini(&data[j - 1]);
      }
      return false;
    }
  }
  return true;
}

template <typename T>
bool sequence_init(typename T::Sequence * array, size_t size)
{
  using R = typename T::Record;
  if (array == nullptr) {
    return false;
  }
  if (size == 0) {
    array->data = nullptr;
    array->size = 0;
    array->capacity = 0;
    return true;
  }
  if (size > SIZE_MAX / sizeof(R)) {
    return false;  // the byte count would wrap around
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  R * data = static_cast<R *>(allocator.zero_allocate(size, sizeof(R), allocator.state));
  if (data == nullptr) {
    return false;
  }
  if (!init_elements<T>(data, 0, size)) {
    allocator.deallocate(data, allocator.state);
    return false;
  }
  array->data = data;
  array->size = size;
  array->capacity = size;
  return true;
}

template <typename T>
void sequence_fini(typename T::Sequence * array)
{
  if (array == nullptr || array->data == nullptr) {
    return;
  }
  if (!T::init_is_trivial) {
    for (size_t i = 0; i < array->capacity; ++i) {
      T::fini(&array->data[i]);
    }
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  allocator.deallocate(array->data, allocator.state);
  array->data = nullptr;
  array->size = 0;
  array->capacity = 0;
}

template <typename T>
bool sequence_are_equal(const typename T::Sequence * lhs, const typename T::Sequence * rhs)
{
  if (lhs == nullptr || rhs == nullptr || lhs->size != rhs->size) {
    return false;
  }
  for (size_t i = 0; i < lhs->size; ++i) {
    if (!T::are_equal(&lhs->data[i], &rhs->data[i])) {
      return false;
    }
  }
  return true;
}

template <typename T>
bool sequence_copy(const typename T::Sequence * input, typename T::Sequence * output)
{
  using R = typename T::Record;
  if (input == nullptr || output == nullptr) {
    return false;
  }
  if (input == output) {
    return true;  // a copy onto itself has nothing to do
  }
  const size_t size = input->size;
  if (output->capacity < size) {
    if (size > SIZE_MAX / sizeof(R)) {
      return false;  // the byte count would wrap around
    }
    corva_allocator_t allocator = corva_get_default_allocator();
    R * data = static_cast<R *>(
      allocator.reallocate(output->data, size * sizeof(R), allocator.state));
    if (data == nullptr) {
      return false;
    }
    output->data = data;
    // Fresh slots start from zero bytes, as the slots of a sequence init do.
    memset(&data[output->capacity], 0, (size - output->capacity) * sizeof(R));
    if (!init_elements<T>(data, output->capacity, size)) {
      return false;
    }
    output->capacity = size;
  }
  output->size = size;
  for (size_t i = 0; i < size; ++i) {
    if (!T::copy(&input->data[i], &output->data[i])) {
      return false;
    }
  }
  return true;
}

template <typename T>
typename T::Sequence * sequence_create(size_t size)
{
  using S = typename T::Sequence;
  corva_allocator_t allocator = corva_get_default_allocator();
  S * array = static_cast<S *>(allocator.allocate(sizeof(S), allocator.state));
  if (array == nullptr) {
    return nullptr;
  }
  if (!sequence_init<T>(array, size)) {
    allocator.deallocate(array, allocator.state);
    return nullptr;
  }
  return array;
}

template <typename T>
void sequence_destroy(typename T::Sequence * array)
{
  corva_allocator_t allocator = corva_get_default_allocator();
  if (array != nullptr) {
    sequence_fini<T>(array);
  }
  allocator.deallocate(array, allocator.state);
}

}  // namespace zalidl_generator_support_detail

#endif  // ZALIDL_GENERATOR_C__RECORD_FUNCTIONS_HPP_
