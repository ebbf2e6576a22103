/* Compiled as C: the transport headers are valid C, and a C application can
 * set up a custom transport and the clocks. */
#include <stdio.h>
#include <string.h>

#include "daxwire_client/custom_transport.h"
#include "daxwire_client/framing.h"
#include "daxwire_client/link.h"
#include "daxwire_client/serial_transport.h"
#include "daxwire_client/tcp_transport.h"
#include "daxwire_client/time.h"
#include "daxwire_client/udp_transport.h"

/* The wire is a byte queue in memory: writes append at g_wire_length and reads take from the
   front, so the transport receives what it sent. */
static uint8_t g_wire[64];
static size_t g_wire_length = 0;

/* Fails on null `args`, so a successful init also shows that the context was stored before the
   open. */
static bool open_channel(dax_custom_transport_t * transport) { return transport->args != NULL; }
static bool close_channel(dax_custom_transport_t * transport) { return transport != NULL; }

static size_t write_channel(
  dax_custom_transport_t * transport, const uint8_t * buffer, size_t length, uint8_t * error)
{
  (void)transport;
  *error = 0;
  /* A write that does not fit takes nothing rather than a part. */
  if (g_wire_length + length > sizeof g_wire) {
    *error = 1;
    return 0;
  }
  memcpy(g_wire + g_wire_length, buffer, length);
  g_wire_length += length;
  return length;
}

static size_t read_channel(
  dax_custom_transport_t * transport, uint8_t * buffer, size_t length, int32_t timeout,
  uint8_t * error)
{
  size_t count = g_wire_length < length ? g_wire_length : length;
  (void)transport;
  (void)timeout;
  *error = 0;
  memcpy(buffer, g_wire, count);
  /* The ranges overlap when more than `count` bytes stay behind, hence memmove. */
  memmove(g_wire, g_wire + count, g_wire_length - count);
  g_wire_length -= count;
  return count;
}

int main(void)
{
  static dax_custom_transport_t transport;
  int context = 0;
  /* 0x7E also starts a frame, so the round trip covers its escaping. */
  const uint8_t message[] = {0x7E, 0x01};
  uint8_t * received = NULL;
  size_t length = 0;
  uint16_t crc = 0;
  const char * check = "123456789";
  size_t i;

  /* The CRC is fed one byte at a time, each call continuing from the previous result, starting at
     0. */
  for (i = 0; i < strlen(check); ++i) {
    crc = dax_update_crc(crc, (uint8_t)check[i]);
  }
  if (crc != 0xBB3D) {
    fprintf(stderr, "crc %04x\n", crc);
    return 1;
  }
  /* A failed clock read gives 0, which this rejects along with negative times. */
  if (dax_millis() <= 0 || dax_nanos() <= 0) {
    return 1;
  }

  dax_set_custom_transport_callbacks(
    &transport, true, open_channel, close_channel, write_channel, read_channel);
  if (!dax_init_custom_transport(&transport, &context)) {
    return 1;
  }
  /* A time-out of 0 is enough, as the whole frame is on the wire before the receive starts. */
  if (!transport.comm.send_msg(transport.comm.instance, message, sizeof message) ||
      !transport.comm.recv_msg(transport.comm.instance, &received, &length, 0) || length != 2 ||
      memcmp(received, message, 2) != 0) {
    fprintf(stderr, "framed round trip failed\n");
    return 1;
  }
  return dax_close_custom_transport(&transport) ? 0 : 1;
}
