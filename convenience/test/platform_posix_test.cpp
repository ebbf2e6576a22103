// The convenience layer's POSIX platform itself (the unit tests run over a
// stand-in platform).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <cstdint>

#include "platform.hpp"

namespace
{

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int64_t kTick = 50 * 1000 * 1000;

void on_alarm(int) {}

// Sends SIGALRM every kTick while it lives, so that a sleep ends at the first
// tick after it started, however late that is.
class AlarmTicks
{
public:
  AlarmTicks()
  {
    struct sigaction action {};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the signal ends the sleep
    sigaction(SIGALRM, &action, &saved_);
    itimerval ticks{};
    ticks.it_value.tv_usec = kTick / 1000;
    ticks.it_interval.tv_usec = kTick / 1000;
    setitimer(ITIMER_REAL, &ticks, nullptr);
  }
  ~AlarmTicks()
  {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved_, nullptr);
  }
  AlarmTicks(const AlarmTicks &) = delete;
  AlarmTicks & operator=(const AlarmTicks &) = delete;

private:
  struct sigaction saved_ {};
};

// 2^31 seconds, one more than a 32-bit time_t counts, must not wrap to a
// negative count that ends the sleep at once: the sleep goes on until a
// signal ends it.
TEST(PosixPlatform, SleepBeyondA32BitClockEndsOnlyBySignal)
{
  const int64_t seconds[] = {int64_t{INT32_MAX} + 1, int64_t{UINT32_MAX} + INT32_MAX + 2};
  for (int64_t s : seconds) {
    SCOPED_TRACE(s);
    const corva_steady_time_t start = nexa_detail::steady_now();
    {
      AlarmTicks ticks;
      EXPECT_FALSE(nexa_detail::sleep_ns(s * kNanosecondsPerSecond));
    }
    EXPECT_GE(corva_steady_time_diff(nexa_detail::steady_now(), start), kTick * 4 / 5);
  }
}

}  // namespace
