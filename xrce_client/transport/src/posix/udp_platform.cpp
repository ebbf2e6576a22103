/*
 * UDP operations passed straight to the shared POSIX calls. Init connects the datagram socket to
 * one address, so sends need no destination and datagrams from elsewhere are not delivered.
 */
#include <sys/socket.h>

#include "daxwire_client/udp_transport.h"
#include "io.hpp"

using daxwire_client_detail::posix::Medium;

extern "C" {

bool dax_init_udp_platform(
  dax_udp_socket_t * sock, dax_ip_protocol_t ip_protocol, const char * ip, const char * port)
{
  return daxwire_client_detail::posix::connect_socket(
    &sock->poll_fd, ip_protocol, ip, port, SOCK_DGRAM);
}

bool dax_close_udp_platform(dax_udp_socket_t * sock)
{
  return daxwire_client_detail::posix::close_descriptor(&sock->poll_fd);
}

size_t dax_write_udp_data_platform(
  dax_udp_socket_t * sock, const uint8_t * buffer, size_t length, uint8_t * error)
{
  return daxwire_client_detail::posix::write_once(sock->poll_fd.fd, buffer, length, error);
}

size_t dax_read_udp_data_platform(
  dax_udp_socket_t * sock, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
{
  // kDatagram takes a queued datagram before polling, and reports an empty one as a count of 0
  // without an error.
  return daxwire_client_detail::posix::wait_and_read(
    sock->poll_fd, Medium::kDatagram, buffer, length, timeout, error);
}

}  // extern "C"
