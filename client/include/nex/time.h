#ifndef NEX__TIME_H_
#define NEX__TIME_H_

/* Clocks: system time, steady time and the simulated ZAL time with its jump
 * callbacks. Time values and durations are signed 64-bit nanoseconds. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/time.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Signed 32-bit. */
typedef enum nex_clock_type_e
{
  NEX_CLOCK_TYPE_UNINITIALIZED = 0,
  /* Simulated time; reads the system time until the override is switched on. */
  NEX_CLOCK_TYPE_ZAL_TIME = 1,
  /* The platform's real-time clock. */
  NEX_CLOCK_TYPE_SYSTEM_TIME = 2,
  /* The monotonic clock. */
  NEX_CLOCK_TYPE_STEADY_TIME = 3
} nex_clock_type_t;

/* Signed 32-bit. */
typedef enum nex_clock_change_e
{
  /* The simulated time was set while the override is on. */
  NEX_CLOCK_CHANGE_NONE = 1,
  NEX_CLOCK_CHANGE_ZAL_TIME_ACTIVATED = 2,
  NEX_CLOCK_CHANGE_ZAL_TIME_DEACTIVATED = 3
} nex_clock_change_t;

typedef struct nex_time_jump_s
{
  nex_clock_change_t clock_change;
  /* New time minus old; 0 for an activation or deactivation. */
  corva_time_point_value_t delta;
} nex_time_jump_t;

/* Called once before a jump (before_jump true) and once after it. */
typedef void (*nex_jump_callback_t)(
  const nex_time_jump_t * time_jump, bool before_jump, void * user_data);

typedef struct nex_jump_threshold_s
{
  /* Called on every activation and deactivation of the override. */
  bool on_clock_change;
  /* A forward jump of at least this many nanoseconds triggers; 0 disables. */
  corva_time_point_value_t min_forward;
  /* A backward jump of at most this (a negative value) triggers; 0 disables. */
  corva_time_point_value_t min_backward;
} nex_jump_threshold_t;

typedef struct nex_jump_callback_info_s
{
  nex_jump_callback_t callback;
  nex_jump_threshold_t threshold;
  void * user_data;
} nex_jump_callback_info_t;

/* A clock's time source: writes now and returns NEX_RET_OK or a failure
 * code. The system and steady sources (and the ZAL source while it reads the
 * system time) give NEX_RET_INVALID_ARGUMENT for a null output and
 * NEX_RET_ERROR for a clock that cannot be read or reads before its origin or
 * beyond the nanosecond range, never NEX_RET_TIMEOUT. */
typedef nex_ret_t (*nex_time_source_t)(void * data, corva_time_point_value_t * now);

/* The data of a ZAL-time clock. */
typedef struct nex_zal_clock_storage_s
{
  /* The simulated now; written with atomic exchanges. */
  corva_time_point_value_t current_time;
  /* The override is switched on. */
  bool active;
} nex_zal_clock_storage_t;

/* A clock, owned by the caller. Its allocator holds the jump-callback array
 * and, for ZAL time, the storage. */
typedef struct nex_clock_s
{
  nex_clock_type_t type;
  /* Owned; null when empty. */
  nex_jump_callback_info_t * jump_callbacks;
  size_t num_jump_callbacks;
  nex_time_source_t get_now;
  /* A nex_zal_clock_storage_t for ZAL time (owned), null otherwise. */
  void * data;
  corva_allocator_t allocator;
} nex_clock_t;

typedef struct nex_time_point_s
{
  corva_time_point_value_t nanoseconds;
  nex_clock_type_t clock_type;
} nex_time_point_t;

/* Initialises a clock of the given type: clears its callbacks and data and
 * copies the allocator. Type 0 has no time source; ZAL time allocates its
 * zeroed storage (failure: NEX_RET_BAD_ALLOC, the type stays 0).
 * NEX_RET_INVALID_ARGUMENT for a null or invalid allocator, a null clock or an
 * unknown type (the clock is left untouched). */
nex_ret_t nex_clock_init(
  nex_clock_type_t clock_type, nex_clock_t * clock, corva_allocator_t * allocator);

/* The same with a fixed type; NEX_RET_INVALID_ARGUMENT for a null clock or
 * allocator. */
