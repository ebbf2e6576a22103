#ifndef DAXWIRE_CLIENT__SERIAL_TRANSPORT_H_
#define DAXWIRE_CLIENT__SERIAL_TRANSPORT_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "daxwire_client/framing.h"
#include "daxwire_client/link.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The platform side: the caller's descriptor, already opened and configured. */
typedef struct dax_serial_port_t
{
  dax_poll_fd_t poll_fd;
} dax_serial_port_t;

/* Framed messages over a serial descriptor. */
typedef struct dax_serial_transport_t
{
  uint8_t buffer[DAX_TRANSPORT_MTU];
  dax_frame_codec_t framing_io;
  uint8_t remote_addr;
  dax_link_t comm;
  dax_serial_port_t platform;
} dax_serial_transport_t;

/* Takes the caller's open descriptor (never opened or configured here) and
 * fills `transport->comm`. Always true. */
bool dax_init_serial_transport(
  dax_serial_transport_t * transport, int fd, uint8_t remote_addr, uint8_t local_addr);

/* Closes the descriptor; true when it was -1. The descriptor becomes -1. */
bool dax_close_serial_transport(dax_serial_transport_t * transport);

/* Platform part. */
bool dax_init_serial_platform(dax_serial_port_t * port, int fd);
bool dax_close_serial_platform(dax_serial_port_t * port);
/* One write; 0 and `*error` = 1 when it fails. Never raises SIGPIPE on a
 * socket descriptor. */
size_t dax_write_serial_data_platform(
  dax_serial_port_t * port, const uint8_t * buffer, size_t length, uint8_t * error);
/* Waits up to `timeout` ms, then one read. A time-out gives 0 and `*error` = 0;
 * a failure or end of file 0 and 1. */
size_t dax_read_serial_data_platform(
  dax_serial_port_t * port, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error);

#ifdef __cplusplus
}
#endif

#endif /* DAXWIRE_CLIENT__SERIAL_TRANSPORT_H_ */
