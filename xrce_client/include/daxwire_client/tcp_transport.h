#ifndef DAXWIRE_CLIENT__TCP_TRANSPORT_H_
#define DAXWIRE_CLIENT__TCP_TRANSPORT_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "daxwire_client/link.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The platform side of a TCP transport: a connected stream socket. */
typedef struct dax_tcp_socket_t
{
  dax_poll_fd_t poll_fd;
} dax_tcp_socket_t;

/* Where the reader stands in the message being received. On the stream every
 * message is preceded by its length, 2 bytes little-endian. */
typedef enum dax_tcp_input_state_t
{
  DAX_TCP_BUFFER_EMPTY = 0,      /* waiting for the length */
  DAX_TCP_SIZE_INCOMPLETE = 1,   /* low byte of the length received */
  DAX_TCP_SIZE_READ = 2,         /* waiting for the body */
  DAX_TCP_MESSAGE_INCOMPLETE = 3, /* part of the body received */
  DAX_TCP_MESSAGE_AVAILABLE = 4  /* body complete */
} dax_tcp_input_state_t;

typedef struct dax_tcp_input_buffer_t
{
  size_t position; /* bytes of the body received */
  dax_tcp_input_state_t state;
  size_t msg_size;
} dax_tcp_input_buffer_t;

/* A message may arrive over several receive calls: the input state survives
 * between them. After a send or receive error the transport is disconnected
 * for good (descriptor -1): receives only time out, sends fail. */
typedef struct dax_tcp_transport_t
{
  uint8_t buffer[DAX_TRANSPORT_MTU];
  dax_tcp_input_buffer_t input_buffer;
  dax_link_t comm;
  dax_tcp_socket_t platform;
} dax_tcp_transport_t;

/* Connects a stream socket (IPv4 or IPv6) to `ip`:`port` and fills
 * `transport->comm`. False, with the link untouched and no socket left open,
 * when nothing could be connected. */
bool dax_init_tcp_transport(
  dax_tcp_transport_t * transport, dax_ip_protocol_t ip_protocol, const char * ip,
  const char * port);

/* Closes the socket; true when it was not open. The descriptor becomes -1. */
bool dax_close_tcp_transport(dax_tcp_transport_t * transport);

/* Platform part. The init leaves the descriptor at -1 when it fails. */
bool dax_init_tcp_platform(
  dax_tcp_socket_t * sock, dax_ip_protocol_t ip_protocol, const char * ip, const char * port);
bool dax_close_tcp_platform(dax_tcp_socket_t * sock);
/* Closes the descriptor and sets it to -1. */
void dax_disconnect_tcp_platform(dax_tcp_socket_t * sock);
/* One send; 0 and `*error` = 1 when it fails, else the count and 0. Never
 * raises SIGPIPE. */
size_t dax_write_tcp_data_platform(
  dax_tcp_socket_t * sock, const uint8_t * buffer, size_t length, uint8_t * error);
/* Waits up to `timeout` ms, then one receive of at most `length` bytes. A
 * time-out gives 0 and `*error` = 0; a failed wait or receive, and a peer that
 * closed its end, 0 and 1. */
size_t dax_read_tcp_data_platform(
  dax_tcp_socket_t * sock, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__TCP_TRANSPORT_H_ */
