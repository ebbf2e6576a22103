// Introspection records written by hand, for member kinds that no generated
// member carries (long double, wchar, unknown type ids) and for types of one
// member whose figures a test pins. Test code only.
#ifndef PIXO_UTILITIES__TEST__HANDMADE_TYPE_HPP_
#define PIXO_UTILITIES__TEST__HANDMADE_TYPE_HPP_

#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

namespace pixo_utilities_test
{

using Member = zalidl_typesupport_introspection_c__MessageMember;
using Members = zalidl_typesupport_introspection_c__MessageMembers;

struct MemberShape
{
  bool is_array = false;
  size_t array_size = 0;
  bool is_upper_bound = false;
  size_t string_upper_bound = 0;
};

inline Member make_member(
  const char * name, uint8_t type_id, size_t offset, MemberShape shape = {},
  const zalidl_message_type_support_t * nested = nullptr)
{
  Member member{};
  member.name = name;
  member.type_id = type_id;
  member.string_upper_bound = shape.string_upper_bound;
  member.nested_type_support = nested;
  member.is_array = shape.is_array;
  member.array_size = shape.array_size;
  member.is_upper_bound = shape.is_upper_bound;
  member.offset = static_cast<uint32_t>(offset);
  return member;
}

inline MemberShape unbounded_sequence()
{
  return MemberShape{true, 0, false, 0};
}

// A message type whose introspection handle the tests pass like a generated one.
class HandmadeType
{
public:
  HandmadeType(const char * name, size_t size_of, std::vector<Member> members)
  : members_(std::move(members))
  {
    record_ = Members{"handmade__msg", name, static_cast<uint32_t>(members_.size()), size_of,
      members_.data(), nullptr, nullptr};
    handle_ = zalidl_message_type_support_t{zalidl_typesupport_introspection_c__identifier,
      &record_, get_message_typesupport_handle_function};
  }
  HandmadeType(const HandmadeType &) = delete;
  HandmadeType & operator=(const HandmadeType &) = delete;

  const zalidl_message_type_support_t * handle() const { return &handle_; }
  const Members * members() const { return &record_; }

private:
  std::vector<Member> members_;
  Members record_{};
  zalidl_message_type_support_t handle_{};
};

}  // namespace pixo_utilities_test

#endif  // PIXO_UTILITIES__TEST__HANDMADE_TYPE_HPP_