nex_ret_t nex_zal_clock_init(nex_clock_t * clock, corva_allocator_t * allocator);
nex_ret_t nex_system_clock_init(nex_clock_t * clock, corva_allocator_t * allocator);
nex_ret_t nex_steady_clock_init(nex_clock_t * clock, corva_allocator_t * allocator);

/* Frees the callback array (and the ZAL storage). NEX_RET_INVALID_ARGUMENT for
 * a null clock or a clock of type 0 or unknown; NEX_RET_ERROR when the clock's
 * allocator is invalid. */
nex_ret_t nex_clock_fini(nex_clock_t * clock);

/* The same for a clock of the named type; NEX_RET_ERROR for a clock of
 * another type. */
nex_ret_t nex_zal_clock_fini(nex_clock_t * clock);
nex_ret_t nex_system_clock_fini(nex_clock_t * clock);
nex_ret_t nex_steady_clock_fini(nex_clock_t * clock);

/* Non-null, type not 0 and a time source set. */
bool nex_clock_valid(nex_clock_t * clock);

/* Reads the clock. NEX_RET_INVALID_ARGUMENT for a null clock or output;
 * NEX_RET_ERROR for type 0 or a missing time source; otherwise the time
 * source's code. */
nex_ret_t nex_clock_get_now(nex_clock_t * clock, corva_time_point_value_t * time_point_value);

/* The clock is initialised, reads without failure and reads above 0. */
bool nex_clock_time_started(nex_clock_t * clock);

/* *delta = finish - start, saturated at the 64-bit limits.
 * NEX_RET_INVALID_ARGUMENT for a null argument; NEX_RET_ERROR when the two
 * points are of different clock types. */
nex_ret_t nex_difference_times(
  const nex_time_point_t * start, const nex_time_point_t * finish,
  corva_time_point_value_t * delta);

/* Time sources. The system and steady sources ignore their data; the ZAL
 * source takes its storage and reads the simulated time while the override is
 * on, the system time otherwise (NEX_RET_INVALID_ARGUMENT for null storage or
 * output). */
nex_ret_t nex_get_system_time(void * data, corva_time_point_value_t * current_time);
nex_ret_t nex_get_steady_time(void * data, corva_time_point_value_t * current_time);
nex_ret_t nex_get_zal_time(void * data, corva_time_point_value_t * current_time);

/* The ZAL time override. NEX_RET_INVALID_ARGUMENT for a null clock (or
 * output); NEX_RET_ERROR for a clock that is not of ZAL type or has no
 * storage. Switching it on or off calls the jump
 * callbacks that ask for clock changes, before and after the switch; a set
 * while it is on calls those whose thresholds the jump meets, before and after
 * the new time is stored; a set while it is off only stores the time. */
nex_ret_t nex_enable_zal_time_override(nex_clock_t * clock);
nex_ret_t nex_disable_zal_time_override(nex_clock_t * clock);
nex_ret_t nex_is_enabled_zal_time_override(nex_clock_t * clock, bool * is_enabled);
nex_ret_t nex_set_zal_time_override(nex_clock_t * clock, corva_time_point_value_t time_value);

/* Registers a jump callback last in the clock's list. NEX_RET_INVALID_ARGUMENT
 * for a null clock or callback, an invalid allocator, a negative min_forward
 * or a positive min_backward; NEX_RET_ERROR when the same callback with the
 * same user data is already registered; NEX_RET_BAD_ALLOC when the list cannot
 * grow (it stays as it was). */
nex_ret_t nex_clock_add_jump_callback(
  nex_clock_t * clock, nex_jump_threshold_t threshold, nex_jump_callback_t callback,
  void * user_data);

/* Removes the entry with this callback and user data; later entries move down
 * one place. NEX_RET_INVALID_ARGUMENT for a null clock or callback or an
 * invalid allocator; NEX_RET_ERROR when there is no such entry;
 * NEX_RET_BAD_ALLOC when the shrunk list cannot be reallocated (the entry is
 * removed all the same and the list keeps its old block). */
nex_ret_t nex_clock_remove_jump_callback(
  nex_clock_t * clock, nex_jump_callback_t callback, void * user_data);

#ifdef __cplusplus
}
#endif

#endif /* NEX__TIME_H_ */
