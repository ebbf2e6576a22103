// The platform services of the convenience layer: sleeping, reading the
// clocks and a little randomness. A port replaces platform_posix.cpp.
#ifndef NEXA__SRC__PLATFORM_HPP_
#define NEXA__SRC__PLATFORM_HPP_

#include <cstdint>

#include "corva/types.h"

namespace nexa_detail
{

// Sleeps `microseconds`; 0, or -1 when a signal ended the sleep early.
int sleep_us(uint64_t microseconds);

// Sleeps `nanoseconds` (nothing for 0 or less); false when a signal ended
// the sleep early, so that a caller waiting for work can look at what the
// signal changed.
bool sleep_ns(int64_t nanoseconds);

// Nanoseconds of a clock that never jumps, for measuring waits.
int64_t steady_now_ns();

// The real-time clock in nanoseconds since the epoch; the periodic spins
// keep their schedule on it.
corva_ret_t real_time_now(int64_t * now);

// 64 bits from the platform's source of randomness, for seeding an action
// client's goal ids; 0 when it has none (the caller mixes in more).
uint64_t goal_id_entropy();

}  // namespace nexa_detail

#endif  // NEXA__SRC__PLATFORM_HPP_
