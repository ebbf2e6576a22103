/*
 * Checks time values as text, the three clock readers, and arithmetic at the ends of the 64-bit
 * range. Most tests run a table of cases or readers through one loop, so a new case is usually a
 * new row. The clock tests also use the fault injection count, which persists between calls and
 * therefore has to be back at -1 before other code reads a clock.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "corva/fault_injection.h"
#include "corva/time.h"
#include "corva/time_arithmetic.h"

namespace
{

struct PrintCase
{
  corva_time_point_value_t value;
  const char * seconds;
  const char * nanoseconds;
};

TEST(TimePointText, PrintsEverySignedValue)
{
  // The -1 row shows that the sign is kept even when the seconds part is zero. INT64_MIN has a
  // magnitude one above INT64_MAX, so it cannot be printed by simply negating it in 64 bits.
  const PrintCase cases[] = {
    {0, "0000000000.000000000", "0000000000000000000"},
    {-1, "-0000000000.000000001", "-0000000000000000001"},
    {1500000000, "0000000001.500000000", "0000000001500000000"},
    {-1500000000, "-0000000001.500000000", "-0000000001500000000"},
    {INT64_MAX, "9223372036.854775807", "9223372036854775807"},
    {INT64_MIN, "-9223372036.854775808", "-9223372036854775808"},
  };
  for (const PrintCase & c : cases) {
    // The longest text has 21 characters, sign and point included, so 32 bytes hold it with its
    // NUL.
    char buffer[32];
    ASSERT_EQ(CORVA_RET_OK,
      corva_time_point_value_as_seconds_string(&c.value, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, c.seconds);
    ASSERT_EQ(CORVA_RET_OK,
      corva_time_point_value_as_nanoseconds_string(&c.value, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, c.nanoseconds);
  }
}

TEST(TimePointText, ChecksArgumentsAndCutsToTheBuffer)
{
  const corva_time_point_value_t value = 1500000000;
  char buffer[8] = "unused";
  EXPECT_EQ(CORVA_RET_INVALID_ARGUMENT,
    corva_time_point_value_as_seconds_string(nullptr, buffer, 8));
  EXPECT_EQ(CORVA_RET_INVALID_ARGUMENT,
    corva_time_point_value_as_seconds_string(&value, nullptr, 8));
  EXPECT_EQ(CORVA_RET_INVALID_ARGUMENT,
    corva_time_point_value_as_nanoseconds_string(nullptr, buffer, 8));
  EXPECT_EQ(CORVA_RET_INVALID_ARGUMENT,
    corva_time_point_value_as_nanoseconds_string(&value, nullptr, 8));
  // A size of 0 succeeds and writes nothing. This has to run before the next call, which
  // overwrites "unused".
  EXPECT_EQ(corva_time_point_value_as_seconds_string(&value, buffer, 0), CORVA_RET_OK);
  EXPECT_STREQ(buffer, "unused");
  // Five bytes take the first four characters of "0000000001.500000000" and the NUL; cutting the
  // text still counts as success. The date text below differs: a buffer that is too small is an
  // error.
  EXPECT_EQ(corva_time_point_value_as_seconds_string(&value, buffer, 5), CORVA_RET_OK);
  EXPECT_STREQ(buffer, "0000");
  EXPECT_EQ(corva_time_point_value_as_date_string(&value, buffer, sizeof(buffer)), CORVA_RET_ERROR);
}

TEST(Clocks, ReadPositiveNanosecondsAndRefuseNullOutput)
{
  // The system clock must stay at index 0, because the loop applies the ordering check only from
  // index 1 on.
  corva_ret_t (*const readers[])(corva_time_point_value_t *) = {
    corva_system_time_now, corva_steady_time_now, corva_raw_steady_time_now};
  for (size_t i = 0; i < 3; ++i) {
    // Starting at -1 makes a reader that reports success without writing fail the check for a
    // positive value.
    corva_time_point_value_t first = -1;
    corva_time_point_value_t second = -1;
    EXPECT_EQ(readers[i](nullptr), CORVA_RET_INVALID_ARGUMENT);
    ASSERT_EQ(readers[i](&first), CORVA_RET_OK);
    ASSERT_EQ(readers[i](&second), CORVA_RET_OK);
    EXPECT_GT(first, 0);
    // The system clock can be set back between two reads, so no order is required of it.
    if (i > 0) {
      EXPECT_GE(second, first) << "the steady clocks never go back";
    }
  }
  // After 2020-01-01: the real-time clock counts from the epoch.
  corva_time_point_value_t now = 0;
  ASSERT_EQ(corva_system_time_now(&now), CORVA_RET_OK);
  // INT64_C keeps the product in 64 bits: 1577836800 seconds become 1577836800000000000 ns, which
  // is below INT64_MAX.
  EXPECT_GT(now, INT64_C(1577836800) * 1000000000);
}

TEST(Clocks, AnInjectedFaultFailsOneReadAndWritesNothing)
{
  corva_ret_t (*const readers[])(corva_time_point_value_t *) = {
    corva_system_time_now, corva_steady_time_now, corva_raw_steady_time_now};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // A count of 1 lets one read pass and fails the second. The count is then -1 and the third
    // read passes again, so each reader needs it set anew.
    corva_fault_injection_set_count(1);
    corva_time_point_value_t now = -1;
    EXPECT_EQ(readers[i](&now), CORVA_RET_OK);
    EXPECT_GT(now, 0);
    // Put back to a value no successful read gives, so that a write during the failing read would
    // show.
    now = -1;
    EXPECT_EQ(readers[i](&now), CORVA_RET_ERROR);
    EXPECT_EQ(now, -1);
    EXPECT_EQ(corva_fault_injection_get_count(), -1);
    EXPECT_EQ(readers[i](&now), CORVA_RET_OK);
  }
}

TEST(Clocks, SteadyReadingInItsTypeIsTheSteadyClockOrZero)
{
  corva_time_point_value_t before = 0;
  ASSERT_EQ(CORVA_RET_OK, corva_steady_time_now(&before));
  // Taken between two reads of the same clock, so it has to lie within them, equality included.
  const corva_steady_time_t reading = corva_steady_time_read();
  corva_time_point_value_t after = 0;
  ASSERT_EQ(CORVA_RET_OK, corva_steady_time_now(&after));
  EXPECT_GE(reading.nanoseconds, before);
  EXPECT_LE(reading.nanoseconds, after);
  // A count of 0 fails the very next read. This function returns no status, so a failure appears
  // as 0 nanoseconds.
  corva_fault_injection_set_count(0);
  EXPECT_EQ(0, corva_steady_time_read().nanoseconds);
  corva_fault_injection_set_count(-1);
}

struct SumCase
{
  int64_t a;
  int64_t b;
  int64_t sum;         // a + b, stopped at the limits
  int64_t difference;  // a - b, stopped at the limits
};

TEST(TimeArithmetic, StopsAtTheLimitsInsteadOfWrapping)
{
  constexpr int64_t kMax = INT64_MAX;
  constexpr int64_t kMin = INT64_MIN;
  // 0 - kMin would be one above kMax and stops there, while -1 - kMin is exactly kMax and needs no
  // limit. Likewise 0 - kMax is kMin + 1 and fits. Sums of opposite limits are exact: kMax + kMin
  // is -1.
  const SumCase cases[] = {
    {1, 2, 3, -1},
    {-5, 3, -2, -8},
    {kMax, 0, kMax, kMax},
    {kMax, 1, kMax, kMax - 1},
    {kMax - 1, 1, kMax, kMax - 2},
    {kMax, -1, kMax - 1, kMax},
    {kMin, -1, kMin, kMin + 1},
    {kMin, 1, kMin + 1, kMin},
    {kMin + 1, -1, kMin, kMin + 2},
    {kMax, kMax, kMax, 0},
    {kMin, kMin, kMin, 0},
    {kMax, kMin, -1, kMax},
    {kMin, kMax, -1, kMin},
    {0, kMin, kMin, kMax},
    {-1, kMin, kMin, kMax},
    {0, kMax, kMax, -kMax},
  };
  for (const SumCase & c : cases) {
    EXPECT_EQ(c.sum, corva_duration_add(c.a, c.b)) << c.a << " + " << c.b;
    EXPECT_EQ(c.difference, corva_duration_sub(c.a, c.b)) << c.a << " - " << c.b;
    EXPECT_EQ(c.sum, corva_time_point_add(c.a, c.b)) << c.a << " + " << c.b;
    EXPECT_EQ(c.difference, corva_time_point_sub(c.a, c.b)) << c.a << " - " << c.b;
    EXPECT_EQ(c.difference, corva_time_point_diff(c.a, c.b)) << c.a << " - " << c.b;
    // The typed clocks must agree with the plain functions on every row. Adding a duration keeps
    // the clock's type, whereas the difference of two readings is a plain count.
    EXPECT_EQ(c.sum, corva_steady_time_add(corva_steady_time_t{c.a}, c.b).nanoseconds);
    EXPECT_EQ(c.difference,
      corva_steady_time_diff(corva_steady_time_t{c.a}, corva_steady_time_t{c.b}));
    EXPECT_EQ(c.sum, corva_system_time_add(corva_system_time_t{c.a}, c.b).nanoseconds);
    EXPECT_EQ(c.difference,
      corva_system_time_diff(corva_system_time_t{c.a}, corva_system_time_t{c.b}));
  }
}

}  // namespace
