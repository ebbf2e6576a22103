#ifndef DAXWIRE_CLIENT__UDP_TRANSPORT_H_
#define DAXWIRE_CLIENT__UDP_TRANSPORT_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "daxwire_client/link.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The platform side of a UDP transport: a connected datagram socket. */
typedef struct dax_udp_socket_t
{
  dax_poll_fd_t poll_fd;
} dax_udp_socket_t;

/* One datagram per message. Longer datagrams are cut to the buffer. */
typedef struct dax_udp_transport_t
{
  uint8_t buffer[DAX_TRANSPORT_MTU];
  dax_link_t comm;
  dax_udp_socket_t platform;
} dax_udp_transport_t;

/* Opens a datagram socket (IPv4 or IPv6) connected to `ip`:`port` and fills
 * `transport->comm`. False, with the link untouched and no socket left open,
 * when the socket cannot be opened, the address does not resolve or no
 * resolved address can be connected. */
bool dax_init_udp_transport(
  dax_udp_transport_t * transport, dax_ip_protocol_t ip_protocol, const char * ip,
  const char * port);

/* Closes the socket; true when it was not open. The descriptor becomes -1. */
bool dax_close_udp_transport(dax_udp_transport_t * transport);

/* Platform part. The init leaves the descriptor at -1 when it fails. */
bool dax_init_udp_platform(
  dax_udp_socket_t * sock, dax_ip_protocol_t ip_protocol, const char * ip, const char * port);
bool dax_close_udp_platform(dax_udp_socket_t * sock);
/* One send; 0 and `*error` = 1 when it fails, else the count and 0. */
size_t dax_write_udp_data_platform(
  dax_udp_socket_t * sock, const uint8_t * buffer, size_t length, uint8_t * error);
/* Waits up to `timeout` ms, then one receive of at most `length` bytes. A
 * time-out gives 0 and `*error` = 0; a failed wait or receive 0 and 1. */
size_t dax_read_udp_data_platform(
  dax_udp_socket_t * sock, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__UDP_TRANSPORT_H_ */
