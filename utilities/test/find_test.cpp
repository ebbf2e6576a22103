/*
 * Checks the four character searches, first and last occurrence, each with and without a length
 * bound, against tables that include empty and null text.
 */
#include <gtest/gtest.h>

#include "corva/find.h"

namespace
{

constexpr size_t kNone = CORVA_FIND_NOT_FOUND;

TEST(Find, NotFoundIsTheLargestSize) { EXPECT_EQ(kNone, static_cast<size_t>(-1)); }

// Null text counts as empty, and searching for '\0' finds nothing because the terminator is not
// part of the text.
TEST(Find, FirstAndLastOccurrenceTable)
{
  struct Case
  {
    const char * text;
    char c;
    size_t first;
    size_t last;
  };
  const Case cases[] = {
    {"a.b.c", '.', 1, 3},
    {"abc", '.', kNone, kNone},
    {"", '.', kNone, kNone},
    {nullptr, '.', kNone, kNone},
    {".", '.', 0, 0},
    {"abc", '\0', kNone, kNone},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(corva_find(c.text, c.c), c.first) << (c.text ? c.text : "null");
    EXPECT_EQ(corva_find_last(c.text, c.c), c.last) << (c.text ? c.text : "null");
  }
}

// n bounds both searches: with n = 3 only "a.b" is seen, so first and last are both 1, while n = 5
// also reaches the dot at 3.
TEST(Find, BoundedSearchesTable)
{
  struct Case
  {
    const char * text;
    char c;
    size_t n;
    size_t first;
    size_t last;
  };
  const Case cases[] = {
    {"a.b.c", '.', 3, 1, 1},
    {"a.b.c", '.', 1, kNone, kNone},
    {"a.b.c", '.', 0, kNone, kNone},
    {"a.b.c", '.', 5, 1, 3},
    {nullptr, '.', 4, kNone, kNone},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(corva_findn(c.text, c.c, c.n), c.first) << c.n;
    EXPECT_EQ(corva_find_lastn(c.text, c.c, c.n), c.last) << c.n;
  }
}

TEST(Find, FindLastnStopsAtTheTextsEnd)
{
  // n larger than the text: the search must not read past its terminator.
  const char text[] = {'a', '.', 'b', '\0', '.'};
  // The bound of 5 covers the dot at index 4 behind the NUL; a result of 4 would mean the search
  // ran past the end.
  EXPECT_EQ(corva_find_lastn(text, '.', sizeof(text)), 1u);
  EXPECT_EQ(corva_find_lastn("x.y", '.', SIZE_MAX), 1u);
}

}  // namespace
