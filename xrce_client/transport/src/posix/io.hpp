#ifndef DAXWIRE_CLIENT__TRANSPORT__POSIX__IO_HPP_
#define DAXWIRE_CLIENT__TRANSPORT__POSIX__IO_HPP_

// The few POSIX calls the transports share: wait-then-read, one write, connect
// and close. Porting the transports to another platform means replacing this
// folder.

#include <cstddef>
#include <cstdint>

#include "daxwire_client/link.h"

namespace daxwire_client_detail::posix
{

// What a read of 0 bytes means on the descriptor.
enum class Medium
{
  kDatagram,  // an empty datagram: nothing, not an error
  kStream,    // the peer closed its end: an error
  kFile,      // end of file: an error
};

// Waits up to `timeout` ms for input, then reads once at most `length` bytes;
// a datagram already queued is read without waiting. An interrupted wait or
// read is retried with the time left. Returns the count;
// 0 with `*error` 0 for a time-out, 0 with 1 for a failure or end of stream.
size_t wait_and_read(
  const dax_poll_fd_t & poll_fd, Medium medium, uint8_t * buffer, size_t length, int32_t timeout,
  uint8_t * error);

// One write of at most `length` bytes, retried when interrupted. Sockets are
// written with MSG_NOSIGNAL, so a peer that has gone gives an error, never
// SIGPIPE. Returns the count; 0 with `*error` 1 on failure.
size_t write_once(int fd, const uint8_t * buffer, size_t length, uint8_t * error);

// Resolves `ip`:`port` for the protocol's family and `socket_type`, and
// connects a new socket to the first address that accepts. A socket whose
// connect fails is closed. On false `poll_fd->fd` is -1.
bool connect_socket(
  dax_poll_fd_t * poll_fd, dax_ip_protocol_t ip_protocol, const char * ip, const char * port,
  int socket_type);

// Registers input-ready as the events to wait for on `fd`.
void watch_input(dax_poll_fd_t * poll_fd, int fd);

// Closes the descriptor once and sets it to -1; true when it was -1 already or
// the close succeeded.
bool close_descriptor(dax_poll_fd_t * poll_fd);

}  // namespace daxwire_client_detail::posix

#endif  // DAXWIRE_CLIENT__TRANSPORT__POSIX__IO_HPP_
