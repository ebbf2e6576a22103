/*
 * Gives the 8-bit string record and its sequence their C entry points, each a thin call into the
 * shared templates. Work on the elements of a sequence comes back through StringTraits to the
 * exported string functions, so a string inside an array follows the same rules as a lone one. A
 * record's fields must hold valid values, as init leaves them, before it is assigned to or
 * released, because both steps read its data pointer.
 */
#include "zalidl_runtime/string.h"

#include <cstddef>
#include <cstring>

#include "string_record.hpp"
#include "string_sequence.hpp"

namespace
{

using zalidl_runtime_detail::string_unit_t;

// C callers and the templates must agree on the record: char units, then size and capacity
// straight after the pointer with no padding. A changed type or field order stops the build here.
static_assert(std::is_same_v<string_unit_t<zalidl_runtime_c__String>, char>);
static_assert(offsetof(zalidl_runtime_c__String, data) == 0);
static_assert(offsetof(zalidl_runtime_c__String, size) == sizeof(void *));
static_assert(offsetof(zalidl_runtime_c__String, capacity) == sizeof(void *) + sizeof(size_t));
static_assert(offsetof(zalidl_runtime_c__String__Sequence, size) == sizeof(void *));

struct StringTraits
{
  using Element = zalidl_runtime_c__String;
  // Zeroed slots still need init: a zeroed record has no block and so no terminating 0.
  static constexpr bool kZeroFill = true;
  static bool init(Element * e) { return zalidl_runtime_c__String__init(e); }
  static void fini(Element * e) { zalidl_runtime_c__String__fini(e); }
  static bool are_equal(const Element * a, const Element * b)
  {
    return zalidl_runtime_c__String__are_equal(a, b);
  }
  static bool copy(const Element * in, Element * out)
  {
    return zalidl_runtime_c__String__copy(in, out);
  }
};

}  // namespace

extern "C" {

bool zalidl_runtime_c__String__init(zalidl_runtime_c__String * str)
{
  return zalidl_runtime_detail::string_init(str);
}

void zalidl_runtime_c__String__fini(zalidl_runtime_c__String * str)
{
  // Null data is accepted only with size 0 and capacity 0, and data only with a non-zero capacity;
  // other combinations are fatal. The fields end up zero, so a second call does nothing.
  zalidl_runtime_detail::string_fini(str);
}

bool zalidl_runtime_c__String__are_equal(
  const zalidl_runtime_c__String * lhs, const zalidl_runtime_c__String * rhs)
{
  return zalidl_runtime_detail::string_are_equal(lhs, rhs);
}

bool zalidl_runtime_c__String__assignn(
  zalidl_runtime_c__String * str, const char * value, size_t n)
{
  // Zero bytes within the n are copied like others: "abc" with n = 2 gives size 2 and capacity 3.
  return zalidl_runtime_detail::string_assignn(str, value, n);
}

bool zalidl_runtime_c__String__assign(zalidl_runtime_c__String * str, const char * value)
{
  // Must come before strlen, which may not be given a null pointer.
  if (str == nullptr || value == nullptr) {
    return false;
  }
  return zalidl_runtime_detail::string_assignn(str, value, std::strlen(value));
}

bool zalidl_runtime_c__String__copy(
  const zalidl_runtime_c__String * input, zalidl_runtime_c__String * output)
{
  return zalidl_runtime_detail::string_copy(input, output);
}

bool zalidl_runtime_c__String__Sequence__init(
  zalidl_runtime_c__String__Sequence * sequence, size_t size)
{
  return zalidl_runtime_detail::string_sequence_init<StringTraits>(sequence, size);
}

void zalidl_runtime_c__String__Sequence__fini(zalidl_runtime_c__String__Sequence * sequence)
{
  zalidl_runtime_detail::string_sequence_fini<StringTraits>(sequence);
}

bool zalidl_runtime_c__String__Sequence__are_equal(
  const zalidl_runtime_c__String__Sequence * lhs,
  const zalidl_runtime_c__String__Sequence * rhs)
{
  return zalidl_runtime_detail::string_sequence_are_equal<StringTraits>(lhs, rhs);
}

bool zalidl_runtime_c__String__Sequence__copy(
  const zalidl_runtime_c__String__Sequence * input,
  zalidl_runtime_c__String__Sequence * output)
{
  return zalidl_runtime_detail::string_sequence_copy<StringTraits>(input, output);
}

zalidl_runtime_c__String__Sequence * zalidl_runtime_c__String__Sequence__create(size_t size)
{
  return zalidl_runtime_detail::string_sequence_create<StringTraits,
    zalidl_runtime_c__String__Sequence>(size);
}

void zalidl_runtime_c__String__Sequence__destroy(zalidl_runtime_c__String__Sequence * sequence)
{
  zalidl_runtime_detail::string_sequence_destroy<StringTraits>(sequence);
}

}  // extern "C"
