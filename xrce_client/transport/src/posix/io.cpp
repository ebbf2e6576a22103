#include "io.hpp"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#include "daxwire_client/time.h"

namespace daxwire_client_detail::posix
{
namespace
{

// Polls once more with what is left of `timeout` after an interruption. A
// negative time-out (wait without end) stays as it is.
int poll_retrying(pollfd * fds, int32_t timeout)
{
  const int64_t start = dax_millis();
  int32_t wait = timeout;
  for (;;) {
    const int ready = ::poll(fds, 1, wait);
    if (ready >= 0 || errno != EINTR) {
      return ready;
    }
    if (timeout >= 0) {
      const int64_t left = static_cast<int64_t>(timeout) - (dax_millis() - start);
      wait = left <= 0 ? 0 : (left > timeout ? timeout : static_cast<int32_t>(left));
    }
  }
}

ssize_t read_retrying(int fd, Medium medium, uint8_t * buffer, size_t length)
{
  ssize_t count;
  do {
    // Sockets are read without blocking: poll may report a datagram that is
    // then discarded (bad checksum), and the read must not hang after it.
    count = medium == Medium::kFile ? ::read(fd, buffer, length)
                                    : ::recv(fd, buffer, length, MSG_DONTWAIT);
  } while (count < 0 && errno == EINTR);
  return count;
}

// Finishes a connect that a signal interrupted: the connection goes on in the
// background, so wait for it and collect its result.
bool finish_interrupted_connect(int fd)
{
  pollfd p{fd, POLLOUT, 0};
  if (poll_retrying(&p, -1) < 0) {
    return false;
  }
  int so_error = 0;
  socklen_t size = sizeof so_error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &size) == 0 && so_error == 0;
}

// The resolver takes a decimal port above 65535 and keeps its low 16 bits
// (70000 reaches 4464): such a port is refused instead of another one
// reached. Service names are left to the resolver.
bool is_number_above_port_range(const char * port)
{
  if (*port == '\0') {
    return false;
  }
  unsigned long value = 0u;
  for (const char * c = port; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') {
      return false;
    }
    value = value * 10u + static_cast<unsigned long>(*c - '0');
    if (value > 65535u) {
      return true;
    }
  }
  return false;
}

}  // namespace

size_t wait_and_read(
  const dax_poll_fd_t & poll_fd, Medium medium, uint8_t * buffer, size_t length, int32_t timeout,
  uint8_t * error)
{
  *error = 0;
  if (length == 0) {
    return 0;
  }
  // A datagram already queued is taken without the poll: the agent's
  // acknowledgements of a window of messages in flight mostly arrive before
  // they are waited for, and a poll ahead of each read doubles the system
  // calls per answer. Only an empty socket is waited on.
  if (medium == Medium::kDatagram && poll_fd.fd >= 0) {
    const ssize_t count = read_retrying(poll_fd.fd, medium, buffer, length);
    if (count >= 0) {
      return static_cast<size_t>(count);
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *error = 1;
      return 0;
    }
  }
  pollfd p{poll_fd.fd, poll_fd.events, 0};
  const int ready = poll_retrying(&p, timeout);
  if (ready < 0 || (p.revents & POLLNVAL) != 0) {
    *error = 1;
    return 0;
  }
  if (ready == 0) {
    return 0;
  }
  const ssize_t count = read_retrying(poll_fd.fd, medium, buffer, length);
  if (count > 0) {
    return static_cast<size_t>(count);
  }
  if (count < 0) {
    *error = (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : 1;
    return 0;
  }
  // Ready and 0 bytes: on a stream or a file the peer has closed its end, which
  // ends the link; waiting again would only spin on the same answer.
  *error = medium == Medium::kDatagram ? 0 : 1;
  return 0;
}

size_t write_once(int fd, const uint8_t * buffer, size_t length, uint8_t * error)
{
  ssize_t count;
  do {
    count = ::send(fd, buffer, length, MSG_NOSIGNAL);
  } while (count < 0 && errno == EINTR);
  if (count < 0 && errno == ENOTSOCK) {
    // A serial line or other plain descriptor.
    do {
      count = ::write(fd, buffer, length);
    } while (count < 0 && errno == EINTR);
  }
  if (count <= 0) {
    *error = count < 0 ? 1 : 0;
    return 0;
  }
  *error = 0;
  return static_cast<size_t>(count);
}

bool connect_socket(
  dax_poll_fd_t * poll_fd, dax_ip_protocol_t ip_protocol, const char * ip, const char * port,
  int socket_type)
{
  poll_fd->fd = -1;
  int family;
  switch (ip_protocol) {
    case DAX_IP_PROTOCOL_IPV4:
      family = AF_INET;
      break;
    case DAX_IP_PROTOCOL_IPV6:
      family = AF_INET6;
      break;
    default:
      return false;
  }
  if (ip == nullptr || port == nullptr || is_number_above_port_range(port)) {
    return false;
  }
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = socket_type;
  addrinfo * results = nullptr;
  if (::getaddrinfo(ip, port, &hints, &results) != 0) {
    return false;
  }
  bool connected = false;
  for (const addrinfo * a = results; a != nullptr && !connected; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd < 0) {
      continue;
    }
    // A socket whose connect failed is in an unspecified state: it is closed,
    // and the next address gets a fresh one.
    connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ||
                (errno == EINTR && finish_interrupted_connect(fd));
    if (connected) {
      watch_input(poll_fd, fd);
    } else {
      ::close(fd);
    }
  }
  ::freeaddrinfo(results);
  return connected;
}

void watch_input(dax_poll_fd_t * poll_fd, int fd)
{
  poll_fd->fd = fd;
  poll_fd->events = POLLIN;
}

bool close_descriptor(dax_poll_fd_t * poll_fd)
{
  if (poll_fd->fd == -1) {
    return true;
  }
  // Set to -1 first whatever close says: on Linux the descriptor is released
  // even when close fails, and closing it twice could close another's.
  const int fd = poll_fd->fd;
  poll_fd->fd = -1;
  return ::close(fd) == 0;
}

}  // namespace daxwire_client_detail::posix
