/*
 * Wraps the C library's random generator and an IPv4 name lookup, so that callers handle only
 * plain integers and dotted text.
 */
#include "platform.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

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

bool resolve_ipv4(const char * name, char (&dotted)[TELA_DAXCE_AGENT_ADDRESS_SIZE])
{
  static_assert(sizeof(dotted) >= INET_ADDRSTRLEN, "room for a dotted IPv4 address");
  addrinfo hints{};
  // Restricting the lookup to AF_INET is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo * results = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &results) != 0 || results == nullptr) {
    return false;
  }
  // Only the first result is used, however many addresses the name has.
  const auto * ipv4 = reinterpret_cast<const sockaddr_in *>(results->ai_addr);
  const bool converted = ::inet_ntop(AF_INET, &ipv4->sin_addr, dotted, sizeof(dotted)) != nullptr;
  ::freeaddrinfo(results);
  return converted;
}

}  // namespace tela_daxwire_detail
