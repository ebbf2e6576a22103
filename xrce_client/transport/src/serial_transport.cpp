/*
 * Carries messages over a serial line in frames. Init ties the descriptor, the framing state and
 * the link's callbacks together. A send hands the message to the framing code, which reaches the
 * port through write_serial; a receive goes the same way through read_serial.
 */
#include "daxwire_client/serial_transport.h"

#include <cstddef>

#include "framed_receive.hpp"

namespace
{

static_assert(offsetof(dax_serial_transport_t, buffer) == 0, "receive buffer comes first");
static_assert(
  offsetof(dax_serial_transport_t, framing_io) < offsetof(dax_serial_transport_t, remote_addr) &&
    offsetof(dax_serial_transport_t, remote_addr) < offsetof(dax_serial_transport_t, comm) &&
    offsetof(dax_serial_transport_t, comm) < offsetof(dax_serial_transport_t, platform),
  "codec, remote address, link, port in this order");

// One error byte for every serial transport of the process.
uint8_t g_serial_error = 0;

size_t write_serial(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
{
  return dax_write_serial_data_platform(
    static_cast<dax_serial_port_t *>(argument), buffer, length, error);
}

size_t read_serial(
  void * argument, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
{
  return dax_read_serial_data_platform(
    static_cast<dax_serial_port_t *>(argument), buffer, length, timeout, error);
}

bool send_serial_msg(void * instance, const uint8_t * buffer, size_t length)
{
  auto * transport = static_cast<dax_serial_transport_t *>(instance);
  uint8_t error = 0;
  const uint16_t written = dax_write_framed_msg(
    &transport->framing_io, write_serial, &transport->platform, buffer, length,
    transport->remote_addr, &error);
  // `written` has 16 bits, so a message above 65535 bytes can never compare equal and counts as
  // failed. An empty message fails as well, since 0 written is a failure.
  if (written != 0 && written == length) {
    return true;
  }
  // Stored even when it is 0, replacing what an earlier failure left; a successful send does not
  // touch the byte.
  g_serial_error = error;
  return false;
}

bool recv_serial_msg(void * instance, uint8_t ** buffer, size_t * length, int32_t timeout)
{
  auto * transport = static_cast<dax_serial_transport_t *>(instance);
  return daxwire_client_detail::receive_framed(
    &transport->framing_io, read_serial, &transport->platform, transport->buffer,
    sizeof transport->buffer, transport->remote_addr, timeout, buffer, length, &g_serial_error);
}

uint8_t get_serial_error(void) { return g_serial_error; }

}  // namespace

extern "C" {

bool dax_init_serial_transport(
  dax_serial_transport_t * transport, int fd, uint8_t remote_addr, uint8_t local_addr)
{
  (void)dax_init_serial_platform(&transport->platform, fd);
  transport->remote_addr = remote_addr;
  dax_init_framing_io(&transport->framing_io, local_addr);
  // The link points back at its own transport, so the structure must stay at this address after
  // init: the link in a copy would still work on the original.
  transport->comm.instance = transport;
  transport->comm.send_msg = send_serial_msg;
  transport->comm.recv_msg = recv_serial_msg;
  transport->comm.comm_error = get_serial_error;
  transport->comm.mtu = DAX_TRANSPORT_MTU;
  return true;
}

bool dax_close_serial_transport(dax_serial_transport_t * transport)
{
  return dax_close_serial_platform(&transport->platform);
}

}  // extern "C"
