#include "platform.hpp"

#include <cstdlib>

namespace tela_daxwire_detail
{

void seed_random(uint32_t seed)
{
  std::srand(static_cast<unsigned int>(seed));
}

uint32_t next_random()
{
  return static_cast<uint32_t>(std::rand());
}

}  // namespace tela_daxwire_detail
