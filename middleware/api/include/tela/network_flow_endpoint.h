#ifndef TELA__NETWORK_FLOW_ENDPOINT_H_
#define TELA__NETWORK_FLOW_ENDPOINT_H_

#include <stddef.h>
#include <stdint.h>

#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Room for the longest textual IPv6 address and its NUL. */
#define TELA_INET6_ADDRSTRLEN 48

typedef int32_t tela_transport_protocol_t;
enum
{
  TELA_TRANSPORT_PROTOCOL_UNKNOWN = 0,
  TELA_TRANSPORT_PROTOCOL_UDP = 1,
  TELA_TRANSPORT_PROTOCOL_TCP = 2
};

typedef int32_t tela_internet_protocol_t;
enum
{
  TELA_INTERNET_PROTOCOL_UNKNOWN = 0,
  TELA_INTERNET_PROTOCOL_IPV4 = 1,
  TELA_INTERNET_PROTOCOL_IPV6 = 2
};

typedef struct tela_network_flow_endpoint_s
{
  tela_transport_protocol_t transport_protocol;
  tela_internet_protocol_t internet_protocol;
  uint16_t transport_port;
  uint32_t flow_label;
  uint8_t dscp;
  char internet_address[TELA_INET6_ADDRSTRLEN];
} tela_network_flow_endpoint_t;

tela_network_flow_endpoint_t tela_get_zero_initialized_network_flow_endpoint(void);

/* "Unknown", "UDP" or "TCP"; "Unknown" for any other value. */
const char * tela_network_flow_endpoint_get_transport_protocol_string(
  const tela_transport_protocol_t transport_protocol);

/* "Unknown", "IPv4" or "IPv6"; "Unknown" for any other value. */
const char * tela_network_flow_endpoint_get_internet_protocol_string(
  const tela_internet_protocol_t internet_protocol);

/* Copies at most `size` characters of the text, and a NUL, into the address
 * field. TELA_RET_INVALID_ARGUMENT for a null argument or a size of
 * TELA_INET6_ADDRSTRLEN or more; TELA_RET_ERROR when the copy fails. */
tela_ret_t tela_network_flow_endpoint_set_internet_address(
  tela_network_flow_endpoint_t * network_flow_endpoint,
  const char * internet_address,
  size_t size);

#ifdef __cplusplus
}
#endif

#endif /* TELA__NETWORK_FLOW_ENDPOINT_H_ */
