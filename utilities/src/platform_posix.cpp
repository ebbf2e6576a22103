// POSIX (Linux) implementation of platform.hpp.
#include "platform.hpp"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

extern "C" {
// glibc's copy of the invocation name (argv[0] without its directories).
extern char * program_invocation_name;
}

namespace corva_detail
{
namespace platform
{

bool read_clock(Clock clock, Timespec * reading)
{
  const clockid_t id = clock == Clock::kRealTime ? CLOCK_REALTIME : CLOCK_MONOTONIC_RAW;
  struct timespec now = {0, 0};
  const bool ok = clock_gettime(id, &now) == 0;
  reading->seconds = static_cast<int64_t>(now.tv_sec);
  reading->nanoseconds = static_cast<int64_t>(now.tv_nsec);
  return ok;
}

int strcasecmp(const char * s1, const char * s2) { return ::strcasecmp(s1, s2); }

int strncasecmp(const char * s1, const char * s2, size_t n) { return ::strncasecmp(s1, s2, n); }

const char * error_text()
{
  // The stack runs on one thread, so the shared buffer of strerror is enough.
  const char * text = ::strerror(errno);
  return text != nullptr ? text : "";
}

const char * get_env(const char * name) { return ::getenv(name); }

bool set_env(const char * name, const char * value)
{
  if (value == nullptr) {
    return ::unsetenv(name) == 0;
  }
  return ::setenv(name, value, 1) == 0;
}

int64_t process_id() { return static_cast<int64_t>(::getpid()); }

const char * invocation_name() { return program_invocation_name; }

}  // namespace platform
}  // namespace corva_detail
