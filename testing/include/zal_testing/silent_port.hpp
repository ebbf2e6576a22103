// A UDP port on 127.0.0.1 that something holds but that no agent answers on,
// for tests of what a client says when no agent answers. Held for the
// object's lifetime, so no other test's agent can be given the port meanwhile.

#ifndef ZAL_TESTING__SILENT_PORT_HPP_
#define ZAL_TESTING__SILENT_PORT_HPP_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace zal_testing
{

class SilentPort
{
public:
  SilentPort()
  {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
      getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    {
      port_ = ntohs(address.sin_port);
    }
  }
  ~SilentPort()
  {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  SilentPort(const SilentPort &) = delete;
  SilentPort & operator=(const SilentPort &) = delete;

  std::string text() const { return std::to_string(port_); }
  bool ok() const { return port_ != 0; }

private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__SILENT_PORT_HPP_
