/*
 * Sends and receives each message as one datagram, without framing or reassembly, so datagram
 * boundaries are the message boundaries. Init connects the socket first and fills the link only
 * when that succeeds. The link's callbacks then find their transport through `instance`.
 */
#include "daxwire_client/udp_transport.h"

#include <cstddef>

namespace
{

static_assert(offsetof(dax_udp_transport_t, buffer) == 0, "receive buffer comes first");
static_assert(
  offsetof(dax_udp_transport_t, comm) < offsetof(dax_udp_transport_t, platform),
  "the link precedes the socket");

// One error byte for every UDP transport of the process.
uint8_t g_udp_error = 0;

bool send_udp_msg(void * instance, const uint8_t * buffer, size_t length)
{
  auto * transport = static_cast<dax_udp_transport_t *>(instance);
  uint8_t error = 0;
  const size_t sent = dax_write_udp_data_platform(&transport->platform, buffer, length, &error);
  // An empty message ends here too: its count is 0, so the send is false although no error is set.
  if (sent == 0) {
    g_udp_error = error;
    return false;
  }
  return sent == length;
}

// The caller gets a pointer into the transport, not a copy, so a message holds only until the next
// receive on the same transport.
bool recv_udp_msg(void * instance, uint8_t ** buffer, size_t * length, int32_t timeout)
{
  auto * transport = static_cast<dax_udp_transport_t *>(instance);
  uint8_t error = 0;
  const size_t received = dax_read_udp_data_platform(
    &transport->platform, transport->buffer, sizeof transport->buffer, timeout, &error);
  // A time-out, an empty datagram and a failure all give 0; only a stored byte other than 0 marks
  // the failure.
  if (received == 0) {
    g_udp_error = error;
    return false;
  }
  *buffer = transport->buffer;
  *length = received;
  return true;
}

uint8_t get_udp_error(void) { return g_udp_error; }

}  // namespace

extern "C" {

bool dax_init_udp_transport(
  dax_udp_transport_t * transport, dax_ip_protocol_t ip_protocol, const char * ip,
  const char * port)
{
  if (!dax_init_udp_platform(&transport->platform, ip_protocol, ip, port)) {
    return false;
  }
  transport->comm.instance = transport;
  transport->comm.send_msg = send_udp_msg;
  transport->comm.recv_msg = recv_udp_msg;
  transport->comm.comm_error = get_udp_error;
  transport->comm.mtu = DAX_TRANSPORT_MTU;
  return true;
}

bool dax_close_udp_transport(dax_udp_transport_t * transport)
{
  return dax_close_udp_platform(&transport->platform);
}

}  // extern "C"
