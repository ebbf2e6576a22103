/*
 * Checks how the char array copies, appends, formats and resizes text, and what is left of it when
 * an allocation fails. Tests start either from corva_char_array_init, where the array owns its
 * memory, or from the borrowed helper, where it works on memory of the test. They then follow
 * buffer, owns_buffer, buffer_length and buffer_capacity through each call. After a text is
 * written, buffer_length includes the NUL, so "hello" counts 6. A borrowed array that has to
 * change its capacity moves to memory it owns, and from then on it needs corva_char_array_fini.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "corva/char_array.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Wraps memory without allocating or copying, so the memory must stay alive while the array still
// points to it. length is the number of bytes in use including the NUL: 3 for "ab", 0 for memory
// that holds no text yet.
corva_char_array_t borrowed(char * memory, size_t capacity, size_t length, corva_allocator_t a)
{
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  array.buffer = memory;
  array.owns_buffer = false;
  array.buffer_length = length;
  array.buffer_capacity = capacity;
  array.allocator = a;
  return array;
}

// Gives the tests a printf-like call, since corva_char_array_vsprintf accepts only a va_list. The
// result is stored first because va_end must run before the function returns.
corva_ret_t print(corva_char_array_t * array, const char * format, ...)
{
  va_list args;
  va_start(args, format);
  corva_ret_t ret = corva_char_array_vsprintf(array, format, args);
  va_end(args);
  return ret;
}

TEST(CharArray, NullArrayOrInvalidAllocatorAnswersError)
{
  corva_allocator_t a = corva_get_default_allocator();
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  // These refusals answer CORVA_RET_ERROR, whereas a null text given to a usable array answers
  // CORVA_RET_INVALID_ARGUMENT in the tests further down.
  EXPECT_EQ(corva_char_array_init(nullptr, 4, &a), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_init(&array, 4, &zero), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_init(&array, 4, nullptr), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_fini(nullptr), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_resize(nullptr, 4), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_expand_as_needed(nullptr, 4), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_strcpy(nullptr, "x"), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_strcat(nullptr, "x"), CORVA_RET_ERROR);
  EXPECT_EQ(print(nullptr, "x"), CORVA_RET_ERROR);
  // A zero array has no allocator to grow with.
  EXPECT_EQ(corva_char_array_resize(&array, 4), CORVA_RET_ERROR);
  EXPECT_EQ(corva_char_array_strcpy(&array, "x"), CORVA_RET_ERROR);
}

TEST(CharArray, InitAllocatesEmptyTextAndFiniFreesIt)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 8, &a), CORVA_RET_OK);
  EXPECT_TRUE(array.owns_buffer);
  // A fresh array reports length 0 even though its buffer already holds a NUL; the terminator is
  // counted only once text has been written.
  EXPECT_EQ(array.buffer_length, 0u);
  EXPECT_EQ(array.buffer_capacity, 8u);
  EXPECT_STREQ(array.buffer, "");
  EXPECT_EQ(corva_char_array_fini(&array), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(array.buffer_capacity, 0u);
  EXPECT_EQ(counting.live, 0);

  // The array can be initialised again because fini has zeroed it. Capacity 0 allocates nothing,
  // so the allocation count stays at 1 from the first init.
  ASSERT_EQ(corva_char_array_init(&array, 0, &a), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(counting.allocations, 1);

  counting.fail_after(0);
  EXPECT_EQ(corva_char_array_init(&array, 8, &a), CORVA_RET_BAD_ALLOC);
  // After the failure the capacity is 0, not the requested 8, so the array does not claim memory
  // it never got.
  EXPECT_EQ(array.buffer_capacity, 0u);
}

TEST(CharArray, ResizeToZeroIsInvalidAndSameSizeDoesNothing)
{
  corva_allocator_t a = corva_get_default_allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 4, &a), CORVA_RET_OK);
  // Kept to show that resizing to the present capacity leaves the block where it is.
  char * before = array.buffer;
  EXPECT_EQ(corva_char_array_resize(&array, 0), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_char_array_resize(&array, 4), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, before);
  // Expanding never shrinks: a request for 3 leaves capacity 4 alone, while a request for 9 grows
  // to exactly 9 without rounding up.
  EXPECT_EQ(corva_char_array_expand_as_needed(&array, 3), CORVA_RET_OK);
  EXPECT_EQ(array.buffer_capacity, 4u);
  EXPECT_EQ(corva_char_array_expand_as_needed(&array, 9), CORVA_RET_OK);
  EXPECT_EQ(array.buffer_capacity, 9u);
  corva_char_array_fini(&array);
}

TEST(CharArray, ShrinkingAnOwnedTextKeepsItTerminated)
{
  corva_allocator_t a = corva_get_default_allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 0, &a), CORVA_RET_OK);
  // Uses 7 bytes with the NUL. Cutting to 4 lowers buffer_length from 7 to 4 and puts the NUL in
  // the last byte, which leaves "abc".
  ASSERT_EQ(corva_char_array_strcpy(&array, "abcdef"), CORVA_RET_OK);
  ASSERT_EQ(corva_char_array_resize(&array, 4), CORVA_RET_OK);
  EXPECT_EQ(array.buffer_length, 4u);
  EXPECT_EQ(array.buffer_capacity, 4u);
  EXPECT_STREQ(array.buffer, "abc");
  corva_char_array_fini(&array);
}

TEST(CharArray, FailedGrowthOfOwnedBufferLeavesAnEmptyArray)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 4, &a), CORVA_RET_OK);
  counting.fail_after(0);
  // A failed growth gives up the old block too, so the text is lost and nothing stays live. The
  // array ends up empty but valid, and fini still succeeds on it.
  EXPECT_EQ(corva_char_array_resize(&array, 64), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(array.buffer_capacity, 0u);
  EXPECT_EQ(counting.live, 0);
  EXPECT_EQ(corva_char_array_fini(&array), CORVA_RET_OK);
}

TEST(CharArray, StrcatOnBorrowedBufferMovesToOwnedBuffer)
{
  corva_allocator_t a = corva_get_default_allocator();
  // The text ends at index 2, and 'Z' lies in spare capacity behind it. Appending "cde" needs 2 +
  // 3 + 1 = 6 bytes, more than the 4 available, so the array must move. The original memory keeps
  // "ab".
  char memory[4] = {'a', 'b', '\0', 'Z'};
  corva_char_array_t array = borrowed(memory, sizeof(memory), 3, a);
  ASSERT_EQ(corva_char_array_strcat(&array, "cde"), CORVA_RET_OK);
  EXPECT_TRUE(array.owns_buffer);
  EXPECT_NE(array.buffer, memory);
  EXPECT_EQ(array.buffer_capacity, 6u);
  EXPECT_EQ(array.buffer_length, 6u);
  EXPECT_STREQ(array.buffer, "abcde");
  EXPECT_STREQ(memory, "ab");
  corva_char_array_fini(&array);
}

TEST(CharArray, BorrowedBufferWithNothingInUseStartsAsEmptyText)
{
  // As the console logger does: stack memory that was never written.
  corva_allocator_t a = corva_get_default_allocator();
  char memory[8];
  // Fills the buffer with bytes other than NUL. Searching it for the end of a text would run past
  // the array, so length 0 alone must mark it as empty.
  std::memset(memory, 'G', sizeof(memory));
  corva_char_array_t array = borrowed(memory, sizeof(memory), 0, a);
  ASSERT_EQ(corva_char_array_strcat(&array, "hi"), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, memory);
  EXPECT_STREQ(array.buffer, "hi");
  // "hi" took 3 of the 8 bytes and stayed in place. "hi there" needs 9 with its NUL, so this
  // append moves the array to owned memory.
  ASSERT_EQ(corva_char_array_strcat(&array, " there"), CORVA_RET_OK);
  EXPECT_STREQ(array.buffer, "hi there");
  EXPECT_TRUE(array.owns_buffer);
  corva_char_array_fini(&array);
}

TEST(CharArray, ShrinkingBorrowedBufferCopiesWhatFitsTerminated)
{
  corva_allocator_t a = corva_get_default_allocator();
  char memory[8] = "abcdef";
  // Length 7 is the six letters plus the NUL. A new capacity of 3 leaves room for two letters and
  // a NUL, and the array takes a block of its own even though it shrinks.
  corva_char_array_t array = borrowed(memory, sizeof(memory), 7, a);
  ASSERT_EQ(corva_char_array_resize(&array, 3), CORVA_RET_OK);
  EXPECT_TRUE(array.owns_buffer);
  EXPECT_STREQ(array.buffer, "ab");
  EXPECT_EQ(array.buffer_length, 3u);
  corva_char_array_fini(&array);
}

TEST(CharArray, FailedMoveOffBorrowedBufferReportsBadAlloc)
{
  zal_testing::CountingAllocator counting;
  char memory[4] = "ab";
  corva_char_array_t array = borrowed(memory, sizeof(memory), 3, counting.allocator());
  counting.fail_after(0);
  // "abcdef" needs 7 bytes and only 4 are there, so the array asks for a block and is refused. No
  // fini is needed because nothing was allocated.
  EXPECT_EQ(corva_char_array_strcat(&array, "cdef"), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(array.buffer_capacity, 0u);
  EXPECT_EQ(array.buffer_length, 0u);
  EXPECT_EQ(counting.live, 0);
}

TEST(CharArray, StrncatAppendsAtMostNAndCountsN)
{
  corva_allocator_t a = corva_get_default_allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 0, &a), CORVA_RET_OK);
  // A null buffer counts as the empty text.
  ASSERT_EQ(corva_char_array_strncat(&array, "abcdef", 3), CORVA_RET_OK);
  EXPECT_STREQ(array.buffer, "abc");
  EXPECT_EQ(array.buffer_length, 4u);
  // buffer_length grows by n, not by the characters copied: 4 + 5 = 9, although "abcxy" and its
  // NUL take only 6 bytes.
  ASSERT_EQ(corva_char_array_strncat(&array, "xy", 5), CORVA_RET_OK);
  EXPECT_STREQ(array.buffer, "abcxy");
  EXPECT_EQ(array.buffer_length, 9u);
  EXPECT_EQ(corva_char_array_strncat(&array, nullptr, 1), CORVA_RET_INVALID_ARGUMENT);
  // Adding SIZE_MAX to the length of 9 would wrap round to 8. The call fails before it touches the
  // buffer, so here the text survives.
  EXPECT_EQ(corva_char_array_strncat(&array, "x", SIZE_MAX), CORVA_RET_BAD_ALLOC);
  EXPECT_STREQ(array.buffer, "abcxy");
  corva_char_array_fini(&array);
}

TEST(CharArray, StrcpyAndMemcpySetLength)
{
  corva_allocator_t a = corva_get_default_allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 2, &a), CORVA_RET_OK);
  ASSERT_EQ(corva_char_array_strcpy(&array, "hello"), CORVA_RET_OK);
  EXPECT_STREQ(array.buffer, "hello");
  EXPECT_EQ(array.buffer_length, 6u);
  // A raw copy sets the length to exactly 3 and counts no NUL, which is why the bytes are compared
  // with memcmp and not as a string.
  ASSERT_EQ(corva_char_array_memcpy(&array, "xyz", 3), CORVA_RET_OK);
  EXPECT_EQ(array.buffer_length, 3u);
  EXPECT_EQ(std::memcmp(array.buffer, "xyz", 3), 0);
  EXPECT_EQ(corva_char_array_strcpy(&array, nullptr), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_char_array_memcpy(&array, nullptr, 1), CORVA_RET_INVALID_ARGUMENT);
  // A null source is accepted when there is nothing to copy.
  EXPECT_EQ(corva_char_array_memcpy(&array, nullptr, 0), CORVA_RET_OK);
  EXPECT_EQ(corva_char_array_strcat(&array, nullptr), CORVA_RET_INVALID_ARGUMENT);
  corva_char_array_fini(&array);
}

TEST(CharArray, VsprintfGrowsToFitTheText)
{
  corva_allocator_t a = corva_get_default_allocator();
  char memory[8];
  corva_char_array_t array = borrowed(memory, sizeof(memory), 0, a);
  // "42-ok" needs 6 bytes with its NUL and fits in the borrowed 8, so the buffer does not move.
  ASSERT_EQ(print(&array, "%d-%s", 42, "ok"), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, memory);
  EXPECT_STREQ(array.buffer, "42-ok");
  EXPECT_EQ(array.buffer_length, 6u);

  const std::string long_text(100, 'q');
  // Printing replaces the earlier text instead of appending. The size is 100 letters, 2 brackets
  // and a NUL, 103 bytes, and the capacity grows to exactly that.
  ASSERT_EQ(print(&array, "<%s>", long_text.c_str()), CORVA_RET_OK);
  EXPECT_TRUE(array.owns_buffer);
  EXPECT_EQ(std::string(array.buffer), "<" + long_text + ">");
  EXPECT_EQ(array.buffer_length, 103u);
  EXPECT_EQ(array.buffer_capacity, 103u);
  corva_char_array_fini(&array);
}

TEST(CharArray, VsprintfReportsFailedGrowth)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_char_array_t array = corva_get_zero_initialized_char_array();
  ASSERT_EQ(corva_char_array_init(&array, 2, &a), CORVA_RET_OK);
  counting.fail_after(0);
  // "too long" needs 9 bytes and the capacity is 2. The failed growth also releases the first
  // block, so no fini follows and live is 0.
  EXPECT_EQ(print(&array, "%s", "too long"), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(counting.live, 0);
}

}  // namespace
