/*
 * Checks the nanosecond and millisecond clocks by taking readings between two others and comparing
 * the bounds, so no exact time is needed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "daxwire_client/time.h"

namespace
{

int64_t system_clock_nanos()
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
           std::chrono::system_clock::now().time_since_epoch())
    .count();
}

TEST(Clocks, ReadTheWallClock)
{
  // Bracketed by the system (real-time) clock: a monotonic clock counts from
  // boot and would fall far outside.
  const int64_t before = system_clock_nanos();
  const int64_t nanos = dax_nanos();
  const int64_t millis = dax_millis();
  const int64_t after = system_clock_nanos();
  EXPECT_LE(before, nanos);
  EXPECT_LE(nanos, after);
  // Truncating both bounds keeps the order valid: 1999999 ns becomes 1 ms on either side.
  EXPECT_LE(before / 1000000, millis);
  EXPECT_LE(millis, after / 1000000);
}

TEST(Clocks, MillisIsNanosTruncated)
{
  const int64_t first = dax_nanos();
  const int64_t millis = dax_millis();
  const int64_t last = dax_nanos();
  // Rounding up could break the upper bound: between 5600000 and 5700000 ns both bounds are 5, so
  // 6 would fail.
  EXPECT_LE(first / 1000000, millis);
  EXPECT_LE(millis, last / 1000000);
}

TEST(Clocks, MillisAdvanceOverASleep)
{
  const int64_t start = dax_millis();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(dax_millis() - start, 50);
}

}  // namespace
