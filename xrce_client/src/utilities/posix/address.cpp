// Address text to transport locators and back, through the platform's address
// conversions.

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

#include "daxwire_client/discovery.h"

namespace
{

// The format tells which locator member holds the address: medium has 4 bytes for IPv4, large has
// 16 for IPv6.
constexpr uint8_t kMediumLocator = 1u;
constexpr uint8_t kLargeLocator = 2u;

}  // namespace

extern "C" {

// The caller's string must have room for DAX_IPV4_TEXT_SIZE characters. The longest text, four
// three-digit numbers, takes 15 plus the terminating NUL.
void dax_bytes_to_ip(const uint8_t * bytes, char * string)
{
  std::snprintf(
    string, DAX_IPV4_TEXT_SIZE, "%u.%u.%u.%u", static_cast<unsigned>(bytes[0]),
    static_cast<unsigned>(bytes[1]), static_cast<unsigned>(bytes[2]),
    static_cast<unsigned>(bytes[3]));
}

bool dax_ip_to_locator(
  const char * ip, uint16_t port, dax_ip_protocol_t ip_protocol, TransportLocator * locator)
{
  if (ip == nullptr || locator == nullptr) {
    return false;
  }
  switch (ip_protocol) {
    case DAX_IP_PROTOCOL_IPV4: {
      uint8_t address[4];
      // inet_pton returns 1 only for a valid numeric address, so host names are refused. Parsing
      // into a local array first leaves the locator unchanged on failure.
      if (inet_pton(AF_INET, ip, address) != 1) {
        return false;
      }
      locator->format = kMediumLocator;
      std::memcpy(locator->medium_locator.address, address, sizeof address);
      // The address bytes are in network order already, while the port is stored as given; the
      // datagram sender converts it with htons.
      locator->medium_locator.locator_port = port;
      return true;
    }
    case DAX_IP_PROTOCOL_IPV6: {
      uint8_t address[16];
      if (inet_pton(AF_INET6, ip, address) != 1) {
        return false;
      }
      locator->format = kLargeLocator;
      std::memcpy(locator->large_locator.address, address, sizeof address);
      locator->large_locator.locator_port = port;
      return true;
    }
  }
  // Reached only when ip_protocol is neither of the two enumerators.
  return false;
}

bool dax_locator_to_ip(
  const TransportLocator * locator, char * ip, size_t size, uint16_t * port,
  dax_ip_protocol_t * ip_protocol)
{
  if (locator == nullptr || ip == nullptr || port == nullptr || ip_protocol == nullptr) {
    return false;
  }
  const socklen_t capacity = static_cast<socklen_t>(size);
  switch (locator->format) {
    case kMediumLocator:
      // inet_ntop fails when the text does not fit in size; port and ip_protocol are then left
      // unwritten.
      if (inet_ntop(AF_INET, locator->medium_locator.address, ip, capacity) == nullptr) {
        return false;
      }
      *port = locator->medium_locator.locator_port;
      *ip_protocol = DAX_IP_PROTOCOL_IPV4;
      return true;
    case kLargeLocator:
      // The port is cut to its low 16 bits: 0x11F90 would come out as 0x1F90, which is 8080.
      if (inet_ntop(AF_INET6, locator->large_locator.address, ip, capacity) == nullptr) {
        return false;
      }
      *port = static_cast<uint16_t>(locator->large_locator.locator_port & 0xFFFFu);
      *ip_protocol = DAX_IP_PROTOCOL_IPV6;
      return true;
    // Other formats, such as a string locator, are refused with no output written.
    default:
      return false;
  }
}

}  // extern "C"
