// The platform services of the session keeper: name resolution and the stop
// request that signals set. (Its clock and sleeps are corva's and nexa's.)
#ifndef NEXA_KEEPER__SRC__PLATFORM_HPP_
#define NEXA_KEEPER__SRC__PLATFORM_HPP_

#include <cstddef>

#include "nexa_keeper/keeper.h"

namespace nexa_keeper_detail
{

// Resolves an IPv4 address or host name into its dotted form; false, with
// the resolver's reason in `why`, when it does not resolve.
bool resolve_ipv4(
  const char * name, char (&dotted)[TELA_DAXCE_AGENT_ADDRESS_SIZE], char * why, size_t why_size);

// SIGINT and SIGTERM request a stop; false when the handlers could not be
// installed.
bool stop_on_signals();
void request_stop();
bool stop_requested();
void clear_stop_request();

}  // namespace nexa_keeper_detail

#endif  // NEXA_KEEPER__SRC__PLATFORM_HPP_
