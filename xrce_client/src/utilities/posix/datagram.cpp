// The unconnected datagram socket of agent discovery: open, close, one
// datagram to a locator, one bounded receive. The only POSIX socket calls of
// the discovery live here.

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "daxwire_client/discovery.h"

extern "C" {

bool dax_init_udp_transport_datagram(dax_udp_transport_datagram_t * transport)
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  transport->poll_fd.fd = fd;
  transport->poll_fd.events = POLLIN;
  return fd != -1;
}

bool dax_close_udp_transport_datagram(dax_udp_transport_datagram_t * transport)
{
  if (transport->poll_fd.fd == -1) {
    return true;
  }
  const bool closed = close(transport->poll_fd.fd) == 0;
  transport->poll_fd.fd = -1;
  return closed;
}

bool dax_udp_send_datagram_to(
  dax_udp_transport_datagram_t * transport, const uint8_t * buf, size_t len,
  const TransportLocator * locator)
{
  // Discovery answers come over IPv4 only; other formats have no socket here.
  if (locator->format != 1u) {
    return false;
  }
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(locator->medium_locator.locator_port);
  std::memcpy(&remote.sin_addr.s_addr, locator->medium_locator.address, 4);
  ssize_t sent = 0;
  do {
    sent = sendto(
      transport->poll_fd.fd, buf, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&remote),
      sizeof remote);
  } while (sent == -1 && errno == EINTR);
  return sent != -1;
}

bool dax_udp_recv_datagram(
  dax_udp_transport_datagram_t * transport, uint8_t ** buf, size_t * len, int timeout)
{
  pollfd waited{};
  waited.fd = transport->poll_fd.fd;
  waited.events = transport->poll_fd.events;
  const int ready = poll(&waited, 1, timeout < 0 ? 0 : timeout);
  if (ready == 0) {
    errno = ETIME;
    return false;
  }
  if (ready < 0) {
    return false;
  }
  // At most the record's buffer: a longer datagram is cut, never written past it.
  const ssize_t received =
    recv(transport->poll_fd.fd, transport->buffer, sizeof transport->buffer, 0);
  if (received <= 0) {
    return false;
  }
  *buf = transport->buffer;
  *len = static_cast<size_t>(received);
  return true;
}

}  // extern "C"
