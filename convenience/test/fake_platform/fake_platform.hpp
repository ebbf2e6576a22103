#ifndef NEXA__TEST__FAKE_PLATFORM__FAKE_PLATFORM_HPP_
#define NEXA__TEST__FAKE_PLATFORM__FAKE_PLATFORM_HPP_

// A stand-in for the convenience layer's platform file. Unless a test takes
// the clock over, every call goes to the real platform; with the fake clock
// the real-time and steady clocks read `now_ns`, and every sleep is recorded
// and moves `now_ns` on by what it asked for, at once. It also stands in for
// the middleware's take reports.

#include <cstdint>
#include <string>
#include <vector>

#include "corva/types.h"

namespace nexa_fake_platform
{

struct Control
{
  bool fake_clock = false;
  int64_t now_ns = 0;
  // Answered by the real-time clock while the clock is fake.
  corva_ret_t real_time_ret = CORVA_RET_OK;
  // With `fixed_entropy` the platform's randomness answers `entropy`.
  bool fixed_entropy = false;
  uint64_t entropy = 0u;
  // The middleware's report of every failed take; none when empty.
  std::string take_report;
};

struct Seen
{
  std::vector<uint64_t> sleeps_us;       // the millisecond sleeps
  std::vector<int64_t> idle_sleeps_ns;   // an executor's waits for a timer
  int forgotten_reports = 0;             // reports forgotten before a take
};

Control & control();
Seen & seen();
// Gives the clock back to the platform and forgets what was seen.
void reset();

}  // namespace nexa_fake_platform

#endif  // NEXA__TEST__FAKE_PLATFORM__FAKE_PLATFORM_HPP_
