#ifndef DAXWIRE_CLIENT__TIME_H_
#define DAXWIRE_CLIENT__TIME_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Both clocks read the real-time (wall) clock, not a monotonic one: every
 * time-out and every time stamp exchanged with the agent moves with a change of
 * the system time. Neither keeps state or reports a failure. */

/* Milliseconds of the real-time clock (nanoseconds / 1,000,000, truncated). */
int64_t dax_millis(void);

/* Nanoseconds of the real-time clock: seconds * 1,000,000,000 + nanoseconds. */
int64_t dax_nanos(void);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__TIME_H_ */
