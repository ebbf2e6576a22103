#ifndef ZALIDL_RUNTIME__SRC__STRING_RECORD_HPP_
#define ZALIDL_RUNTIME__SRC__STRING_RECORD_HPP_

// The rules shared by the 8-bit and the 16-bit string records: one template per
// operation over the record type, instantiated once behind each exported C name.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "checked_size.hpp"
#include "corva/allocator.h"
#include "fatal.hpp"

namespace zalidl_runtime_detail
{

template <typename Record>
using string_unit_t = std::remove_pointer_t<decltype(Record::data)>;

template <typename Record>
bool string_init(Record * str)
{
  using Unit = string_unit_t<Record>;
  if (str == nullptr) {
    return false;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  auto * data = static_cast<Unit *>(allocator.allocate(sizeof(Unit), allocator.state));
  if (data == nullptr) {
    return false;
  }
  data[0] = 0;
  str->data = data;
  str->size = 0;
  str->capacity = 1;
  return true;
}

template <typename Record>
void string_fini(Record * str)
{
  if (str == nullptr) {
    return;
  }
  if (str->data != nullptr) {
    if (str->capacity == 0) {
      fatal_string_condition(kCapacityZeroForData);
    }
    corva_allocator_t allocator = corva_get_default_allocator();
    allocator.deallocate(str->data, allocator.state);
    str->data = nullptr;
    str->size = 0;
    str->capacity = 0;
    return;
  }
  if (str->size != 0) {
    fatal_string_condition(kSizeNonZeroWithoutData);
  }
  if (str->capacity != 0) {
    fatal_string_condition(kCapacityNonZeroWithoutData);
  }
}

template <typename Record>
bool string_are_equal(const Record * lhs, const Record * rhs)
{
  using Unit = string_unit_t<Record>;
  if (lhs == nullptr || rhs == nullptr || lhs->size != rhs->size) {
    return false;
  }
  if (lhs->size == 0) {
    return true;
  }
  if (lhs->data == nullptr || rhs->data == nullptr) {
    return false;  // a size without data: a broken record never equals anything
  }
  return std::memcmp(lhs->data, rhs->data, lhs->size * sizeof(Unit)) == 0;
}

// True when `bytes` points into the block the record owns.
template <typename Record>
bool points_into(const Record * str, const void * bytes)
{
  using Unit = string_unit_t<Record>;
  if (str->data == nullptr) {
    return false;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(str->data);
  const auto end = begin + str->capacity * sizeof(Unit);
  const auto at = reinterpret_cast<std::uintptr_t>(bytes);
  return at >= begin && at < end;
}

// Makes the record hold `units` units copied from `source` and a terminating 0
// unit. The caller has checked its arguments.
template <typename Record>
bool string_assign_units(Record * str, const void * source, size_t units)
{
  using Unit = string_unit_t<Record>;
  size_t bytes = 0;
  if (!terminated_bytes(units, sizeof(Unit), &bytes)) {
    return false;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  Unit * data = nullptr;
  if (points_into(str, source)) {
    // The source is part of the block about to change size: a reallocation may
    // move or cut it before it is read, so the text goes into a fresh block and
    // the old one is released only after the copy.
    data = static_cast<Unit *>(allocator.allocate(bytes, allocator.state));
    if (data == nullptr) {
      return false;
    }
    std::memcpy(data, source, units * sizeof(Unit));
    allocator.deallocate(str->data, allocator.state);
  } else {
    data = static_cast<Unit *>(allocator.reallocate(str->data, bytes, allocator.state));
    if (data == nullptr) {
      return false;
    }
    if (units != 0) {
      std::memcpy(data, source, units * sizeof(Unit));
    }
  }
  data[units] = 0;
  str->data = data;
  str->size = units;
  str->capacity = units + 1;
  return true;
}

template <typename Record>
bool string_assignn(Record * str, const string_unit_t<Record> * value, size_t n)
{
  if (str == nullptr || value == nullptr) {
    return false;
  }
  return string_assign_units(str, value, n);
}

template <typename Record>
bool string_copy(const Record * input, Record * output)
{
  if (input == nullptr || output == nullptr) {
    return false;
  }
  if (input == output) {
    return true;  // already a copy of itself; reassigning would read freed memory
  }
  return string_assignn(output, input->data, input->size);
}

}  // namespace zalidl_runtime_detail

#endif  // ZALIDL_RUNTIME__SRC__STRING_RECORD_HPP_
