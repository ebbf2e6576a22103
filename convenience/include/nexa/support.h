#ifndef NEXA__SUPPORT_H_
#define NEXA__SUPPORT_H_

/* The support record every application of the convenience layer starts with:
 * the client library's context, the application's allocator and a steady
 * clock for its timers. */

#include <stdint.h>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/time.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Owned by the application. `context` comes first, so a pointer to the
 * record is also a pointer to its context. `allocator` is kept as a pointer:
 * the allocator must outlive the record and everything made through it. */
typedef struct nexa_support_s
{
  nex_context_t context;
  corva_allocator_t * allocator;
  nex_clock_t clock;
} nexa_support_t;

/* Starts the context with init options made from a copy of `allocator`, then
 * makes `clock` a steady clock over that allocator. The init options are
 * finalised before the call returns (the context keeps its own copy).
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null support or allocator
 * (nothing touched); otherwise the client library's code of the step that
 * failed, with the error state cleared. When only the clock fails the context
 * stays up, and nexa_support_fini closes it. */
nex_ret_t nexa_support_init(
  nexa_support_t * support, int argc, char const * const * argv, corva_allocator_t * allocator);

/* The same with the caller's init options, which are neither copied nor
 * finalised here. NEX_RET_INVALID_ARGUMENT for a null support, init options
 * or allocator; otherwise as nexa_support_init. */
nex_ret_t nexa_support_init_with_options(
  nexa_support_t * support, int argc, char const * const * argv, nex_init_options_t * init_options,
  corva_allocator_t * allocator);

/* Finalises the clock, shuts the context down and finalises it, running every
 * step whatever the one before answered. NEX_RET_OK; NEX_RET_ERROR when any
 * step failed (a second fini fails: the context is already shut down), with
 * the error state cleared; NEX_RET_INVALID_ARGUMENT for null. */
nex_ret_t nexa_support_fini(nexa_support_t * support);

/* Sleeps `milliseconds` through the platform's microsecond sleep. 0, or -1
 * when a signal ended the sleep early. The microseconds are counted in 64
 * bits, so every 32-bit count of milliseconds is slept in full. */
int nexa_sleep_ms(uint32_t milliseconds);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__SUPPORT_H_ */
