#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "daxwire_client/tcp_transport.h"
#include "io.hpp"

using daxwire_client_detail::posix::Medium;

extern "C" {

bool dax_init_tcp_platform(
  dax_tcp_socket_t * sock, dax_ip_protocol_t ip_protocol, const char * ip, const char * port)
{
  if (!daxwire_client_detail::posix::connect_socket(
      &sock->poll_fd, ip_protocol, ip, port, SOCK_STREAM))
  {
    return false;
  }
  // A message goes out as two writes, its length and then its body; with
  // Nagle's algorithm the body waits for the peer's delayed acknowledgement
  // of the length, tens of milliseconds per message. Without the option the
  // link still works, only slower, so a refusal is not a failure.
  const int on = 1;
  (void)::setsockopt(sock->poll_fd.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  return true;
}

bool dax_close_tcp_platform(dax_tcp_socket_t * sock)
{
  return daxwire_client_detail::posix::close_descriptor(&sock->poll_fd);
}

void dax_disconnect_tcp_platform(dax_tcp_socket_t * sock)
{
  (void)daxwire_client_detail::posix::close_descriptor(&sock->poll_fd);
}

size_t dax_write_tcp_data_platform(
  dax_tcp_socket_t * sock, const uint8_t * buffer, size_t length, uint8_t * error)
{
  return daxwire_client_detail::posix::write_once(sock->poll_fd.fd, buffer, length, error);
}

size_t dax_read_tcp_data_platform(
  dax_tcp_socket_t * sock, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
{
  return daxwire_client_detail::posix::wait_and_read(
    sock->poll_fd, Medium::kStream, buffer, length, timeout, error);
}

}  // extern "C"
