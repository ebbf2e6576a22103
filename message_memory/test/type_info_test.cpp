// The type text: the exact lines of a record with every member kind, and what
// is left out when a kind or a nested form is unknown.
#include <gtest/gtest.h>

#include <string>

#include "handmade_type.hpp"
#include "pixo_utilities/string_utilities.h"
#include "pixo_utilities/type_info.h"
#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_test_interfaces/msg/all_kinds.h"
#include "zalidl_test_interfaces/msg/all_kinds__type_support_introspection.h"
#include "zalidl_test_interfaces/msg/wide__type_support_introspection.h"

namespace
{

using pixo_utilities_test::HandmadeType;
using pixo_utilities_test::make_member;
using pixo_utilities_test::unbounded_sequence;

const zalidl_message_type_support_t * all_kinds_type()
{
  return zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__AllKinds();
}

// Returns the text as a std::string and destroys the original, so a caller can check the live
// count right afterwards. Null data must come with size 0 and reads as empty text.
std::string type_info(const zalidl_message_type_support_t * type)
{
  zalidl_runtime_c__String text = pixo_utilities_type_info(type);
  EXPECT_EQ(text.size, text.data != nullptr ? strlen(text.data) : 0u);
  std::string copy = text.data != nullptr ? text.data : "";
  pixo_string_utilities_destroy(&text);
  return copy;
}

TEST(TypeInfo, ListsEveryMemberKindWithNestedTypesBeneath)
{
  // Two tabs, because Leaf's members sit one level below the top record. The same lines follow
  // each of the four members that hold Leaf, whether single, array or sequence.
  const std::string leaf_lines =
    "\t\t - name [string] <- This should be inited\n"
    "\t\t - tag [uint8]\n";
  // The 36 counts only the top record's members, not the nested lines. The size comes from sizeof
  // because it depends on the platform's layout. The mark about initialising follows string in
  // each shape and whatever prints as Sequence; an Array of another kind goes without it, and that
  // includes some members named as sequences, such as i32_seq.
  const std::string expected =
    "\tIntrospection for zalidl_test_interfaces__msg/AllKinds - 36 members, " +
    std::to_string(sizeof(zalidl_test_interfaces__msg__AllKinds)) + " B\n"
    "\t - b [bool]\n"
    "\t - o [octec]\n"
    "\t - c [uint8]\n"
    "\t - i8 [int8]\n"
    "\t - u8 [uint8]\n"
    "\t - i16 [int16]\n"
    "\t - u16 [uint16]\n"
    "\t - i32 [int32]\n"
    "\t - u32 [uint32]\n"
    "\t - i64 [int64]\n"
    "\t - u64 [uint64]\n"
    "\t - f32 [float]\n"
    "\t - f64 [double]\n"
    "\t - text [string] <- This should be inited\n"
    "\t - short_text [string] <- This should be inited\n"
    "\t - stamp [ZAL2 type builtin_interfaces__msg/Time]\n"
    "\t\t - sec [int32]\n"
    "\t\t - nanosec [uint32]\n"
    "\t - leaf [ZAL2 type zalidl_test_interfaces__msg/Leaf]\n" + leaf_lines +
    "\t - bools [Array of bool]\n"
    "\t - shorts [Array of int16]\n"
    "\t - doubles [Array of double]\n"
    "\t - texts [Array of string] <- This should be inited\n"
    "\t - short_texts [Array of string] <- This should be inited\n"
    "\t - leaves [Array of ZAL2 type zalidl_test_interfaces__msg/Leaf]\n" + leaf_lines +
    "\t - bool_seq [Sequence of bool] <- This should be inited\n"
    "\t - byte_seq [Array of octec]\n"
    "\t - char_seq [Sequence of uint8] <- This should be inited\n"
    "\t - u16_seq [Sequence of uint16] <- This should be inited\n"
    "\t - i32_seq [Array of int32]\n"
    "\t - u64_seq [Sequence of uint64] <- This should be inited\n"
    "\t - f32_seq [Sequence of float] <- This should be inited\n"
    "\t - f64_seq [Array of double]\n"
    "\t - text_seq [Sequence of string] <- This should be inited\n"
    "\t - short_text_seq [Array of string] <- This should be inited\n"
    "\t - leaf_seq [Sequence of ZAL2 type zalidl_test_interfaces__msg/Leaf] <- This should be inited\n" +
    leaf_lines +
    "\t - bounded_leaf_seq [Array of ZAL2 type zalidl_test_interfaces__msg/Leaf]\n" + leaf_lines +
    "\t - last [int8]\n";
  EXPECT_EQ(type_info(all_kinds_type()), expected);
}

TEST(TypeInfo, WideStringsAreListedLikeBasicTypes)
{
  const std::string text = type_info(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Wide());
  // The line break right after the bracket is part of the search, so it shows that wstring gets no
  // mark, alone or in an array, where string does.
  EXPECT_NE(text.find("\t - text [wstring]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t - pair [Array of wstring]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t - many [Sequence of wstring] <- This should be inited\n"),
    std::string::npos) << text;
}

TEST(TypeInfo, DeeperRecordsGetOneMoreTabEach)
{
  HandmadeType outer("Outer", sizeof(zalidl_test_interfaces__msg__AllKinds),
    {make_member("inner", ZALIDL_FIELD_TYPE_MESSAGE, 0, {}, all_kinds_type())});
  const std::string text = type_info(outer.handle());
  EXPECT_EQ(text.find("\tIntrospection for handmade__msg/Outer - 1 members"), 0u) << text;
  // The first member follows the inner line directly, so a nested type gets no heading of its own.
  EXPECT_NE(text.find("\n\t - inner [ZAL2 type zalidl_test_interfaces__msg/AllKinds]\n"
    "\t\t - b [bool]\n"), std::string::npos) << text;
  // Leaf's members have three tabs, and bools after them is back at two: the deeper indent ends
  // with the nested type.
  EXPECT_NE(text.find("\n\t\t - leaf [ZAL2 type zalidl_test_interfaces__msg/Leaf]\n"
    "\t\t\t - name [string] <- This should be inited\n"
    "\t\t\t - tag [uint8]\n"
    "\t\t - bools [Array of bool]\n"), std::string::npos) << text;
}

TEST(TypeInfo, UnknownKindsAndMissingFormsPrintNothing)
{
  EXPECT_EQ(type_info(nullptr), "");
  // A handle with another identifier and no data gives the same empty text as null.
  const zalidl_message_type_support_t other_form{
    "zalidl_typesupport_daxwire_c", nullptr, get_message_typesupport_handle_function};
  EXPECT_EQ(type_info(&other_form), "");

  HandmadeType odd("Odd", 16, {
    make_member("before", ZALIDL_FIELD_TYPE_INT32, 0),
    make_member("unknown", 19, 4),
    make_member("formless", ZALIDL_FIELD_TYPE_MESSAGE, 8, {}, &other_form),
    make_member("values", ZALIDL_FIELD_TYPE_LONG_DOUBLE, 8, unbounded_sequence()),
  });
  // The heading still counts 4 members although two lines are missing. A member that cannot be
  // described is skipped without ending the list, so values is printed after formless.
  EXPECT_EQ(type_info(odd.handle()),
    "\tIntrospection for handmade__msg/Odd - 4 members, 16 B\n"
    "\t - before [int32]\n"
    "\t - values [Sequence of long double] <- This should be inited\n");

  HandmadeType none("None", 0, {});
  EXPECT_EQ(type_info(none.handle()), "\tIntrospection for handmade__msg/None - 0 members, 0 B\n");
}

TEST(TypeInfo, LongLineIsCutTo499Characters)
{
  // The full line would have 4 + 600 + 9 = 613 characters: the lead, the name, and the type with
  // its line break.
  const std::string name(600, 'n');
  HandmadeType wide_name("Long", 4, {make_member(name.c_str(), ZALIDL_FIELD_TYPE_INT32, 0)});
  const std::string text = type_info(wide_name.handle());
  // The measured part runs from the heading's line break to the end of the text, so 499 covers
  // everything written for the member.
  const size_t line_start = text.find('\n') + 1;
  EXPECT_EQ(text.size() - line_start, 499u);
  EXPECT_EQ(text.substr(line_start, 4), "\t - ");
}

TEST(TypeInfo, FailedAllocationsLeaveLinesOutAndLeakNothing)
{
  zal_testing::DefaultAllocatorScope scope;
  const std::string whole = type_info(all_kinds_type());
  // Each round sets the failure at a later point, so different stages of building the text are
  // hit. Which lines go missing is not fixed here: the text may not grow longer than the whole
  // one, and no block may stay live.
  for (long n = 0; n < 12; ++n) {
    SCOPED_TRACE(n);
    scope.counting.fail_after(n);
    const std::string text = type_info(all_kinds_type());
    scope.counting.fail_at = -1;
    EXPECT_LE(text.size(), whole.size());
    EXPECT_EQ(scope.counting.live, 0);
  }
}

}  // namespace
