// The few platform services the middleware uses outside the XRCE client.
#ifndef TELA_DAXWIRE__SRC__PLATFORM_HPP_
#define TELA_DAXWIRE__SRC__PLATFORM_HPP_

#include <cstdint>

#include "tela_daxwire/types.h"

namespace tela_daxwire_detail
{

// Seeds the platform's pseudo-random generator.
void seed_random(uint32_t seed);
// The generator's next value.
uint32_t next_random();

// Resolves a host name (or any address text) to an IPv4 address in dotted
// form into `dotted`; false when it does not resolve.
bool resolve_ipv4(const char * name, char (&dotted)[TELA_DAXCE_AGENT_ADDRESS_SIZE]);

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__PLATFORM_HPP_
