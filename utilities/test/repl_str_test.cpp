/*
 * Checks string replacement and string duplication, whose results are buffers the caller has to
 * free through the same allocator. Successful results go through one helper that copies and
 * releases them. Failure paths use a counting allocator that can refuse a chosen allocation and
 * shows whether a block is still held afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "corva/repl_str.h"
#include "corva/strdup.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Takes ownership of text: it is copied first and then freed, so the comparison never touches
// released memory. Null becomes "<null>", because building a std::string from a null pointer is
// undefined, and a failed call then shows up as a plain mismatch.
std::string take(char * text, const corva_allocator_t & a)
{
  std::string copy = text == nullptr ? "<null>" : text;
  a.deallocate(text, a.state);
  return copy;
}

TEST(ReplStr, ReplacesEveryNonOverlappingOccurrence)
{
  struct Case
  {
    const char * text;
    const char * from;
    const char * to;
    const char * expected;
  };
  // Scanning resumes behind each match: in "aaa" the pair at 0 becomes b and the single a left at
  // 2 stays, giving "ba". An empty search text matches nowhere.
  const Case cases[] = {
    {"{ns}/{ns}", "{ns}", "x", "x/x"},
    {"no match", "{ns}", "x", "no match"},
    {"aaaa", "aa", "b", "bb"},
    {"aaa", "aa", "b", "ba"},
    {"abc", "b", "", "ac"},
    {"a.b.c", ".", "/long/", "a/long/b/long/c"},
    {"abc", "", "x", "abc"},
    {"", "x", "y", ""},
    {"abc", "abc", "xyz", "xyz"},
  };
  corva_allocator_t a = corva_get_default_allocator();
  for (const Case & c : cases) {
    EXPECT_EQ(take(corva_repl_str(c.text, c.from, c.to, &a), a), c.expected)
      << c.text << " " << c.from << " -> " << c.to;
  }
}

TEST(ReplStr, ManyOccurrencesGrowThePositionTableInSteps)
{
  // 16 + 48 + 144 positions are not enough for 300 matches: three growths.
  std::string text;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    text += "ab.";
    expected += "Z.";
  }
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  EXPECT_EQ(take(corva_repl_str(text.c_str(), "ab", "Z", &a), a), expected);
  EXPECT_EQ(counting.allocations, 5);  // four table steps and the result
  EXPECT_EQ(counting.live, 0);
}

TEST(ReplStr, NullArgumentsAndFailedAllocationsGiveNull)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  EXPECT_EQ(corva_repl_str(nullptr, "a", "b", &a), nullptr);
  EXPECT_EQ(corva_repl_str("a", nullptr, "b", &a), nullptr);
  EXPECT_EQ(corva_repl_str("a", "a", nullptr, &a), nullptr);
  EXPECT_EQ(corva_repl_str("a", "a", "b", nullptr), nullptr);
  EXPECT_EQ(corva_repl_str("a", "a", "b", &zero), nullptr);
  // Two matches fit the first table step, so the table and the result are the two allocations to
  // refuse. When the second fails, the table must already be released.
  for (long failing = 0; failing < 2; ++failing) {
    counting.fail_after(failing);
    EXPECT_EQ(corva_repl_str("x/x", "x", "yy", &a), nullptr) << failing;
    EXPECT_EQ(counting.live, 0);
  }
}

TEST(Strdup, CopiesWithTerminator)
{
  corva_allocator_t a = corva_get_default_allocator();
  EXPECT_EQ(take(corva_strdup("hello", a), a), "hello");
  EXPECT_EQ(take(corva_strdup("", a), a), "");
  EXPECT_EQ(corva_strdup(nullptr, a), nullptr);
  EXPECT_EQ(take(corva_strndup("ab", 5, a), a), "ab");
  EXPECT_EQ(take(corva_strndup("abcdef", 3, a), a), "abc");
  EXPECT_EQ(take(corva_strndup("abc", 0, a), a), "");
  EXPECT_EQ(corva_strndup(nullptr, 3, a), nullptr);
  // One byte is added for the terminator, and SIZE_MAX + 1 would wrap to 0, so this length has to
  // be refused.
  EXPECT_EQ(corva_strndup("abc", SIZE_MAX, a), nullptr);
}

TEST(Strdup, StrndupAllocatesMaxLengthPlusOneAndReadsNoFurther)
{
  // An unterminated source: only the first max_length bytes may be read.
  const char source[3] = {'x', 'y', 'z'};
  corva_allocator_t a = corva_get_default_allocator();
  char * copy = corva_strndup(source, 3, a);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "xyz");
  a.deallocate(copy, a.state);
}

TEST(Strdup, FailedAllocationGivesNull)
{
  zal_testing::CountingAllocator counting;
  // The second argument keeps the failure in force, so both calls below are refused, not just the
  // first.
  counting.fail_after(0, true);
  EXPECT_EQ(corva_strdup("x", counting.allocator()), nullptr);
  EXPECT_EQ(corva_strndup("x", 1, counting.allocator()), nullptr);
  EXPECT_EQ(counting.live, 0);
}

}  // namespace
