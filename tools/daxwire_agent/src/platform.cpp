// POSIX: clock, sockets, descriptors, pseudo-terminals, poll.

#include "platform.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace daxwire_agent_detail
{

namespace
{
// "<what>: <the system's text for errno>", for the caller to show.
void set_error(std::string * error, const std::string & what)
{
  if (error != nullptr) {
    *error = what + ": " + std::strerror(errno);
  }
}

std::string endpoint_text(const char * address, uint16_t port)
{
  return std::string(address) + ":" + std::to_string(port);
}

// Resolves `address` (an IPv4 address or a host name) for `type` sockets.
bool make_address(
  const char * address, uint16_t port, int type, sockaddr_in & out, std::string * error)
{
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = type;
  addrinfo * results = nullptr;
  const int resolved = getaddrinfo(address, nullptr, &hints, &results);
  // getaddrinfo returns its own error codes; errno holds the reason just for EAI_SYSTEM.
  if (resolved != 0) {
    if (error != nullptr) {
      *error = std::string("cannot resolve the address '") + address + "': " +
        (resolved == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(resolved));
    }
    return false;
  }
  // The hints ask for AF_INET, so the address is a sockaddr_in. The first result is taken, and the
  // port is filled in afterwards because no service was given to the lookup.
  std::memcpy(&out, results->ai_addr, sizeof(out));
  freeaddrinfo(results);
  out.sin_port = htons(port);
  return true;
}

// Opens a non-blocking socket and reports the port and address it really got. Returns -1 on
// failure, with the socket closed and the outputs not written.
int bind_socket(
  int type, const char * address, uint16_t port, uint16_t * bound_port, uint8_t bound_address[4],
  std::string * error)
{
  const char * name = address != nullptr ? address : "127.0.0.1";
  sockaddr_in addr;
  if (!make_address(name, port, type, addr, error)) {
    return -1;
  }
  const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    set_error(error, "cannot open a socket");
    return -1;
  }
  // A listener may take its port again while old connections wait out their
  // close. Not for UDP: there the option lets a second agent bind a port that
  // one already serves, and the two would split its clients.
  if (type == SOCK_STREAM) {
    const int one = 1;
    (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  }
  if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
    // The error text is taken before close, which may change errno.
    set_error(error, "cannot bind " + endpoint_text(name, port));
    close(fd);
    return -1;
  }
  socklen_t length = sizeof(addr);
  // Reads the address back because port 0 lets the system choose one; this is where the chosen
  // port becomes known.
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0) {
    set_error(error, "cannot read the bound address");
    close(fd);
    return -1;
  }
  *bound_port = ntohs(addr.sin_port);
  std::memcpy(bound_address, &addr.sin_addr.s_addr, 4);
  return fd;
}

// Switches off echo, line editing and the translation of control characters, which would alter
// binary frames. A terminal whose settings cannot be read is left as it is.
void make_raw(int fd)
{
  termios tio;
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    (void)tcsetattr(fd, TCSANOW, &tio);
  }
}
}  // namespace

int64_t realtime_ns()
{
  timespec ts;
  (void)clock_gettime(CLOCK_REALTIME, &ts);
  // Widened before the multiplication, so that the product is computed in 64 bits even where
  // time_t is narrower.
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t realtime_ms()
{
  return realtime_ns() / 1000000;
}

int open_udp(
  const char * address, uint16_t port, uint16_t * bound_port, uint8_t bound_address[4],
  std::string * error)
{
  return bind_socket(SOCK_DGRAM, address, port, bound_port, bound_address, error);
}

int open_tcp_listener(
  const char * address, uint16_t port, uint16_t * bound_port, uint8_t bound_address[4],
  std::string * error)
{
  const int fd = bind_socket(SOCK_STREAM, address, port, bound_port, bound_address, error);
  if (fd >= 0 && listen(fd, 16) != 0) {
    set_error(error, "cannot listen on the TCP socket");
    close(fd);
    return -1;
  }
  return fd;
}

// Returns -1 when no connection is waiting, as well as on an error. The flags are set again here
// because an accepted socket does not inherit them from the listener.
int accept_connection(int listener)
{
  const int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd >= 0) {
    // Answers are small and wanted at once, not coalesced.
    const int on = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  }
  return fd;
}

bool receive_datagram(int fd, std::vector<uint8_t> & data, std::string & peer)
{
  // Room for more than the MTU, so that an oversized datagram is seen whole
  // and refused by length rather than cut.
  data.resize(2048);
  sockaddr_in from;
  socklen_t length = sizeof(from);
  const ssize_t n =
    recvfrom(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&from), &length);
  if (n < 0) {
    data.clear();
    return false;
  }
  data.resize(static_cast<size_t>(n));
  // The peer key is the raw bytes of the sender's address, not text; send_datagram copies them
  // back into a sockaddr_in. An empty datagram is still a success, with no data.
  peer.assign(reinterpret_cast<const char *>(&from), sizeof(from));
  return true;
}

