#ifndef CORVA__TIME_H_
#define CORVA__TIME_H_

#include <stddef.h>
#include <stdint.h>

#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A time point or duration in nanoseconds. */
typedef int64_t corva_time_point_value_t;

/* Each of the three clock reads below also gives CORVA_RET_ERROR, nothing
 * written, when it takes the fault-injection counter (corva/fault_injection.h)
 * from 0: that is how tests show a clock that cannot be read. */

/* The real-time clock as nanoseconds since the epoch.
 * CORVA_RET_INVALID_ARGUMENT for a null output; CORVA_RET_ERROR when the clock
 * reads before the epoch or beyond what 64 bits of nanoseconds hold (nothing
 * written); a failing clock reads as 0. */
corva_ret_t corva_system_time_now(corva_time_point_value_t * now);

/* The raw monotonic clock. CORVA_RET_INVALID_ARGUMENT for a null output,
 * CORVA_RET_ERROR for a negative or too large reading; a failing clock reads
 * as 0. */
corva_ret_t corva_steady_time_now(corva_time_point_value_t * now);

/* The same clock; CORVA_RET_ERROR also when the clock cannot be read. */
corva_ret_t corva_raw_steady_time_now(corva_time_point_value_t * now);

/* Prints the value as seconds: an optional "-", ten digits of whole seconds,
 * ".", nine digits of nanoseconds (1.5 s is 0000000001.500000000). Cut to the
 * buffer. CORVA_RET_INVALID_ARGUMENT for a null time point or buffer; size 0
 * writes nothing; CORVA_RET_ERROR when printing fails. */
corva_ret_t corva_time_point_value_as_seconds_string(
  const corva_time_point_value_t * time_point, char * str, size_t str_size);

/* Prints the value as nanoseconds with at least 19 digits, same checks. */
corva_ret_t corva_time_point_value_as_nanoseconds_string(
  const corva_time_point_value_t * time_point, char * str, size_t str_size);

/* Not offered in this configuration: always CORVA_RET_ERROR. */
corva_ret_t corva_time_point_value_as_date_string(
  const corva_time_point_value_t * time_point, char * str, size_t str_size);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__TIME_H_ */
