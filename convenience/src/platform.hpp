// The platform services of the convenience layer: sleeping, reading the
// clocks and a little randomness. A port replaces platform_posix.cpp.
#ifndef NEXA__SRC__PLATFORM_HPP_
#define NEXA__SRC__PLATFORM_HPP_

#include <cstdint>

#include "corva/time_arithmetic.h"
#include "corva/types.h"

namespace nexa_detail
{

// Sleeps `microseconds`; 0, or -1 when a signal ended the sleep early.
int sleep_us(uint64_t microseconds);

// Sleeps `span` (nothing for 0 or less); false when a signal ended the sleep
// early, so that a caller waiting for work can look at what the signal
// changed.
bool sleep_ns(corva_duration_t span);

// The steady clock, for measuring waits and spacing what is said.
corva_steady_time_t steady_now();

// The real-time clock; the periodic spins keep their schedule on it. Nothing
// is written when it cannot be read.
corva_ret_t real_time_now(corva_system_time_t * now);

// 64 bits from the platform's source of randomness, for seeding an action
// client's goal ids; 0 when it has none (the caller mixes in more).
uint64_t goal_id_entropy();

}  // namespace nexa_detail

#endif  // NEXA__SRC__PLATFORM_HPP_
