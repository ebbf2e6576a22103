// What the walk and the type text need to know of a member's kind: the element
// size and alignment of each introspection type id, and the shape of a member.
#ifndef PIXO_UTILITIES__SRC__MEMBER_KINDS_HPP_
#define PIXO_UTILITIES__SRC__MEMBER_KINDS_HPP_

#include <stddef.h>
#include <stdint.h>

#include "zalidl_runtime/string.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_runtime/u16string.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

namespace pixo_utilities_detail
{

using Members = zalidl_typesupport_introspection_c__MessageMembers;
using Member = zalidl_typesupport_introspection_c__MessageMember;

// Type ids 0 to 18 are known; anything above is refused before it indexes a table.
constexpr uint8_t kLastTypeId = ZALIDL_FIELD_TYPE_MESSAGE;

struct ElementKind
{
  size_t size;
  size_t alignment;
};

// Per type id: one element of a sequence of that kind (one character for a
// string, one record for a wide string; a message's size comes from its
// members record).
constexpr ElementKind kElementKinds[kLastTypeId + 1] = {
  {0, 1},                                                                    // 0 none
  {sizeof(float), alignof(float)},                                           // 1 float32
  {sizeof(double), alignof(double)},                                         // 2 float64
  {sizeof(long double), alignof(long double)},                               // 3 long double
  {sizeof(char), alignof(char)},                                             // 4 char
  {sizeof(uint16_t), alignof(uint16_t)},                                     // 5 wchar
  {sizeof(bool), alignof(bool)},                                             // 6 bool
  {sizeof(uint8_t), alignof(uint8_t)},                                       // 7 byte
  {sizeof(uint8_t), alignof(uint8_t)},                                       // 8 uint8
  {sizeof(int8_t), alignof(int8_t)},                                         // 9 int8
  {sizeof(uint16_t), alignof(uint16_t)},                                     // 10 uint16
  {sizeof(int16_t), alignof(int16_t)},                                       // 11 int16
  {sizeof(uint32_t), alignof(uint32_t)},                                     // 12 uint32
  {sizeof(int32_t), alignof(int32_t)},                                       // 13 int32
  {sizeof(uint64_t), alignof(uint64_t)},                                     // 14 uint64
  {sizeof(int64_t), alignof(int64_t)},                                       // 15 int64
  {sizeof(char), alignof(char)},                                             // 16 string
  {sizeof(zalidl_runtime_c__U16String), alignof(zalidl_runtime_c__U16String)},  // 17 wstring
  {0, 1},                                                                    // 18 message
};

// Strings and every kind of sequence share this layout, which the walk
// writes through.
struct BlockRecord
{
  void * data;
  size_t size;
  size_t capacity;
};
static_assert(sizeof(BlockRecord) == sizeof(zalidl_runtime_c__String) &&
  offsetof(BlockRecord, size) == offsetof(zalidl_runtime_c__String, size) &&
  offsetof(BlockRecord, capacity) == offsetof(zalidl_runtime_c__String, capacity),
  "a string record is data, size, capacity");
static_assert(sizeof(BlockRecord) == sizeof(zalidl_runtime_c__String__Sequence) &&
  offsetof(BlockRecord, capacity) == offsetof(zalidl_runtime_c__String__Sequence, capacity),
  "a sequence record is data, size, capacity");

// A sequence, bounded or not; a fixed array is not one.
inline bool is_sequence(const Member & member)
{
  return member.is_array && (member.array_size == 0 || member.is_upper_bound);
}

// The members record behind a member's nested handle; null when it has none.
inline const Members * nested_members(const Member & member)
{
  const zalidl_message_type_support_t * handle = get_message_typesupport_handle(
    member.nested_type_support, zalidl_typesupport_introspection_c__identifier);
  return handle != nullptr ? static_cast<const Members *>(handle->data) : nullptr;
}

// The members record of a type support's introspection form; null when none.
inline const Members * members_of(const zalidl_message_type_support_t * type_support)
{
  const zalidl_message_type_support_t * handle =
    get_message_typesupport_handle(type_support, zalidl_typesupport_introspection_c__identifier);
  return handle != nullptr ? static_cast<const Members *>(handle->data) : nullptr;
}

}  // namespace pixo_utilities_detail

#endif  // PIXO_UTILITIES__SRC__MEMBER_KINDS_HPP_
