// The agent's calls into the operating system: clock, sockets, descriptors
// and pseudo-terminals. Everything POSIX lives behind these few functions.

#ifndef DAXWIRE_AGENT__SRC__PLATFORM_HPP_
#define DAXWIRE_AGENT__SRC__PLATFORM_HPP_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace daxwire_agent_detail
{

// The real-time clock, as the clients read it.
int64_t realtime_ns();
int64_t realtime_ms();

// The functions that open the transport return -1 (or false) on failure and
// then write why into `error` when it is not null: what failed and the
// system's text for it.

// A bound, non-blocking IPv4 UDP socket; `port` 0 picks one. `address` is an
// IPv4 address or a host name.
int open_udp(
  const char * address, uint16_t port, uint16_t * bound_port, uint8_t bound_address[4],
  std::string * error);
// A listening, non-blocking IPv4 TCP socket.
int open_tcp_listener(
  const char * address, uint16_t port, uint16_t * bound_port, uint8_t bound_address[4],
  std::string * error);
// Accepts one connection (non-blocking); -1 when none waits.
int accept_connection(int listener);

// Receives one datagram; false when none waits. The peer is named by the
// sender's address bytes.
bool receive_datagram(int fd, std::vector<uint8_t> & data, std::string & peer);
void send_datagram(int fd, const std::string & peer, const uint8_t * data, size_t size);

// Reads what is there (up to `size`); 0 when nothing waits, -1 at the end of
// the stream or on a failure.
long read_some(int fd, uint8_t * buffer, size_t size);
// Writes everything, waiting for room up to `timeout_ms` in all; false when
// that fails.
bool write_all(int fd, const uint8_t * data, size_t size, int timeout_ms);

// Opens a pseudo-terminal in raw mode: its agent end (non-blocking), an open
// descriptor of its client end (kept so the agent end never sees a hang-up)
// and that end's path.
bool open_pty(int * agent_fd, int * client_fd, std::string * client_path, std::string * error);
// Opens a serial device in raw mode (non-blocking).
int open_serial_device(const char * path, std::string * error);
void set_nonblocking(int fd);
void close_fd(int fd);

// A pipe whose read end wakes a poll; false on failure.
bool open_wake_pipe(int fds[2]);
// Async-signal-safe.
void wake(int write_fd);
void drain(int read_fd);

struct PollItem
{
  int fd;
  bool readable;
  bool closed;  // hang-up or error
};
// Waits up to `timeout_ms` for any item to become readable.
void poll_items(std::vector<PollItem> & items, int timeout_ms);

}  // namespace daxwire_agent_detail

#endif  // DAXWIRE_AGENT__SRC__PLATFORM_HPP_
