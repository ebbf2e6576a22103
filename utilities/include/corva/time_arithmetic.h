#ifndef CORVA__TIME_ARITHMETIC_H_
#define CORVA__TIME_ARITHMETIC_H_

/* Times with their clock in the type's name, and nanosecond arithmetic that
 * stops at the 64-bit limits. A simulated clock can be set to any value, a
 * peer can send any stamp and a timer's schedule runs on without end, so a
 * sum or difference of times must never wrap round into the opposite sign:
 * every result here stops at INT64_MIN or INT64_MAX instead.
 *
 * The platform's two clocks each have a type of their own, so that a reading
 * of one is not mixed with a reading of the other by mistake. A time on a
 * clock chosen at run time (a client-library clock's, the agent's) stays a
 * corva_time_point_value_t. Everything here is inline and allocates nothing;
 * only corva_steady_time_read reads a clock. */

#include <stdint.h>

#include "corva/time.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A span of time in nanoseconds; negative when it runs backwards. */
typedef int64_t corva_duration_t;

/* A reading of the steady clock (corva_steady_time_now): it never jumps, so
 * the difference of two readings is the time that passed. */
typedef struct corva_steady_time_s
{
  corva_time_point_value_t nanoseconds;
} corva_steady_time_t;

/* A reading of the real-time clock (corva_system_time_now): nanoseconds since
 * the epoch; it jumps when the system time is set. */
typedef struct corva_system_time_s
{
  corva_time_point_value_t nanoseconds;
} corva_system_time_t;

/* a + b and a - b, stopped at INT64_MIN and INT64_MAX. */
static inline corva_duration_t corva_duration_add(corva_duration_t a, corva_duration_t b)
{
  if (b > 0 && a > INT64_MAX - b) {
    return INT64_MAX;
  }
  if (b < 0 && a < INT64_MIN - b) {
    return INT64_MIN;
  }
  return a + b;
}

static inline corva_duration_t corva_duration_sub(corva_duration_t a, corva_duration_t b)
{
  if (b < 0 && a > INT64_MAX + b) {
    return INT64_MAX;
  }
  if (b > 0 && a < INT64_MIN + b) {
    return INT64_MIN;
  }
  return a - b;
}

/* A time on a clock chosen at run time moved by `span`, and the time from
 * `earlier` to `later` on one such clock. */
static inline corva_time_point_value_t corva_time_point_add(
  corva_time_point_value_t point, corva_duration_t span)
{
  return corva_duration_add(point, span);
}

static inline corva_time_point_value_t corva_time_point_sub(
  corva_time_point_value_t point, corva_duration_t span)
{
  return corva_duration_sub(point, span);
}

static inline corva_duration_t corva_time_point_diff(
  corva_time_point_value_t later, corva_time_point_value_t earlier)
{
  return corva_duration_sub(later, earlier);
}

/* The same on each named clock: corva_steady_time_add and
 * corva_system_time_add (point, span) move a reading by a span;
 * corva_steady_time_diff and corva_system_time_diff (later, earlier) give
 * the time from one reading to another of the same clock. */
#define CORVA_CLOCK_ARITHMETIC(clock) \
  static inline corva_##clock##_time_t corva_##clock##_time_add( \
    corva_##clock##_time_t point, corva_duration_t span) \
  { \
    corva_##clock##_time_t moved; \
    moved.nanoseconds = corva_duration_add(point.nanoseconds, span); \
    return moved; \
  } \
  static inline corva_duration_t corva_##clock##_time_diff( \
    corva_##clock##_time_t later, corva_##clock##_time_t earlier) \
  { \
    return corva_duration_sub(later.nanoseconds, earlier.nanoseconds); \
  }

CORVA_CLOCK_ARITHMETIC(steady)
CORVA_CLOCK_ARITHMETIC(system)

#undef CORVA_CLOCK_ARITHMETIC

/* A reading of the steady clock in its type, for code that has no use for a
 * failed read: one that fails (corva_steady_time_now's error) reads as 0. */
static inline corva_steady_time_t corva_steady_time_read(void)
{
  corva_steady_time_t reading;
  reading.nanoseconds = 0;
  if (corva_steady_time_now(&reading.nanoseconds) != CORVA_RET_OK) {
    reading.nanoseconds = 0;
  }
  return reading;
}

#ifdef __cplusplus
}
#endif

#endif /* CORVA__TIME_ARITHMETIC_H_ */
