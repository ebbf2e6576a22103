/*
 * Gives the 16-bit string record and its sequence their C entry points, mostly as calls into the
 * shared templates. Sizes count 16-bit units, not bytes or characters, and capacity includes the
 * terminating 0 unit. Besides plain assignment it accepts raw bytes and can change a string's
 * length in place; both keep the rule that data[size] is 0 and capacity is size + 1. Sequences
 * reach the string functions through U16StringTraits.
 */
#include "zalidl_runtime/u16string.h"

#include <cstddef>
#include <cstdint>

#include "string_record.hpp"
#include "string_sequence.hpp"

namespace
{

using zalidl_runtime_detail::string_unit_t;

// The unit is uint16_t and not wchar_t, whose width differs between platforms.
static_assert(std::is_same_v<string_unit_t<zalidl_runtime_c__U16String>, uint16_t>);
static_assert(offsetof(zalidl_runtime_c__U16String, size) == sizeof(void *));
static_assert(offsetof(zalidl_runtime_c__U16String, capacity) == sizeof(void *) + sizeof(size_t));
static_assert(offsetof(zalidl_runtime_c__U16String__Sequence, size) == sizeof(void *));

struct U16StringTraits
{
  using Element = zalidl_runtime_c__U16String;
  // Raw memory is enough because a successful init writes all three fields of a slot, and a slot
  // whose init failed is never passed to fini.
  static constexpr bool kZeroFill = false;
  static bool init(Element * e) { return zalidl_runtime_c__U16String__init(e); }
  static void fini(Element * e) { zalidl_runtime_c__U16String__fini(e); }
  static bool are_equal(const Element * a, const Element * b)
  {
    return zalidl_runtime_c__U16String__are_equal(a, b);
  }
  static bool copy(const Element * in, Element * out)
  {
    return zalidl_runtime_c__U16String__copy(in, out);
  }
};

}  // namespace

extern "C" {

bool zalidl_runtime_c__U16String__init(zalidl_runtime_c__U16String * str)
{
  return zalidl_runtime_detail::string_init(str);
}

void zalidl_runtime_c__U16String__fini(zalidl_runtime_c__U16String * str)
{
  zalidl_runtime_detail::string_fini(str);
}

bool zalidl_runtime_c__U16String__are_equal(
  const zalidl_runtime_c__U16String * lhs, const zalidl_runtime_c__U16String * rhs)
{
  // Compares size units as bytes, so the terminator and any spare capacity play no part.
  return zalidl_runtime_detail::string_are_equal(lhs, rhs);
}

bool zalidl_runtime_c__U16String__assignn(
  zalidl_runtime_c__U16String * str, const uint16_t * value, size_t n)
{
  return zalidl_runtime_detail::string_assignn(str, value, n);
}

bool zalidl_runtime_c__U16String__assignn_from_char(
  zalidl_runtime_c__U16String * str, const char * value, size_t n)
{
  // Here n counts bytes, and an odd count would leave half a unit. Six bytes become 3 units with
  // capacity 4.
  if (str == nullptr || value == nullptr || n % 2 != 0) {
    return false;
  }
  // The bytes are taken as they are: no byte-order conversion, no alignment
  // needed of `value`.
  return zalidl_runtime_detail::string_assign_units(str, value, n / 2);
}

bool zalidl_runtime_c__U16String__assign(
  zalidl_runtime_c__U16String * str, const uint16_t * value)
{
  if (value == nullptr) {
    return false;
  }
  // The length stops at the first 0 unit, so text with embedded zeros needs assignn. A null str is
  // refused inside the call.
  return zalidl_runtime_detail::string_assignn(str, value, zalidl_runtime_c__U16String__len(value));
}

bool zalidl_runtime_c__U16String__copy(
  const zalidl_runtime_c__U16String * input, zalidl_runtime_c__U16String * output)
{
  // An input with null data is refused unless it is the output itself.
  return zalidl_runtime_detail::string_copy(input, output);
}

size_t zalidl_runtime_c__U16String__len(const uint16_t * value)
{
  if (value == nullptr) {
    return 0;
  }
  size_t n = 0;
  // The text must end in a 0 unit, as nothing else bounds the loop.
  while (value[n] != 0) {
    ++n;
  }
  return n;
}

// Changes the length and keeps the old units up to the smaller of the two sizes. Units added by
// growing have no set value until the caller writes them.
bool zalidl_runtime_c__U16String__resize(zalidl_runtime_c__U16String * str, size_t n)
{
  // The largest n whose n + 1 units a size_t still counts in bytes:
  // 0x7FFFFFFFFFFFFFFE with a 64-bit size_t, 0x7FFFFFFE with a 32-bit one.
  size_t bytes = 0;
  if (str == nullptr || !zalidl_runtime_detail::terminated_bytes(n, sizeof(uint16_t), &bytes)) {
    return false;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  // The result goes into a local first, so a failed call leaves the record's pointer, size and
  // capacity as they were.
  auto * data = static_cast<uint16_t *>(allocator.reallocate(str->data, bytes, allocator.state));
  if (data == nullptr) {
    return false;
  }
  // For n = 2 the block has 3 units, or 6 bytes, and the terminator goes into data[2]. For n = 0 a
  // single terminator unit remains, so data is not null.
  data[n] = 0;
  str->data = data;
  str->size = n;
  str->capacity = n + 1;
  return true;
}

bool zalidl_runtime_c__U16String__Sequence__init(
  zalidl_runtime_c__U16String__Sequence * sequence, size_t size)
{
  return zalidl_runtime_detail::string_sequence_init<U16StringTraits>(sequence, size);
}

void zalidl_runtime_c__U16String__Sequence__fini(zalidl_runtime_c__U16String__Sequence * sequence)
{
  zalidl_runtime_detail::string_sequence_fini<U16StringTraits>(sequence);
}

bool zalidl_runtime_c__U16String__Sequence__are_equal(
  const zalidl_runtime_c__U16String__Sequence * lhs,
  const zalidl_runtime_c__U16String__Sequence * rhs)
{
  return zalidl_runtime_detail::string_sequence_are_equal<U16StringTraits>(lhs, rhs);
}

bool zalidl_runtime_c__U16String__Sequence__copy(
  const zalidl_runtime_c__U16String__Sequence * input,
  zalidl_runtime_c__U16String__Sequence * output)
{
  // May fail halfway; output then has the new size with only the leading strings copied, and can
  // still be released.
  return zalidl_runtime_detail::string_sequence_copy<U16StringTraits>(input, output);
}

zalidl_runtime_c__U16String__Sequence * zalidl_runtime_c__U16String__Sequence__create(
  size_t size)
{
  return zalidl_runtime_detail::string_sequence_create<U16StringTraits,
    zalidl_runtime_c__U16String__Sequence>(size);
}

void zalidl_runtime_c__U16String__Sequence__destroy(
  zalidl_runtime_c__U16String__Sequence * sequence)
{
  zalidl_runtime_detail::string_sequence_destroy<U16StringTraits>(sequence);
}

}  // extern "C"
