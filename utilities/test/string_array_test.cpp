/*
 * Exercises the string array and the byte array through their life cycle: initialise, fill,
 * resize, finalise. A counting allocator refuses chosen allocations and tells how many blocks are
 * still held, which shows that entries are owned by their array. The two types differ when a
 * resize fails: the string array keeps its contents, the byte array ends up empty. Comparison and
 * sorting of string entries are checked as well, including null entries.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "corva/qsort.h"
#include "corva/strdup.h"
#include "corva/string_array.h"
#include "corva/uint8_array.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Needs array->allocator set beforehand. Init receives a pointer to that very field, so it must
// not clear the array before reading the allocator. Null texts remain null entries; the others are
// copies that the array frees. A failed ASSERT here leaves only this helper, not the calling test.
void fill(corva_string_array_t * array, const std::vector<const char *> & texts)
{
  ASSERT_EQ(corva_string_array_init(array, texts.size(), &array->allocator), CORVA_RET_OK);
  for (size_t i = 0; i < texts.size(); ++i) {
    array->data[i] = texts[i] == nullptr ? nullptr : corva_strdup(texts[i], array->allocator);
  }
}

TEST(StringArray, InitGivesNullEntriesAndFiniFreesEverything)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_string_array_t array = corva_get_zero_initialized_string_array();
  EXPECT_EQ(corva_string_array_init(nullptr, 2, &a), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_array_init(&array, 2, nullptr), CORVA_RET_INVALID_ARGUMENT);
  ASSERT_EQ(corva_string_array_init(&array, 3, &a), CORVA_RET_OK);
  EXPECT_EQ(array.size, 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(array.data[i], nullptr);
  }
  // The copy comes from the array's own allocator, because fini releases the entry through it.
  array.data[1] = corva_strdup("one", a);
  EXPECT_EQ(corva_string_array_fini(&array), CORVA_RET_OK);
  EXPECT_EQ(array.data, nullptr);
  EXPECT_EQ(array.size, 0u);
  EXPECT_EQ(counting.live, 0);
  // A second fini finds no data.
  EXPECT_EQ(corva_string_array_fini(&array), CORVA_RET_OK);
  EXPECT_EQ(corva_string_array_fini(nullptr), CORVA_RET_INVALID_ARGUMENT);

  counting.fail_after(0);
  EXPECT_EQ(corva_string_array_init(&array, 2, &a), CORVA_RET_BAD_ALLOC);
  // The injected failure was used up by the call above, so this refusal comes from the size
  // itself: SIZE_MAX / 2 pointers of 4 bytes would already take about twice SIZE_MAX bytes.
  EXPECT_EQ(corva_string_array_init(&array, SIZE_MAX / 2, &a), CORVA_RET_BAD_ALLOC);
}

TEST(StringArray, ResizeGrowsWithNullsAndShrinkFreesTheRest)
{
  zal_testing::CountingAllocator counting;
  corva_string_array_t array = corva_get_zero_initialized_string_array();
  array.allocator = counting.allocator();
  fill(&array, {"a", "b", "c"});
  ASSERT_EQ(corva_string_array_resize(&array, 5), CORVA_RET_OK);
  EXPECT_EQ(array.size, 5u);
  EXPECT_STREQ(array.data[2], "c");
  EXPECT_EQ(array.data[3], nullptr);
  EXPECT_EQ(array.data[4], nullptr);
  // Going from 5 to 1 drops "b", "c" and two nulls; the two strings must be freed here, as nothing
  // refers to them afterwards.
  ASSERT_EQ(corva_string_array_resize(&array, 1), CORVA_RET_OK);
  EXPECT_EQ(array.size, 1u);
  EXPECT_STREQ(array.data[0], "a");
  EXPECT_EQ(counting.live, 2);  // the pointer array and "a"
  // Size 0 releases the pointer array along with "a", so the fini below has nothing left to free.
  ASSERT_EQ(corva_string_array_resize(&array, 0), CORVA_RET_OK);
  EXPECT_EQ(counting.live, 0);
  EXPECT_EQ(corva_string_array_fini(&array), CORVA_RET_OK);
}

TEST(StringArray, FailedResizeChangesNothing)
{
  zal_testing::CountingAllocator counting;
  corva_string_array_t array = corva_get_zero_initialized_string_array();
  array.allocator = counting.allocator();
  fill(&array, {"a", "b", "c"});
  for (long failing = 0; failing < 2; ++failing) {
    // Shrinking allocates the set-aside table, then reallocates.
    counting.fail_after(failing);
    // The strings "b" and "c" may be freed only once the reallocation has succeeded. Freeing them
    // earlier would leave dangling entries in an array that still reports three.
    EXPECT_EQ(corva_string_array_resize(&array, 1), CORVA_RET_BAD_ALLOC);
    EXPECT_EQ(array.size, 3u);
    EXPECT_STREQ(array.data[2], "c");
  }
  counting.fail_after(0);
  // Growing has no entries to set aside, so refusing the first allocation already hits the
  // reallocation.
  EXPECT_EQ(corva_string_array_resize(&array, 9), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(array.size, 3u);
  counting.fail_at = -1;
  EXPECT_EQ(corva_string_array_fini(&array), CORVA_RET_OK);
  EXPECT_EQ(counting.live, 0);
}

TEST(StringArray, CompareTable)
{
  struct Case
  {
    std::vector<const char *> left;
    std::vector<const char *> right;
    corva_ret_t ret;
    int sign;
  };
  // The first differing entry decides before the length does: {"b"} is greater than {"a", "c"}
  // although it is shorter. Length counts only when one array is a prefix of the other, and then
  // the shorter is less. A null entry makes the comparison fail.
  const Case cases[] = {
    {{"a", "b"}, {"a", "b"}, CORVA_RET_OK, 0},
    {{"a", "b"}, {"a", "c"}, CORVA_RET_OK, -1},
    {{"b"}, {"a", "c"}, CORVA_RET_OK, 1},
    {{"a"}, {"a", "c"}, CORVA_RET_OK, -1},
    {{"a", "c"}, {"a"}, CORVA_RET_OK, 1},
    {{"a", nullptr}, {"a", "c"}, CORVA_RET_ERROR, 0},
  };
  corva_allocator_t a = corva_get_default_allocator();
  for (const Case & c : cases) {
    corva_string_array_t left = corva_get_zero_initialized_string_array();
    corva_string_array_t right = corva_get_zero_initialized_string_array();
    left.allocator = a;
    right.allocator = a;
    fill(&left, c.left);
    fill(&right, c.right);
    int result = 99;
    EXPECT_EQ(corva_string_array_cmp(&left, &right, &result), c.ret);
    if (c.ret == CORVA_RET_OK) {
      // Only the sign is compared, as the size of a non-zero result isn't fixed: -1 and -7 both
      // reduce to (0) - (1) = -1.
      EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left.size() << " vs " << c.right.size();
    }
    corva_string_array_fini(&left);
    corva_string_array_fini(&right);
  }
  corva_string_array_t empty = corva_get_zero_initialized_string_array();
  int result = 0;
  // A zero-initialised array has no data and is refused, even when compared with itself; it
  // doesn't count as an equal empty array.
  EXPECT_EQ(corva_string_array_cmp(&empty, &empty, &result), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_string_array_cmp(nullptr, &empty, &result), CORVA_RET_INVALID_ARGUMENT);
}

TEST(StringArray, SortCompareOrdersNullsLast)
{
  const char * texts[] = {"pear", nullptr, "apple", nullptr, "fig"};
  // The element size is that of a pointer, so sorting rearranges the pointers and leaves the
  // literals where they are.
  ASSERT_EQ(corva_qsort(texts, 5, sizeof(texts[0]), corva_string_array_sort_compare), 0);
  EXPECT_STREQ(texts[0], "apple");
  EXPECT_STREQ(texts[1], "fig");
  EXPECT_STREQ(texts[2], "pear");
  EXPECT_EQ(texts[3], nullptr);
  EXPECT_EQ(texts[4], nullptr);
}

TEST(Uint8Array, InitResizeFini)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  corva_uint8_array_t array = corva_get_zero_initialized_uint8_array();
  EXPECT_EQ(corva_uint8_array_init(nullptr, 4, &a), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_uint8_array_init(&array, 4, &zero), CORVA_RET_INVALID_ARGUMENT);
  // Capacity 0 is valid for init and allocates no buffer, whereas resizing to 0 is refused. The
  // resize to 8 then has to work from a null buffer.
  ASSERT_EQ(corva_uint8_array_init(&array, 0, &a), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(corva_uint8_array_resize(&array, 0), CORVA_RET_INVALID_ARGUMENT);
  ASSERT_EQ(corva_uint8_array_resize(&array, 8), CORVA_RET_OK);
  std::memcpy(array.buffer, "\x01\x02\x03\x04\x05\x06", 6);
  // The length is set by hand, since writing to the buffer doesn't update it. Shrinking to 4 then
  // cuts the length from 6 to 4 and keeps bytes 1 to 4.
  array.buffer_length = 6;
  ASSERT_EQ(corva_uint8_array_resize(&array, 4), CORVA_RET_OK);
  EXPECT_EQ(array.buffer_length, 4u);
  EXPECT_EQ(array.buffer[3], 0x04);
  EXPECT_EQ(corva_uint8_array_fini(&array), CORVA_RET_OK);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(array.buffer_capacity, 0u);
  EXPECT_EQ(counting.live, 0);
}

TEST(Uint8Array, FailedAllocationsLeaveAnEmptyArray)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_uint8_array_t array = corva_get_zero_initialized_uint8_array();
  counting.fail_after(0);
  EXPECT_EQ(corva_uint8_array_init(&array, 4, &a), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(array.buffer_capacity, 0u);
  ASSERT_EQ(corva_uint8_array_init(&array, 4, &a), CORVA_RET_OK);
  array.buffer_length = 2;
  counting.fail_after(0);
  // The old buffer is released when growing fails, so its bytes are lost and no fini is needed
  // afterwards. Callers can't go on using the former contents.
  EXPECT_EQ(corva_uint8_array_resize(&array, 64), CORVA_RET_BAD_ALLOC);
  EXPECT_EQ(array.buffer, nullptr);
  EXPECT_EQ(array.buffer_length, 0u);
  EXPECT_EQ(array.buffer_capacity, 0u);
  EXPECT_EQ(counting.live, 0);
}

}  // namespace
