#include "daxwire_client/tcp_transport.h"

#include <cstddef>
#include <cstdint>

#include "daxwire_client/time.h"

namespace
{

static_assert(offsetof(dax_tcp_transport_t, buffer) == 0, "receive buffer comes first");
static_assert(
  offsetof(dax_tcp_transport_t, input_buffer) < offsetof(dax_tcp_transport_t, comm) &&
    offsetof(dax_tcp_transport_t, comm) < offsetof(dax_tcp_transport_t, platform),
  "input state, link, socket in this order");

// Write calls allowed for the length prefix, and again for the body.
constexpr int kMaxWriteCalls = 16;
constexpr size_t kLengthPrefixSize = 2;
constexpr size_t kMaxMessageSize = 0xFFFF;  // what the 16-bit prefix can express

// One error byte for every TCP transport of the process.
uint8_t g_tcp_error = 0;

// Writes `length` bytes in at most kMaxWriteCalls calls. False when a call
// failed (`*error` set) or the bytes did not all go out.
bool write_fully(dax_tcp_socket_t * sock, const uint8_t * bytes, size_t length, uint8_t * error)
{
  size_t written = 0;
  for (int call = 0; call < kMaxWriteCalls && written < length; ++call) {
    uint8_t call_error = 0;
    const size_t count =
      dax_write_tcp_data_platform(sock, bytes + written, length - written, &call_error);
    if (count == 0 && call_error != 0) {
      *error = call_error;
      return false;
    }
    written += count;  // a call that wrote nothing only used up a try
  }
  return written == length;
}

bool send_tcp_msg(void * instance, const uint8_t * buffer, size_t length)
{
  auto * transport = static_cast<dax_tcp_transport_t *>(instance);
  if (length > kMaxMessageSize) {
    return false;  // the length would not survive the 2-byte prefix
  }
  const uint8_t prefix[kLengthPrefixSize] = {
    static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  uint8_t error = 0;
  const bool sent = write_fully(&transport->platform, prefix, sizeof prefix, &error) &&
                    write_fully(&transport->platform, buffer, length, &error);
  if (!sent) {
    if (error != 0) {
      g_tcp_error = error;
    }
    // Half a message on the stream would desynchronise the agent's reader.
    dax_disconnect_tcp_platform(&transport->platform);
  }
  return sent;
}

// Takes the time spent since `*last_check` off `*remaining`.
void take_elapsed(int64_t * last_check, int32_t * remaining)
{
  const int64_t now = dax_millis();
  const int64_t left = static_cast<int64_t>(*remaining) - (now - *last_check);
  *last_check = now;
  if (left < INT32_MIN) {
    *remaining = INT32_MIN;
  } else if (left > INT32_MAX) {
    *remaining = INT32_MAX;
  } else {
    *remaining = static_cast<int32_t>(left);
  }
}

bool recv_tcp_msg(void * instance, uint8_t ** buffer, size_t * length, int32_t timeout)
{
  auto * transport = static_cast<dax_tcp_transport_t *>(instance);
  dax_tcp_input_buffer_t & in = transport->input_buffer;
  constexpr size_t capacity = sizeof transport->buffer;
  int32_t remaining = timeout;
  int64_t last_check = dax_millis();
  for (;;) {
    uint8_t error = 0;
    size_t count = 0;
    bool body_incomplete = false;
    switch (in.state) {
      case DAX_TCP_BUFFER_EMPTY: {
        in.position = 0;
        count = dax_read_tcp_data_platform(
          &transport->platform, transport->buffer, kLengthPrefixSize, remaining, &error);
        if (count == kLengthPrefixSize) {
          in.msg_size = static_cast<size_t>(transport->buffer[0]) |
                        static_cast<size_t>(transport->buffer[1]) << 8;
          in.state = in.msg_size != 0 ? DAX_TCP_SIZE_READ : DAX_TCP_BUFFER_EMPTY;
        } else if (count == 1) {
          in.msg_size = transport->buffer[0];
          in.state = DAX_TCP_SIZE_INCOMPLETE;
        }
        break;
      }
      case DAX_TCP_SIZE_INCOMPLETE: {
        uint8_t high = 0;
        count = dax_read_tcp_data_platform(&transport->platform, &high, 1, remaining, &error);
        if (count == 1) {
          in.msg_size |= static_cast<size_t>(high) << 8;
          in.state = in.msg_size != 0 ? DAX_TCP_SIZE_READ : DAX_TCP_BUFFER_EMPTY;
        }
        break;
      }
      case DAX_TCP_SIZE_READ:
      case DAX_TCP_MESSAGE_INCOMPLETE: {
        // A body longer than the buffer is drained through the buffer's start
        // and then dropped, which keeps the stream in step without writing
        // past the buffer.
        const bool fits = in.msg_size <= capacity;
        uint8_t * target = fits ? transport->buffer + in.position : transport->buffer;
        size_t wanted = in.msg_size - in.position;
        if (!fits && wanted > capacity) {
          wanted = capacity;
        }
        count = dax_read_tcp_data_platform(&transport->platform, target, wanted, remaining, &error);
        in.position += count;
        if (in.position == in.msg_size) {
          in.state = DAX_TCP_MESSAGE_AVAILABLE;
        } else {
          if (count != 0) {
            in.state = DAX_TCP_MESSAGE_INCOMPLETE;
          }
          body_incomplete = true;
        }
        break;
      }
      case DAX_TCP_MESSAGE_AVAILABLE:
      default: {
        in.state = DAX_TCP_BUFFER_EMPTY;
        if (in.msg_size != 0 && in.msg_size <= capacity) {
          *buffer = transport->buffer;
          *length = in.msg_size;
          return true;
        }
        // A dropped over-long message: go on with the time left, but end once
        // it has run out so that a stream of them cannot hold the call.
        take_elapsed(&last_check, &remaining);
        if (remaining < 0) {
          return false;
        }
        continue;
      }
    }
    if (count == 0) {
      g_tcp_error = error;
      if (error != 0) {
        dax_disconnect_tcp_platform(&transport->platform);
        return false;
      }
    }
    if (count == 0 || body_incomplete) {
      take_elapsed(&last_check, &remaining);
      if (remaining <= 0) {
        return false;
      }
    } else if (in.state == DAX_TCP_BUFFER_EMPTY) {
      // A skipped zero prefix: as for a dropped message, bounded by the time.
      take_elapsed(&last_check, &remaining);
      if (remaining < 0) {
        return false;
      }
    }
  }
}

uint8_t get_tcp_error(void) { return g_tcp_error; }

}  // namespace

extern "C" {

bool dax_init_tcp_transport(
  dax_tcp_transport_t * transport, dax_ip_protocol_t ip_protocol, const char * ip,
  const char * port)
{
  if (!dax_init_tcp_platform(&transport->platform, ip_protocol, ip, port)) {
    return false;
  }
  transport->input_buffer.position = 0;
  transport->input_buffer.state = DAX_TCP_BUFFER_EMPTY;
  transport->input_buffer.msg_size = 0;
  transport->comm.instance = transport;
  transport->comm.send_msg = send_tcp_msg;
  transport->comm.recv_msg = recv_tcp_msg;
  transport->comm.comm_error = get_tcp_error;
  transport->comm.mtu = DAX_TRANSPORT_MTU;
  return true;
}

bool dax_close_tcp_transport(dax_tcp_transport_t * transport)
{
  return dax_close_tcp_platform(&transport->platform);
}

}  // extern "C"
