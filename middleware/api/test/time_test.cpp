/*
 * Tests conversion between seconds-and-nanoseconds pairs and signed 64-bit totals, with INT64_MAX
 * standing for infinite. Totals too large for that range must stop at the limit instead of
 * wrapping, and normalising and comparing have to follow the same rule.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "tela/time.h"

namespace
{

// INT64_MAX nanoseconds split at one second: 9223372036 * 1000000000 + 854775807 =
// 9223372036854775807.
constexpr uint64_t kInfSec = 9223372036ULL;
constexpr uint64_t kInfNsec = 854775807ULL;

TEST(Time, TotalNanosecondsSaturatesAtInt64Max)
{
  struct Case
  {
    tela_time_t time;
    int64_t total;
  };
  // Rows sit on both sides of the limit. In the last two, the nanoseconds carry one second:
  // 1854775806 ends one below INT64_MAX, while 1999999999 goes past it and is cut.
  const Case cases[] = {
    {{0, 0}, 0},
    {{1, 500000000}, 1500000000},
    {{0, 2500000000ULL}, 2500000000},
    {{kInfSec, kInfNsec}, INT64_MAX},
    {{kInfSec, kInfNsec - 1}, INT64_MAX - 1},
    {{kInfSec, kInfNsec + 1}, INT64_MAX},
    {{kInfSec + 1, 0}, INT64_MAX},
    {{UINT64_MAX, UINT64_MAX}, INT64_MAX},
    {{0, UINT64_MAX}, INT64_MAX},
    // Nanoseconds above one second carry into the total before it saturates.
    {{kInfSec - 1, 1854775806ULL}, INT64_MAX - 1},
    {{kInfSec - 1, 1999999999ULL}, INT64_MAX},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(testing::Message() << c.time.sec << " s " << c.time.nsec << " ns");
    EXPECT_EQ(c.total, tela_time_total_nsec(c.time));
  }
}

TEST(Time, FromNanosecondsSplitsAndNegativeIsInfinite)
{
  struct Case
  {
    int64_t nanoseconds;
    uint64_t sec;
    uint64_t nsec;
  };
  // Negative input and INT64_MAX give the same pair, so a negative value cannot be recovered from
  // the result.
  const Case cases[] = {
    {0, 0, 0},
    {999999999, 0, 999999999},
    {1000000000, 1, 0},
    {INT64_MAX, kInfSec, kInfNsec},
    {-1, kInfSec, kInfNsec},
    {INT64_MIN, kInfSec, kInfNsec},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.nanoseconds);
    const tela_time_t t = tela_time_from_nsec(c.nanoseconds);
    EXPECT_EQ(c.sec, t.sec);
    EXPECT_EQ(c.nsec, t.nsec);
  }
}

TEST(Time, NormalizeCarriesNanosecondsAndSaturatesToInfinite)
{
  struct Case
  {
    tela_time_t in;
    tela_time_t out;
  };
  // In the first row 2500000000 ns carry two seconds into 1 s, leaving 3 s and 500000000 ns.
  const Case cases[] = {
    {{1, 2500000000ULL}, {3, 500000000}},
    {{2, 5}, {2, 5}},
    {{kInfSec, kInfNsec + 10}, {kInfSec, kInfNsec}},
    {{UINT64_MAX, 0}, {kInfSec, kInfNsec}},
  };
  for (const Case & c : cases) {
    const tela_time_t n = tela_time_normalize(c.in);
    EXPECT_EQ(c.out.sec, n.sec);
    EXPECT_EQ(c.out.nsec, n.nsec);
  }
}

TEST(Time, EqualComparesSaturatedTotals)
{
  const tela_time_t infinite = TELA_DURATION_INFINITE;
  const tela_time_t unspecified = TELA_DURATION_UNSPECIFIED;
  EXPECT_TRUE(tela_time_equal({1, 0}, {0, 1000000000}));
  EXPECT_FALSE(tela_time_equal({1, 0}, {0, 999999999}));
  // The fields differ, yet both totals saturate at INT64_MAX and so compare equal.
  EXPECT_TRUE(tela_time_equal(infinite, {kInfSec + 1, 0}));
  EXPECT_TRUE(tela_time_equal(infinite, tela_time_from_nsec(-1)));
  EXPECT_TRUE(tela_time_equal(unspecified, {0, 0}));
  EXPECT_FALSE(tela_time_equal(unspecified, infinite));
}

}  // namespace
