// The string helpers: sizes and capacities after each call, exact growth, and
// what a failed allocation or an over-long removal leaves.
#include <gtest/gtest.h>

#include <string.h>

#include "pixo_utilities/string_utilities.h"
#include "zal_testing/default_allocator_scope.hpp"

namespace
{

using String = zalidl_runtime_c__String;

// Capacity counts the terminator and size does not, so "hello" has size 5 and capacity 6. A null
// buffer ends only this helper: ASSERT_NE returns from the function it stands in, and the calling
// test goes on.
void expect_string(const String & str, const char * text, size_t capacity)
{
  ASSERT_NE(str.data, nullptr);
  EXPECT_STREQ(str.data, text);
  EXPECT_EQ(str.size, strlen(text));
  EXPECT_EQ(str.capacity, capacity);
}

TEST(StringUtilities, InitGivesTextWithExactCapacity)
{
  String empty = pixo_string_utilities_init("");
  expect_string(empty, "", 1);
  String sized_empty = pixo_string_utilities_init_with_size(0);
  expect_string(sized_empty, "", 1);
  String text = pixo_string_utilities_init("hello");
  expect_string(text, "hello", 6);

  String ten = pixo_string_utilities_init_with_size(10);
  expect_string(ten, "", 11);
  // Eleven bytes, not ten: the terminator's place must be zero as well as the ten places for text.
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(ten.data[i], '\0') << i;
  }
  EXPECT_EQ(pixo_string_utilities_get_c_str(ten), ten.data);

  for (String * str : {&empty, &sized_empty, &text, &ten}) {
    pixo_string_utilities_destroy(str);
  }
}

TEST(StringUtilities, AppendGrowsExactlyWhenTheTextDoesNotFit)
{
  // Room for 3 characters is capacity 4, so "abc" with its terminator fills the buffer without
  // growth.
  String str = pixo_string_utilities_init_with_size(3);
  str = pixo_string_utilities_append(str, "abc");
  expect_string(str, "abc", 4);
  // Size 3, capacity 4: one more character makes 4, which does not fit.
  str = pixo_string_utilities_append(str, "d");
  expect_string(str, "abcd", 5);
  str = pixo_string_utilities_append(str, "");
  expect_string(str, "abcd", 5);
  // Appending the string to itself reads the text before the buffer moves.
  str = pixo_string_utilities_append(str, str.data);
  expect_string(str, "abcdabcd", 9);
  pixo_string_utilities_destroy(&str);

  // A zero record is a valid start for append: 0 + 2 + 1 gives capacity 3.
  String zero{nullptr, 0, 0};
  zero = pixo_string_utilities_append(zero, "xy");
  expect_string(zero, "xy", 3);
  pixo_string_utilities_destroy(&zero);
}

TEST(StringUtilities, SetKeepsTheBufferWhenTheTextFits)
{
  String str = pixo_string_utilities_init("abcd");
  // The address is kept to show reuse: "xy" needs 3 of the 5 bytes, so neither buffer nor capacity
  // may change.
  char * const buffer = str.data;
  str = pixo_string_utilities_set(str, "xy");
  expect_string(str, "xy", 5);
  EXPECT_EQ(str.data, buffer);
  // A text as long as the capacity does not fit with its terminator.
  str = pixo_string_utilities_set(str, "12345");
  expect_string(str, "12345", 6);
  // A text inside the string itself.
  str = pixo_string_utilities_set(str, str.data + 2);
  // Source and destination overlap here. "345" needs 4 of the 6 bytes, so the capacity stays 6.
  expect_string(str, "345", 6);
  pixo_string_utilities_destroy(&str);
}

TEST(StringUtilities, RemoveTailCharsClampsAtTheSize)
{
  String str = pixo_string_utilities_init("abcdef");
  str = pixo_string_utilities_remove_tail_chars(str, 0);
  expect_string(str, "abcdef", 7);
  str = pixo_string_utilities_remove_tail_chars(str, 2);
  expect_string(str, "abcd", 7);
  // Only 4 characters are left; the unsigned size must stop at 0 instead of wrapping. The capacity
  // is still 7, as removal does not shrink the buffer.
  str = pixo_string_utilities_remove_tail_chars(str, 100);
  expect_string(str, "", 7);
  pixo_string_utilities_destroy(&str);

  String zero{nullptr, 0, 0};
  zero = pixo_string_utilities_remove_tail_chars(zero, 3);
  EXPECT_EQ(zero.data, nullptr);
  EXPECT_EQ(zero.size, 0u);
}

TEST(StringUtilities, DestroyLeavesTheZeroRecord)
{
  zal_testing::DefaultAllocatorScope scope;
  String str = pixo_string_utilities_init("abc");
  pixo_string_utilities_destroy(&str);
  EXPECT_EQ(str.data, nullptr);
  EXPECT_EQ(str.size, 0u);
  EXPECT_EQ(str.capacity, 0u);
  // A second destroy is allowed because the first one left null data; the live count below covers
  // both calls.
  pixo_string_utilities_destroy(&str);
  EXPECT_EQ(str.data, nullptr);
  pixo_string_utilities_destroy(nullptr);
  EXPECT_EQ(scope.counting.live, 0);
}

TEST(StringUtilities, FailedAllocationLeavesTheInputOrTheZeroRecord)
{
  zal_testing::DefaultAllocatorScope scope;
  String str = pixo_string_utilities_init("abc");

  // str is made before this, while allocations still work. Until the reset, each call that needs
  // memory fails: append would need 3 + 5 + 1 = 9 bytes and set 12, against the 4 held.
  scope.counting.fail_after(0, true);
  const String failed_init = pixo_string_utilities_init("text");
  EXPECT_EQ(failed_init.data, nullptr);
  EXPECT_EQ(failed_init.capacity, 0u);
  const String failed_sized = pixo_string_utilities_init_with_size(4);
  EXPECT_EQ(failed_sized.data, nullptr);
  EXPECT_EQ(failed_sized.capacity, 0u);

  str = pixo_string_utilities_append(str, "defgh");
  expect_string(str, "abc", 4);
  str = pixo_string_utilities_set(str, "longer text");
  expect_string(str, "abc", 4);
  // What fits needs no allocation.
  str = pixo_string_utilities_set(str, "xy");
  expect_string(str, "xy", 4);

  // The reset ends the failures. The count then shows that the failed calls neither lost the old
  // buffer nor left a new one behind.
  scope.counting.fail_at = -1;
  pixo_string_utilities_destroy(&str);
  EXPECT_EQ(scope.counting.live, 0);
}

TEST(StringUtilities, NullTextChangesNothing)
{
  // Null differs from the empty text: init("") gives a buffer of capacity 1, while null gives a
  // record without a buffer.
  const String null_init = pixo_string_utilities_init(nullptr);
  EXPECT_EQ(null_init.data, nullptr);
  String str = pixo_string_utilities_init("ab");
  str = pixo_string_utilities_set(str, nullptr);
  expect_string(str, "ab", 3);
  str = pixo_string_utilities_append(str, nullptr);
  expect_string(str, "ab", 3);
  pixo_string_utilities_destroy(&str);
}

}  // namespace
