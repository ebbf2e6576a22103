#ifndef DAXWIRE_CLIENT__TRANSPORT__TEST__LOOPBACK_HPP_
#define DAXWIRE_CLIENT__TRANSPORT__TEST__LOOPBACK_HPP_

// Peers for the transport tests: sockets on the loopback interface with
// ephemeral ports, descriptor counting, and a thread that interrupts the test's
// blocking calls with signals.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace daxwire_test
{

using Bytes = std::vector<uint8_t>;

// A socket bound to 127.0.0.1 (or ::1) on a port the kernel picks.
class LoopbackSocket
{
public:
  LoopbackSocket(int type, int family = AF_INET)
  : family_(family)
  {
    fd_ = ::socket(family, type, 0);
    sockaddr_storage address{};
    socklen_t size = 0;
    if (family == AF_INET) {
      auto * in = reinterpret_cast<sockaddr_in *>(&address);
      in->sin_family = AF_INET;
      in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof *in;
    } else {
      auto * in6 = reinterpret_cast<sockaddr_in6 *>(&address);
      in6->sin6_family = AF_INET6;
      in6->sin6_addr = in6addr_loopback;
      size = sizeof *in6;
    }
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        (type == SOCK_STREAM && ::listen(fd_, 4) != 0)) {
      close();  // no such loopback here: fd() reports -1
      return;
    }
    size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &size);
    const uint16_t port = family == AF_INET
                            ? ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port)
                            : ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    port_ = std::to_string(port);
  }
  ~LoopbackSocket() { close(); }
  LoopbackSocket(const LoopbackSocket &) = delete;
  LoopbackSocket & operator=(const LoopbackSocket &) = delete;

  int fd() const { return fd_; }
  const char * port() const { return port_.c_str(); }
  const char * ip() const { return family_ == AF_INET ? "127.0.0.1" : "::1"; }
  void close()
  {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

private:
  int family_;
  int fd_ = -1;
  std::string port_;
};

// Waits up to `timeout_ms` for input on `fd`.
inline bool readable(int fd, int timeout_ms = 2000)
{
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, timeout_ms) == 1;
}

// Reads exactly `count` bytes from a stream, or fewer when it ends or stalls.
inline Bytes read_exactly(int fd, size_t count)
{
  Bytes bytes(count);
  size_t got = 0;
  while (got < count && readable(fd)) {
    const ssize_t n = ::read(fd, bytes.data() + got, count - got);
    if (n <= 0) {
      break;
    }
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

inline void write_all(int fd, const Bytes & bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    done += static_cast<size_t>(n);
  }
}

// Open descriptors of this process.
inline int open_descriptor_count()
{
  int count = 0;
  if (DIR * dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) {
      ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// An ephemeral port on which nobody listens: bound, read back, released.
inline std::string refused_port()
{
  LoopbackSocket probe(SOCK_STREAM);
  return probe.port();
}

// Sends SIGUSR1 (installed without SA_RESTART, so blocking calls fail with
// EINTR) to the calling thread many times, then runs `then` from another thread.
class Interrupter
{
public:
  explicit Interrupter(std::function<void()> then)
  : target_(::pthread_self())
  {
    struct sigaction action{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
    thread_ = std::thread([this, then] {
      for (int i = 0; i < 25; ++i) {
        ::pthread_kill(target_, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      then();
    });
  }
  ~Interrupter()
  {
    thread_.join();
    ::sigaction(SIGUSR1, &previous_, nullptr);
  }

private:
  pthread_t target_;
  struct sigaction previous_{};
  std::thread thread_;
};

// SIGPIPE with its default action ends the process, as in an application that
// never touched it: a test that raises it dies.
class DefaultSigpipe
{
public:
  DefaultSigpipe() { previous_ = ::signal(SIGPIPE, SIG_DFL); }
  ~DefaultSigpipe() { ::signal(SIGPIPE, previous_); }

private:
  void (*previous_)(int);
};

}  // namespace daxwire_test

#endif  // DAXWIRE_CLIENT__TRANSPORT__TEST__LOOPBACK_HPP_
