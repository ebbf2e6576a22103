/*
 * Adapts four caller-supplied callbacks to the send, receive and error functions that a session
 * uses through comm. The callbacks must be set first; initialisation then opens the channel and
 * fills comm, whose instance pointer leads back to the transport. With framing on, data passes
 * through the codec, which reaches the callbacks through two small adapters; otherwise they are
 * called directly. Received data stays in the transport's own buffer, so the next receive may
 * overwrite it.
 */
#include "daxwire_client/custom_transport.h"

#include <cstddef>

#include "framed_receive.hpp"

namespace
{

static_assert(offsetof(dax_custom_transport_t, buffer) == 0, "receive buffer comes first");
static_assert(
  offsetof(dax_custom_transport_t, framing_io) < offsetof(dax_custom_transport_t, open) &&
    offsetof(dax_custom_transport_t, read) < offsetof(dax_custom_transport_t, comm) &&
    offsetof(dax_custom_transport_t, comm) < offsetof(dax_custom_transport_t, args),
  "codec, callbacks, link, argument in this order");

// Both ends of a framed custom channel use address 0.
constexpr uint8_t kFramedAddress = 0;

// One error byte for every custom transport of the process.
uint8_t g_custom_error = 0;

// The codec hands its argument back untyped, so it must be the transport that send_custom_msg
// passed in.
size_t write_custom(void * argument, const uint8_t * buffer, size_t length, uint8_t * error)
{
  auto * transport = static_cast<dax_custom_transport_t *>(argument);
  return transport->write(transport, buffer, length, error);
}

size_t read_custom(
  void * argument, uint8_t * buffer, size_t length, int32_t timeout, uint8_t * error)
{
  auto * transport = static_cast<dax_custom_transport_t *>(argument);
  return transport->read(transport, buffer, length, timeout, error);
}

bool send_custom_msg(void * instance, const uint8_t * buffer, size_t length)
{
  auto * transport = static_cast<dax_custom_transport_t *>(instance);
  uint8_t error = 0;
  size_t written;
  if (transport->framing) {
    written = dax_write_framed_msg(
      &transport->framing_io, write_custom, transport, buffer, length, kFramedAddress, &error);
  } else {
    written = transport->write(transport, buffer, length, &error);
  }
  // A partial write counts as failure: 60 of 100 bytes gives false. So does an empty message,
  // because 0 is also what a failed write returns.
  if (written != 0 && written == length) {
    return true;
  }
  g_custom_error = error;
  return false;
}

bool recv_custom_msg(void * instance, uint8_t ** buffer, size_t * length, int32_t timeout)
{
  auto * transport = static_cast<dax_custom_transport_t *>(instance);
  if (transport->framing) {
    // A frame cut off by the time-out can be finished by a later call, which works only because
    // the same buffer is passed again and still holds its first part.
    return daxwire_client_detail::receive_framed(
      &transport->framing_io, read_custom, transport, transport->buffer, sizeof transport->buffer,
      kFramedAddress, timeout, buffer, length, &g_custom_error);
  }
  uint8_t error = 0;
  const size_t received =
    transport->read(transport, transport->buffer, sizeof transport->buffer, timeout, &error);
  if (received > sizeof transport->buffer) {
    // A reader that claims more than it was given may have written past the
    // buffer; its count is not used.
    g_custom_error = 1;
    return false;
  }
  // A read without data stores its error byte even when that is 0, so an earlier error doesn't
  // linger after a plain time-out.
  if (received == 0) {
    g_custom_error = error;
    return false;
  }
  *buffer = transport->buffer;
  *length = received;
  return true;
}

uint8_t get_custom_error(void) { return g_custom_error; }

}  // namespace

extern "C" {

// Only stores the values; null callbacks are rejected at initialisation. Set framing before that
// too, since the codec is prepared there only when it is on.
void dax_set_custom_transport_callbacks(
  dax_custom_transport_t * transport, bool framing, dax_custom_open_fn_t open,
  dax_custom_close_fn_t close, dax_custom_write_fn_t write, dax_custom_read_fn_t read)
{
  transport->framing = framing;
  transport->open = open;
  transport->close = close;
  transport->write = write;
  transport->read = read;
}

bool dax_init_custom_transport(dax_custom_transport_t * transport, void * args)
{
  if (transport->open == nullptr || transport->close == nullptr ||
      transport->write == nullptr || transport->read == nullptr) {
    return false;
  }
  // Stored before opening so that the open callback can already use it.
  transport->args = args;
  if (!transport->open(transport)) {
    return false;
  }
  if (transport->framing) {
    dax_init_framing_io(&transport->framing_io, kFramedAddress);
  }
  // comm keeps this address, so the transport must not be moved or copied elsewhere while comm is
  // in use.
  transport->comm.instance = transport;
  transport->comm.send_msg = send_custom_msg;
  transport->comm.recv_msg = recv_custom_msg;
  transport->comm.comm_error = get_custom_error;
  transport->comm.mtu = DAX_TRANSPORT_MTU;
  return true;
}

bool dax_close_custom_transport(dax_custom_transport_t * transport)
{
  // comm stays filled in after closing, so callers must stop using it themselves.
  return transport->close(transport);
}

}  // extern "C"
