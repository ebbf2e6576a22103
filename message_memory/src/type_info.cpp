/*
 * Renders a message type's introspection records as indented text, one line per member, descending
 * into nested message types. The output and the indentation are two strings shared by the whole
 * recursion through pointers. Each level adds one tab to the indentation, formats its lines in a
 * local buffer, appends them to the output and takes its tab off again on the way out.
 */
#include "pixo_utilities/type_info.h"

#include <stdio.h>

#include "member_kinds.hpp"
#include "pixo_utilities/string_utilities.h"

namespace
{

using pixo_utilities_detail::Member;
using pixo_utilities_detail::Members;

// The position is the type id, which indexes this table directly, so the order must follow the id
// numbering.
constexpr const char * kBasicTypeNames[pixo_utilities_detail::kLastTypeId + 1] = {
  "none", "float", "double", "long double", "char", "wchar", "bool", "octec", "uint8", "int8",
  "uint16", "int16", "uint32", "int32", "uint64", "int64", "string", "wstring", "ZAL2 type",
};

constexpr char kInitSuffix[] = " <- This should be inited";

// A line longer than this area is cut to its first 499 characters.
constexpr size_t kLineArea = 500;

void append_line(zalidl_runtime_c__String * output, const char * line)
{
  *output = pixo_string_utilities_append(*output, line);
}

// The line of one member; false when it cannot be told (an unknown type id, a
// nested type without an introspection form), and then nothing is written.
bool format_member(
  const Member & member, const char * indentation, const Members * nested, char (&line)[kLineArea])
{
  // The id is checked before it is used as an index into the name table.
  if (member.type_id > pixo_utilities_detail::kLastTypeId || member.name == nullptr) {
    return false;
  }
  const bool message = member.type_id == ZALIDL_FIELD_TYPE_MESSAGE;
  if (message && nested == nullptr) {
    return false;
  }
  const bool string = member.type_id == ZALIDL_FIELD_TYPE_STRING;
  // An array size of 0 marks a sequence with no bound; other array members are shown as "Array
  // of".
  const bool unbounded_sequence = member.is_array && member.array_size == 0;
  const char * shape = "";
  if (unbounded_sequence) {
    shape = "Sequence of ";
  } else if (member.is_array) {
    shape = "Array of ";
  }
  const char * suffix = string || unbounded_sequence ? kInitSuffix : "";
  // An unbounded uint8 sequence called data gives " - data [Sequence of uint8] <- This should be
  // inited" after the indentation.
  snprintf(
    line, kLineArea, "%s - %s [%s%s%s%s%s%s]%s\n", indentation, member.name, shape,
    kBasicTypeNames[member.type_id], message ? " " : "", message ? nested->message_namespace : "",
    message ? "/" : "", message ? nested->message_name : "", suffix);
  return true;
}

}  // namespace

extern "C" {

void print_type_info(
  const Members * members, zalidl_runtime_c__String * output, unsigned depth,
  zalidl_runtime_c__String * indentation)
{
  // A null member list is accepted when the count is 0, as the loop then never reads it.
  if (members == nullptr || output == nullptr || indentation == nullptr ||
    (members->member_count != 0 && members->members == nullptr))
  {
    return;
  }
  const size_t parent_size = indentation->size;
  *indentation = pixo_string_utilities_append(*indentation, "\t");
  // A failed append shows only in the unchanged size.
  if (indentation->data == nullptr || indentation->size != parent_size + 1) {
    return;  // the tab could not be added: lines would sit at the wrong depth
  }
  char line[kLineArea];
  // Depth decides only whether this heading is written; the tabs come from the indentation string.
  if (depth == 0) {
    snprintf(
      line, sizeof(line), "%sIntrospection for %s/%s - %u members, %zu B\n", indentation->data,
      members->message_namespace, members->message_name,
      static_cast<unsigned>(members->member_count), members->size_of);
    append_line(output, line);
  }
  for (uint32_t i = 0; i < members->member_count; ++i) {
    const Member & member = members->members[i];
    const Members * nested = member.type_id == ZALIDL_FIELD_TYPE_MESSAGE ?
      pixo_utilities_detail::nested_members(member) : nullptr;
    // The indentation's data pointer is read again for each member, because a nested call may have
    // reallocated that buffer.
    if (!format_member(member, indentation->data, nested, line)) {
      continue;
    }
    append_line(output, line);
    if (nested != nullptr) {
      print_type_info(nested, output, depth + 1, indentation);
    }
  }
  *indentation = pixo_string_utilities_remove_tail_chars(
    *indentation, indentation->size - parent_size);
}

zalidl_runtime_c__String pixo_utilities_type_info(const zalidl_message_type_support_t * type_support)
{
  zalidl_runtime_c__String output = pixo_string_utilities_init("");
  zalidl_runtime_c__String indentation = pixo_string_utilities_init("");
  print_type_info(pixo_utilities_detail::members_of(type_support), &output, 0, &indentation);
  // Only the indentation is released here; the output passes to the caller, who must destroy it.
  pixo_string_utilities_destroy(&indentation);
  return output;
}

}  // extern "C"
