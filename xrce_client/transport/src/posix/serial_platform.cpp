/*
 * Thin serial port operations over the shared POSIX calls: init adopts a descriptor that the
 * caller has already opened, and writes, reads and the close then use that stored descriptor.
 */
#include "daxwire_client/serial_transport.h"
#include "io.hpp"

using daxwire_client_detail::posix::Medium;

extern "C" {

bool dax_init_serial_platform(dax_serial_port_t * port, int fd)
{
  daxwire_client_detail::posix::watch_input(&port->poll_fd, fd);
  return true;
}

bool dax_close_serial_platform(dax_serial_port_t * port)
{
  return daxwire_client_detail::posix::close_descriptor(&port->poll_fd);
}

size_t dax_write_serial_data_platform(
  dax_serial_port_t * port, const uint8_t * buffer, size_t length, uint8_t * error)
{
  return daxwire_client_detail::posix::write_once(port->poll_fd.fd, buffer, length, error);
}

size_t dax_read_serial_data_platform(
  dax_serial_port_t * port, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
{
  // kFile selects plain read(), because recv fails on a descriptor that is not a socket.
  return daxwire_client_detail::posix::wait_and_read(
    port->poll_fd, Medium::kFile, buffer, length, timeout, error);
}

}  // extern "C"
