/*
 * Fills in and describes network flow endpoints: a zeroed record, fixed names for the transport
 * and internet protocols, and a bounded copy of an address text. The returned names are string
 * literals, so callers must not free them.
 */
#include "tela/network_flow_endpoint.h"

#include "corva/snprintf.h"

extern "C" {

tela_network_flow_endpoint_t tela_get_zero_initialized_network_flow_endpoint(void)
{
  tela_network_flow_endpoint_t endpoint{};
  return endpoint;
}

const char * tela_network_flow_endpoint_get_transport_protocol_string(
  const tela_transport_protocol_t transport_protocol)
{
  switch (transport_protocol) {
    case TELA_TRANSPORT_PROTOCOL_UDP:
      return "UDP";
    case TELA_TRANSPORT_PROTOCOL_TCP:
      return "TCP";
    default:
      return "Unknown";
  }
}

const char * tela_network_flow_endpoint_get_internet_protocol_string(
  const tela_internet_protocol_t internet_protocol)
{
  switch (internet_protocol) {
    case TELA_INTERNET_PROTOCOL_IPV4:
      return "IPv4";
    case TELA_INTERNET_PROTOCOL_IPV6:
      return "IPv6";
    default:
      return "Unknown";
  }
}

tela_ret_t tela_network_flow_endpoint_set_internet_address(
  tela_network_flow_endpoint_t * network_flow_endpoint,
  const char * internet_address,
  size_t size)
{
  // The size excludes the terminator. Being below TELA_INET6_ADDRSTRLEN, it leaves room for one: a
  // size of 9 writes at most 10 bytes. The limit also keeps the cast to int below from losing
  // anything.
  if (network_flow_endpoint == nullptr || internet_address == nullptr ||
    size >= TELA_INET6_ADDRSTRLEN)
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The precision bounds the read to `size` characters, so a text that is not
  // terminated within them is never read past.
  const int written = corva_snprintf(
    network_flow_endpoint->internet_address, size + 1U, "%.*s", static_cast<int>(size),
    internet_address);
  if (written < 0) {
    return TELA_RET_ERROR;
  }
  return TELA_RET_OK;
}

}  // extern "C"
