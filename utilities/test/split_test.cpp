/*
 * Checks the two ways of cutting a text into a string array: at every delimiter, or once at the
 * last one. Tables of texts and expected pieces drive both, with each array finalised before the
 * next case. The remaining tests cover null and empty input, invalid allocators, and running out
 * of memory at successive allocations, after which the output must own nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corva/split.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using Texts = std::vector<std::string>;

// Copies the entries into a vector so that a whole array compares in one step. A null entry turns
// into "<null>" instead of reaching std::string as a null pointer.
Texts texts_of(const corva_string_array_t & array)
{
  Texts texts;
  for (size_t i = 0; i < array.size; ++i) {
    texts.push_back(array.data[i] == nullptr ? "<null>" : array.data[i]);
  }
  return texts;
}

struct SplitCase
{
  const char * text;
  char delimiter;
  Texts pieces;
};

TEST(Split, CutsAtEveryDelimiterAndDropsEmptyPieces)
{
  const SplitCase cases[] = {
    {"/a//b/", '/', {"a", "b"}},
    {"/", '/', {}},
    {"///", '/', {}},
    {"abc", '/', {"abc"}},
    {"a/b/c", '/', {"a", "b", "c"}},
    {"a.b", '/', {"a.b"}},
    {"", '/', {}},
  };
  for (const SplitCase & c : cases) {
    corva_string_array_t array = corva_get_zero_initialized_string_array();
    ASSERT_EQ(corva_split(c.text, c.delimiter, corva_get_default_allocator(), &array), CORVA_RET_OK)
      << c.text;
    EXPECT_EQ(texts_of(array), c.pieces) << c.text;
    EXPECT_EQ(corva_string_array_fini(&array), CORVA_RET_OK);
  }
}

TEST(SplitLast, CutsInTwoAtTheLastDelimiter)
{
  // Both delimiters at the cut in "a//b" disappear, so neither piece keeps one. A leading
  // delimiter produces no empty first piece. The trailing one goes in "/a/b/" but stays in "abc/",
  // where it is the only delimiter.
  const SplitCase cases[] = {
    {"a/b/c", '/', {"a/b", "c"}},
    {"abc/", '/', {"abc/"}},
    {"/abc", '/', {"abc"}},
    {"abc", '/', {"abc"}},
    {"a//b", '/', {"a", "b"}},
    {"/a/b/", '/', {"a", "b"}},
    {"", '/', {}},
  };
  for (const SplitCase & c : cases) {
    corva_string_array_t array = corva_get_zero_initialized_string_array();
    ASSERT_EQ(
      corva_split_last(c.text, c.delimiter, corva_get_default_allocator(), &array), CORVA_RET_OK)
      << c.text;
    EXPECT_EQ(texts_of(array), c.pieces) << c.text;
    EXPECT_EQ(corva_string_array_fini(&array), CORVA_RET_OK);
  }
}

TEST(Split, NullTextGivesZeroArrayAndNullOutputIsInvalid)
{
  corva_allocator_t a = corva_get_default_allocator();
  corva_string_array_t array = corva_get_zero_initialized_string_array();
  EXPECT_EQ(corva_split(nullptr, '/', a, &array), CORVA_RET_OK);
  // Null text counts as success with nothing to free, which is why this array is reused below
  // without a fini.
  EXPECT_EQ(array.size, 0u);
  EXPECT_EQ(array.data, nullptr);
  EXPECT_EQ(corva_split_last(nullptr, '/', a, &array), CORVA_RET_OK);
  EXPECT_EQ(array.data, nullptr);
  EXPECT_EQ(corva_split("a/b", '/', a, nullptr), CORVA_RET_INVALID_ARGUMENT);
  // An invalid allocator matters only when there is a text to cut.
  const corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  EXPECT_EQ(corva_split("a/b", '/', invalid, &array), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_split_last("a/b", '/', invalid, &array), CORVA_RET_INVALID_ARGUMENT);
  EXPECT_EQ(corva_split("", '/', invalid, &array), CORVA_RET_OK);
}

TEST(Split, RunningOutOfMemoryFinalisesTheOutput)
{
  // Cutting "a/b" needs the pointer table and two pieces, so refusing allocations 0, 1 and 2 stops
  // the work at each stage. Whatever was obtained earlier has to be given back.
  for (long failing = 0; failing < 3; ++failing) {
    zal_testing::CountingAllocator counting;
    corva_string_array_t array = corva_get_zero_initialized_string_array();
    counting.fail_after(failing);
    EXPECT_EQ(corva_split("a/b", '/', counting.allocator(), &array), CORVA_RET_ERROR);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(counting.live, 0);
  }
  for (long failing = 0; failing < 3; ++failing) {
    zal_testing::CountingAllocator counting;
    corva_string_array_t array = corva_get_zero_initialized_string_array();
    counting.fail_after(failing);
    // The same shortage is reported as CORVA_RET_BAD_ALLOC here but as CORVA_RET_ERROR by
    // corva_split, so callers can't test both functions for one code.
    EXPECT_EQ(corva_split_last("a/b", '/', counting.allocator(), &array), CORVA_RET_BAD_ALLOC);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(counting.live, 0);
  }
}

}  // namespace
