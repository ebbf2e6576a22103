// Sleeping, clocks and randomness over POSIX (getrandom on Linux).

#include <sys/random.h>
#include <unistd.h>

#include <ctime>
#include <limits>

#include "corva/time.h"
#include "platform.hpp"

namespace nexa_detail
{

namespace
{

constexpr int64_t kNanosecondsPerSecond = 1000000000;

timespec split(int64_t nanoseconds)
{
  timespec t{};
  int64_t seconds = nanoseconds / kNanosecondsPerSecond;
  // A 32-bit time_t (i386 and other 32-bit Linux targets) counts 68 years of
  // seconds. A longer sleep is cut to that, and its caller sleeps again when
  // it wakes, instead of the count wrapping, maybe to a negative one that
  // nanosleep refuses at once.
  if constexpr (sizeof(time_t) < sizeof(int64_t)) {
    constexpr int64_t kLongest = std::numeric_limits<time_t>::max();
    seconds = seconds < kLongest ? seconds : kLongest;
  }
  t.tv_sec = static_cast<time_t>(seconds);
  t.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
  return t;
}

}  // namespace

int sleep_us(uint64_t microseconds)
{
  const timespec t{static_cast<time_t>(microseconds / 1000000u),
    static_cast<long>((microseconds % 1000000u) * 1000u)};
  return nanosleep(&t, nullptr) == 0 ? 0 : -1;
}

bool sleep_ns(corva_duration_t span)
{
  if (span <= 0) {
    return true;
  }
  const timespec t = split(span);
  return nanosleep(&t, nullptr) == 0;
}

// corva's steady clock, the one corva_steady_time_t names.
corva_steady_time_t steady_now()
{
  return corva_steady_time_read();
}

corva_ret_t real_time_now(corva_system_time_t * now)
{
  corva_time_point_value_t value = 0;
  const corva_ret_t ret = corva_system_time_now(&value);
  if (ret == CORVA_RET_OK) {
    now->nanoseconds = value;
  }
  return ret;
}

uint64_t goal_id_entropy()
{
  uint64_t value = 0u;
  // Never blocks: a system without entropy yet still gets the process id,
  // and the caller mixes in the clocks.
  if (getrandom(&value, sizeof(value), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(value))) {
    value = static_cast<uint64_t>(getpid());
  }
  return value;
}

}  // namespace nexa_detail
