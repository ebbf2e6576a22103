#ifndef DAXWIRE_CLIENT__LINK_H_
#define DAXWIRE_CLIENT__LINK_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest message every transport of the client carries, and the size of
 * each transport's receive buffer. */
#define DAX_TRANSPORT_MTU 512

/* Sends one whole message; true when all of it went out. */
typedef bool (*dax_send_msg_fn_t)(void * instance, const uint8_t * buffer, size_t length);

/* Waits up to `timeout` ms for one whole message. On true `*buffer` and
 * `*length` describe it; the bytes stay valid until the next call. */
typedef bool (*dax_recv_msg_fn_t)(
  void * instance, uint8_t ** buffer, size_t * length, int32_t timeout);

/* The error byte of the transport kind: the platform's error flag of the last
 * send or receive that moved no bytes (1 failure, 0 plain time-out). */
typedef uint8_t (*dax_comm_error_fn_t)(void);

/* The transport record a session sends and receives through; each transport
 * fills it on init. The session does not own it. */
typedef struct dax_link_t
{
  void * instance; /* the transport record that owns this link */
  dax_send_msg_fn_t send_msg;
  dax_recv_msg_fn_t recv_msg;
  dax_comm_error_fn_t comm_error;
  uint16_t mtu;
} dax_link_t;

/* IP protocol of the network transports. */
typedef enum dax_ip_protocol_t
{
  DAX_IP_PROTOCOL_IPV4 = 0,
  DAX_IP_PROTOCOL_IPV6 = 1
} dax_ip_protocol_t;

/* A descriptor to wait on and the events to wait for (input-ready). A
 * descriptor of -1 is closed: waiting on it only times out. */
typedef struct dax_poll_fd_t
{
  int fd;
  int16_t events;
} dax_poll_fd_t;

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__LINK_H_ */
