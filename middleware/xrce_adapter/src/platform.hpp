// The few platform services the middleware uses outside the XRCE client.
#ifndef TELA_DAXWIRE__SRC__PLATFORM_HPP_
#define TELA_DAXWIRE__SRC__PLATFORM_HPP_

#include <cstdint>

namespace tela_daxwire_detail
{

// Seeds the platform's pseudo-random generator.
void seed_random(uint32_t seed);
// The generator's next value.
uint32_t next_random();

}  // namespace tela_daxwire_detail

#endif  // TELA_DAXWIRE__SRC__PLATFORM_HPP_