void send_datagram(int fd, const std::string & peer, const uint8_t * data, size_t size)
{
  // A key of another length did not come from receive_datagram and cannot be copied into an
  // address.
  if (peer.size() != sizeof(sockaddr_in)) {
    return;
  }
  sockaddr_in to;
  std::memcpy(&to, peer.data(), sizeof(to));
  (void)sendto(fd, data, size, 0, reinterpret_cast<const sockaddr *>(&to), sizeof(to));
}

// Returns the number of bytes read, 0 when there is nothing to read now, and -1 when the
// descriptor has ended or failed. An end of file, where read gives 0, therefore becomes -1.
long read_some(int fd, uint8_t * buffer, size_t size)
{
  const ssize_t n = read(fd, buffer, size);
  if (n > 0) {
    return static_cast<long>(n);
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return 0;
  }
  return -1;
}

// Works for sockets and for serial descriptors. False means an error or a timeout, and part of the
// data may have gone out by then.
bool write_all(int fd, const uint8_t * data, size_t size, int timeout_ms)
{
  size_t done = 0;
  int waited = 0;
  while (done < size) {
    // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE. Serial lines and
    // pseudo-terminals are not sockets, so ENOTSOCK leads to a plain write.
    const ssize_t n = send(fd, data + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) {
      const ssize_t w = write(fd, data + done, size - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return false;
      }
    } else if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return false;
    }
    // The wait is counted in steps of 10 ms and is not reset by progress. A timeout of 25 allows
    // three waits, at counts 0, 10 and 20, and gives up at 30; a timeout of 0 gives up the first
    // time the descriptor is full.
    if (waited >= timeout_ms) {
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    (void)poll(&p, 1, 10);
    waited += 10;
  }
  return true;
}

// On success the caller owns both descriptors. While the client end stays open here, the agent end
// does not report a hang-up when an outside program closes the path.
bool open_pty(int * agent_fd, int * client_fd, std::string * client_path, std::string * error)
{
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    set_error(error, "cannot open a pseudo-terminal");
    return false;
  }
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof(name)) != 0) {
    set_error(error, "cannot prepare the pseudo-terminal");
    close(master);
    return false;
  }
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    set_error(error, std::string("cannot open ") + name);
    close(master);
    return false;
  }
  // Done before the path is handed out, so that no client meets a terminal that still echoes.
  make_raw(slave);
  make_raw(master);
  set_nonblocking(master);
  *agent_fd = master;
  *client_fd = slave;
  *client_path = name;
  return true;
}

int open_serial_device(const char * path, std::string * error)
{
  const int fd = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    set_error(error, std::string("cannot open ") + path);
  } else if (isatty(fd)) {
    make_raw(fd);
  }
  return fd;
}

void set_nonblocking(int fd)
{
  // The current flags are read first so that the others survive the change.
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags >= 0) {
    (void)fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
}

void close_fd(int fd)
{
  if (fd >= 0) {
    close(fd);
  }
}

// fds[0] is the end to poll and drain, fds[1] the end for wake. Both must be non-blocking: wake
// may meet a full pipe, and drain reads until the pipe is empty.
bool open_wake_pipe(int fds[2])
{
  return pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0;
}

void wake(int write_fd)
{
  const uint8_t one = 1;
  // A full pipe drops the byte without harm, because the bytes already in it make the read end
  // readable.
  const ssize_t n = write(write_fd, &one, 1);
  (void)n;
}

void drain(int read_fd)
{
  uint8_t junk[64];
  // Empties the pipe, so several wakes before one drain count as one.
  while (read(read_fd, junk, sizeof(junk)) > 0) {
  }
}

void poll_items(std::vector<PollItem> & items, int timeout_ms)
{
  std::vector<pollfd> fds(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    fds[i].fd = items[i].fd;
    fds[i].events = POLLIN;
    fds[i].revents = 0;
  }
  const int n = poll(fds.data(), fds.size(), timeout_ms);
  for (size_t i = 0; i < items.size(); ++i) {
    // When poll times out or is interrupted, n is not positive and all flags come out false, so
    // none is left over from an earlier call.
    items[i].readable = n > 0 && (fds[i].revents & POLLIN) != 0;
    // A hang-up is held back while there is still input: an item with both is readable first, and
    // closed once its data has been read.
    items[i].closed = n > 0 && (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
      (fds[i].revents & POLLIN) == 0;
  }
}

}  // namespace daxwire_agent_detail
