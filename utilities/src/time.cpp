#include "corva/time.h"

#include <cinttypes>
#include <cstdio>

#include "corva/fault_injection.h"
#include "platform.hpp"

namespace
{

constexpr int64_t kNanosecondsPerSecond = 1000000000;

using corva_detail::platform::Clock;
using corva_detail::platform::Timespec;

// Before the epoch (or the clock's origin) and beyond the nanosecond range of
// a time point are both refused.
corva_ret_t to_time_point(const Timespec & reading, corva_time_point_value_t * now)
{
  if (reading.seconds < 0 || (reading.seconds == 0 && reading.nanoseconds < 0)) {
    return CORVA_RET_ERROR;
  }
  const int64_t carried = reading.nanoseconds > 0 ? reading.nanoseconds : 0;
  if (reading.seconds > (INT64_MAX - carried) / kNanosecondsPerSecond) {
    return CORVA_RET_ERROR;
  }
  *now = reading.seconds * kNanosecondsPerSecond + reading.nanoseconds;
  return CORVA_RET_OK;
}

// One reading of `clock`. A read the platform reports as failed reads as 0
// (the platform's reading then) unless `refuse_failed_read`. Tests make a
// read fail through the fault-injection counter, as a clock that cannot be
// read would; while the counter is negative it costs one load.
corva_ret_t read_now(Clock clock, bool refuse_failed_read, corva_time_point_value_t * now)
{
  if (now == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (_corva_fault_injection_maybe_fail() == 0) {
    return CORVA_RET_ERROR;
  }
  Timespec reading;
  if (!corva_detail::platform::read_clock(clock, &reading) && refuse_failed_read) {
    return CORVA_RET_ERROR;
  }
  return to_time_point(reading, now);
}

}  // namespace

extern "C" {

corva_ret_t corva_system_time_now(corva_time_point_value_t * now)
{
  return read_now(Clock::kRealTime, false, now);
}

corva_ret_t corva_steady_time_now(corva_time_point_value_t * now)
{
  return read_now(Clock::kMonotonicRaw, false, now);
}

corva_ret_t corva_raw_steady_time_now(corva_time_point_value_t * now)
{
  return read_now(Clock::kMonotonicRaw, true, now);
}

corva_ret_t corva_time_point_value_as_seconds_string(
  const corva_time_point_value_t * time_point, char * str, size_t str_size)
{
  if (time_point == nullptr || str == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (str_size == 0) {
    return CORVA_RET_OK;
  }
  // The magnitude is taken in unsigned arithmetic so that INT64_MIN, whose
  // negation does not fit in int64_t, prints right too.
  const bool negative = *time_point < 0;
  const uint64_t magnitude = negative ? UINT64_C(0) - static_cast<uint64_t>(*time_point) :
                                        static_cast<uint64_t>(*time_point);
  const uint64_t per_second = static_cast<uint64_t>(kNanosecondsPerSecond);
  const int printed = std::snprintf(
    str, str_size, "%s%.10" PRIu64 ".%.9" PRIu64, negative ? "-" : "", magnitude / per_second,
    magnitude % per_second);
  return printed < 0 ? CORVA_RET_ERROR : CORVA_RET_OK;
}

corva_ret_t corva_time_point_value_as_nanoseconds_string(
  const corva_time_point_value_t * time_point, char * str, size_t str_size)
{
  if (time_point == nullptr || str == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (str_size == 0) {
    return CORVA_RET_OK;
  }
  const int printed = std::snprintf(str, str_size, "%.19" PRId64, *time_point);
  return printed < 0 ? CORVA_RET_ERROR : CORVA_RET_OK;
}

corva_ret_t corva_time_point_value_as_date_string(
  const corva_time_point_value_t *, char *, size_t)
{
  return CORVA_RET_ERROR;
}

}  // extern "C"
