// The platform services of the session keeper: the steady clock, sleeping,
// name resolution and the stop request that signals set.
#ifndef NEXA_KEEPER__SRC__PLATFORM_HPP_
#define NEXA_KEEPER__SRC__PLATFORM_HPP_

#include <cstddef>
#include <cstdint>

#include "nexa_keeper/keeper.h"

namespace nexa_keeper_detail
{

// Milliseconds of a steady clock.
int64_t now_ms();
// Sleeps; a signal may end the sleep early, which the callers want.
void sleep_ms(int64_t duration_ms);

// Resolves an IPv4 address or host name into its dotted form; false, with
// the resolver's reason in `why`, when it does not resolve.
bool resolve_ipv4(
  const char * name, char (&dotted)[NEXA_KEEPER_ADDRESS_SIZE], char * why, size_t why_size);

// SIGINT and SIGTERM request a stop; false when the handlers could not be
// installed.
bool stop_on_signals();
void request_stop();
bool stop_requested();
void clear_stop_request();

}  // namespace nexa_keeper_detail

#endif  // NEXA_KEEPER__SRC__PLATFORM_HPP_
