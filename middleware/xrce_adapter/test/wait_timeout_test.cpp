// The time-out of a wait in the milliseconds the session takes.

#include <gtest/gtest.h>

#include "wait.hpp"

using tela_daxwire_detail::wait_timeout_ms;

namespace
{

// One duration, the milliseconds expected for it, and a label printed when the check fails.
struct TimeoutCase
{
  const char * what;
  tela_time_t timeout;
  int32_t ms;
};

TEST(WaitTimeoutTest, DurationsBecomeWholeMillisecondsOrNoLimit)
{
  // Unnormalised nanoseconds are carried over: 1 s + 2000000000 ns gives 1000 + 2000 = 3000.
  // Thirty days are 2592000000 ms, more than an int32_t holds, so the cap is 2147483647; -1 stays
  // distinct as "no limit".
  const TimeoutCase cases[] = {
    {"zero", {0u, 0u}, 0},
    {"1.5 ms rounds down", {0u, 1500000u}, 1},
    {"0.9 ms rounds down to 0", {0u, 900000u}, 0},
    {"1 s", {1u, 0u}, 1000},
    {"unnormalised nanoseconds", {1u, 2000000000u}, 3000},
    {"30 days are capped", {30u * 86400u, 0u}, 2147483647},
    {"the infinite duration has no limit", TELA_DURATION_INFINITE, -1},
    {"beyond the infinite duration counts as infinite", {9223372037u, 0u}, -1},
  };
  for (const TimeoutCase & c : cases) {
    EXPECT_EQ(c.ms, wait_timeout_ms(&c.timeout)) << c.what;
  }
  EXPECT_EQ(-1, wait_timeout_ms(nullptr));
}

}  // namespace
