// The few operating-system services corva needs, in one place: a port to
// another platform replaces platform_posix.cpp only.
#ifndef CORVA__SRC__PLATFORM_HPP_
#define CORVA__SRC__PLATFORM_HPP_

#include <cstddef>
#include <cstdint>

namespace corva_detail
{
namespace platform
{

// A clock reading split as the platform gives it.
struct Timespec
{
  int64_t seconds;
  int64_t nanoseconds;
};

enum class Clock
{
  kRealTime,
  // Monotonic and not slewed by time adjustments.
  kMonotonicRaw,
};

// False when the platform call failed (the reading is then zero).
bool read_clock(Clock clock, Timespec * reading);

int strcasecmp(const char * s1, const char * s2);
int strncasecmp(const char * s1, const char * s2, size_t n);

// Text of the current error number; never null.
const char * error_text();

// Null when the variable is not set.
const char * get_env(const char * name);
// A null value removes the variable. False when the platform refused.
bool set_env(const char * name, const char * value);

int64_t process_id();
// The name the process was invoked by, as the platform reports it, or null.
const char * invocation_name();

}  // namespace platform
}  // namespace corva_detail

#endif  // CORVA__SRC__PLATFORM_HPP_
