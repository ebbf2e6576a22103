#include "zalidl_runtime/primitives_sequence.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "checked_size.hpp"
#include "corva/allocator.h"
#include "sequence_rules.hpp"

namespace
{

using zalidl_runtime_detail::clear_sequence;

template <typename Sequence>
using element_t = std::remove_pointer_t<decltype(Sequence::data)>;

template <typename Sequence>
bool sequence_init(Sequence * sequence, size_t size)
{
  if (sequence == nullptr) {
    return false;
  }
  if (size == 0) {
    clear_sequence(sequence);
    return true;
  }
  size_t bytes = 0;
  if (!zalidl_runtime_detail::checked_bytes(size, sizeof(element_t<Sequence>), &bytes)) {
    return false;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  void * data = allocator.allocate(bytes, allocator.state);
  if (data == nullptr) {
    return false;
  }
  // New elements are zero (false, 0, +0.0), never what the heap held: a bool
  // holding any other byte than 0 or 1 is undefined behaviour to read, and a
  // resize through the introspection type support hands out these elements.
  std::memset(data, 0, bytes);
  sequence->data = static_cast<element_t<Sequence> *>(data);
  sequence->size = size;
  sequence->capacity = size;
  return true;
}

template <typename Sequence>
void sequence_fini(Sequence * sequence)
{
  if (sequence == nullptr || sequence->data == nullptr) {
    return;
  }
  corva_allocator_t allocator = corva_get_default_allocator();
  allocator.deallocate(sequence->data, allocator.state);
  clear_sequence(sequence);
}

// Elements compare with the language's ==, never bytewise: IEEE equality makes
// NaN unequal to itself and +0 equal to -0, and an extended-precision long
// double carries padding bytes whose contents are not part of its value.
template <typename Sequence>
bool sequence_are_equal(const Sequence * lhs, const Sequence * rhs)
{
  return zalidl_runtime_detail::sequences_are_equal(
    lhs, rhs, [](const auto & a, const auto & b) { return a == b; });
}

template <typename Sequence>
bool sequence_copy(const Sequence * input, Sequence * output)
{
  using Element = element_t<Sequence>;
  if (input == nullptr || output == nullptr) {
    return false;
  }
  if (input == output) {
    return true;
  }
  if (input->size != 0 && input->data == nullptr) {
    return false;  // a size without data: nothing to copy from
  }
  size_t bytes = 0;
  if (!zalidl_runtime_detail::checked_bytes(input->size, sizeof(Element), &bytes)) {
    return false;
  }
  if (output->capacity < input->size) {
    corva_allocator_t allocator = corva_get_default_allocator();
    void * grown = allocator.reallocate(output->data, bytes, allocator.state);
    if (grown == nullptr) {
      return false;
    }
    output->data = static_cast<Element *>(grown);
    output->capacity = input->size;
  }
  if (bytes != 0) {
    std::memcpy(output->data, input->data, bytes);
  }
  output->size = input->size;
  return true;
}

// The records are laid out as the generated code and the type supports expect:
// data, size, capacity, with the element type of the kind.
#define ZALIDL_RUNTIME_CHECK_LAYOUT(STRUCT_NAME, TYPE_NAME) \
  static_assert(std::is_same_v<element_t<zalidl_runtime_c__##STRUCT_NAME##__Sequence>, \
    TYPE_NAME>); \
  static_assert(offsetof(zalidl_runtime_c__##STRUCT_NAME##__Sequence, size) == sizeof(void *)); \
  static_assert(offsetof(zalidl_runtime_c__##STRUCT_NAME##__Sequence, capacity) == \
    sizeof(void *) + sizeof(size_t));
ZALIDL_RUNTIME_C__FOR_EACH_PRIMITIVE_SEQUENCE(ZALIDL_RUNTIME_CHECK_LAYOUT)
#undef ZALIDL_RUNTIME_CHECK_LAYOUT

static_assert(sizeof(float) == 4 && sizeof(double) == 8 && sizeof(bool) == 1);
#if defined(__x86_64__)
// 80-bit extended precision, stored in 16 bytes.
static_assert(sizeof(long double) == 16);
#endif

}  // namespace

extern "C" {

#define ZALIDL_RUNTIME_DEFINE_PRIMITIVE_SEQUENCE(STRUCT_NAME, TYPE_NAME) \
  bool zalidl_runtime_c__##STRUCT_NAME##__Sequence__init( \
    zalidl_runtime_c__##STRUCT_NAME##__Sequence * sequence, size_t size) \
  { \
    return sequence_init(sequence, size); \
  } \
  void zalidl_runtime_c__##STRUCT_NAME##__Sequence__fini( \
    zalidl_runtime_c__##STRUCT_NAME##__Sequence * sequence) \
  { \
    sequence_fini(sequence); \
  } \
  bool zalidl_runtime_c__##STRUCT_NAME##__Sequence__are_equal( \
    const zalidl_runtime_c__##STRUCT_NAME##__Sequence * lhs, \
    const zalidl_runtime_c__##STRUCT_NAME##__Sequence * rhs) \
  { \
    return sequence_are_equal(lhs, rhs); \
  } \
  bool zalidl_runtime_c__##STRUCT_NAME##__Sequence__copy( \
    const zalidl_runtime_c__##STRUCT_NAME##__Sequence * input, \
    zalidl_runtime_c__##STRUCT_NAME##__Sequence * output) \
  { \
    return sequence_copy(input, output); \
  }
ZALIDL_RUNTIME_C__FOR_EACH_PRIMITIVE_SEQUENCE(ZALIDL_RUNTIME_DEFINE_PRIMITIVE_SEQUENCE)
#undef ZALIDL_RUNTIME_DEFINE_PRIMITIVE_SEQUENCE

}  // extern "C"
