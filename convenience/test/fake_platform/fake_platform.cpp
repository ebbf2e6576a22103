/*
 * Backs the platform calls in nexa_detail with one process-wide state, which a test steers through
 * control() and reads back through seen(). Each sleep is recorded first, then either moves now_ns
 * on or really blocks, depending on fake_clock. The clock reads use the same now_ns, so a faked
 * sleep shows in the next reading.
 */
#include "fake_platform.hpp"

#include <sys/random.h>

#include <cstdio>
#include <ctime>

#include "corva/time.h"
#include "middleware_report.hpp"
#include "platform.hpp"

namespace nexa_fake_platform
{

namespace
{

struct State
{
  Control control;
  Seen seen;
};

State & state()
{
  static State s;
  return s;
}

bool real_sleep_ns(int64_t nanoseconds)
{
  if (nanoseconds <= 0) {
    return true;
  }
  // nanosleep wants less than a full second in its second field: 1500000000 becomes 1 and
  // 500000000.
  const timespec t{static_cast<time_t>(nanoseconds / 1000000000),
    static_cast<long>(nanoseconds % 1000000000)};
  return nanosleep(&t, nullptr) == 0;
}

}  // namespace

Control & control() { return state().control; }
Seen & seen() { return state().seen; }
// Assigns over the one state in place, so references taken earlier from control() or seen() stay
// valid.
void reset() { state() = State{}; }

}  // namespace nexa_fake_platform

namespace nexa_detail
{

using nexa_fake_platform::control;
using nexa_fake_platform::seen;

int sleep_us(uint64_t microseconds)
{
  seen().sleeps_us.push_back(microseconds);
  if (control().fake_clock) {
    control().now_ns += static_cast<int64_t>(microseconds) * 1000;
    return 0;
  }
  return nexa_fake_platform::real_sleep_ns(static_cast<int64_t>(microseconds) * 1000) ? 0 : -1;
}

bool sleep_ns(corva_duration_t nanoseconds)
{
  seen().idle_sleeps_ns.push_back(nanoseconds);
  if (control().fake_clock) {
    // A zero or negative wait is recorded but leaves the clock alone, so fake time cannot run
    // backwards here.
    control().now_ns += nanoseconds > 0 ? nanoseconds : 0;
    return true;
  }
  return nexa_fake_platform::real_sleep_ns(nanoseconds);
}

corva_steady_time_t steady_now()
{
  return control().fake_clock ? corva_steady_time_t{control().now_ns} : corva_steady_time_read();
}

uint64_t goal_id_entropy()
{
  if (control().fixed_entropy) {
    return control().entropy;
  }
  uint64_t value = 0u;
  (void)getrandom(&value, sizeof(value), GRND_NONBLOCK);
  return value;
}

corva_ret_t real_time_now(corva_system_time_t * now)
{
  if (!control().fake_clock) {
    corva_time_point_value_t value = 0;
    const corva_ret_t ret = corva_system_time_now(&value);
    if (ret == CORVA_RET_OK) {
      now->nanoseconds = value;
    }
    return ret;
  }
  // On a set failure `now` keeps what the caller had in it.
  if (control().real_time_ret == CORVA_RET_OK) {
    now->nanoseconds = control().now_ns;
  }
  return control().real_time_ret;
}

void forget_take_report()
{
  ++seen().forgotten_reports;
}

bool take_report(char * text, size_t capacity)
{
  if (control().take_report.empty() || text == nullptr || capacity == 0u) {
    return false;
  }
  (void)std::snprintf(text, capacity, "%s", control().take_report.c_str());
  return true;
}

}  // namespace nexa_detail
