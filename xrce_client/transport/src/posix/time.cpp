#include "daxwire_client/time.h"

#include <time.h>

extern "C" {

int64_t dax_nanos(void)
{
  // The wall clock on purpose: time stamps are exchanged with the agent, and
  // time-outs follow a change of the system time. The result code is not
  // looked at; a failed read gives 0.
  timespec now{};
  (void)::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + static_cast<int64_t>(now.tv_nsec);
}

int64_t dax_millis(void) { return dax_nanos() / 1000000; }

}  // extern "C"
