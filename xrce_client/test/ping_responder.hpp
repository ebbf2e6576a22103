// A stand-in agent for the ping and discovery tests: a UDP socket on an
// ephemeral 127.0.0.1 port, served by a thread that records every datagram it
// gets and answers each with whatever the test's function returns.

#ifndef DAXWIRE_CLIENT__TEST__PING_RESPONDER_HPP_
#define DAXWIRE_CLIENT__TEST__PING_RESPONDER_HPP_

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace daxwire_test
{

using Datagram = std::vector<uint8_t>;

class PingResponder
{
public:
  // Returns the answers to send back for one received datagram.
  using Answer = std::function<std::vector<Datagram>(const Datagram &)>;

  explicit PingResponder(Answer answer)
  : answer_(std::move(answer))
  {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = 0;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
      return;
    }
    socklen_t size = sizeof local;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &size);
    port_ = ntohs(local.sin_port);
    thread_ = std::thread([this]() {serve();});
  }

  ~PingResponder()
  {
    stop_ = true;
    if (thread_.joinable()) {
      thread_.join();
    }
    if (fd_ >= 0) {
      close(fd_);
    }
  }

  uint16_t port() const {return port_;}
  std::string port_text() const {return std::to_string(port_);}

  std::vector<Datagram> received()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

private:
  void serve()
  {
    while (!stop_) {
      pollfd waited{fd_, POLLIN, 0};
      if (poll(&waited, 1, 20) <= 0) {
        continue;
      }
      uint8_t bytes[1024];
      sockaddr_in from{};
      socklen_t from_size = sizeof from;
      const ssize_t n = recvfrom(
        fd_, bytes, sizeof bytes, 0, reinterpret_cast<sockaddr *>(&from), &from_size);
      if (n <= 0) {
        continue;
      }
      const Datagram got(bytes, bytes + n);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(got);
      }
      for (const Datagram & reply : answer_(got)) {
        sendto(
          fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), from_size);
      }
    }
  }

  Answer answer_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Datagram> received_;
  std::thread thread_;
};

// The GET_INFO messages a client without a session sends: ping asks for the
// agent's activity (request 0x000A, mask 2), discovery also for its
// configuration (request 0x0009, mask 3).
inline const Datagram kPingGetInfo = {
  0x80, 0x00, 0x00, 0x00, 0x02, 0x01, 0x08, 0x00, 0x00, 0x0A, 0xFF, 0xFD, 0x02, 0x00, 0x00, 0x00};
inline const Datagram kDiscoveryGetInfo = {
  0x80, 0x00, 0x00, 0x00, 0x02, 0x01, 0x08, 0x00, 0x00, 0x09, 0xFF, 0xFD, 0x03, 0x00, 0x00, 0x00};

struct AgentAnswer
{
  uint16_t request_id = 0x0009;
  uint8_t implementation_status = 0;
  bool with_config = true;
  uint8_t version[2] = {0x01, 0x00};
  bool with_activity = true;
  uint8_t activity_kind = 0x0D;
  int16_t availability = 1;
  struct Locator
  {
    uint8_t address[4];
    uint16_t port;
  };
  // IPv4 locators the agent lists.
  std::vector<Locator> locators = std::vector<Locator>(1u, Locator{{127, 0, 0, 1}, 8888});
};

// An agent's INFO answer, laid out by hand (positions count from the message
// start, which keeps the payload's alignment).
inline Datagram info_message(const AgentAnswer & a)
{
  Datagram m = {0x81, 0x00, 0x00, 0x00, 0x06, 0x01, 0x00, 0x00};
  auto pad_to = [&m](size_t n) {
      while (m.size() % n != 0u) {
        m.push_back(0x00);
      }
    };
  m.insert(
    m.end(), {static_cast<uint8_t>(a.request_id >> 8), static_cast<uint8_t>(a.request_id), 0xFF,
      0xFD, 0x00, a.implementation_status});
  m.push_back(a.with_config ? 1 : 0);
  if (a.with_config) {
    m.insert(m.end(), {0x0D, 'X', 'R', 'C', 'E', a.version[0], a.version[1], 0x0F, 0x0F, 0x00});
  }
  m.push_back(a.with_activity ? 1 : 0);
  if (a.with_activity) {
    m.push_back(a.activity_kind);
    pad_to(2);
    m.push_back(static_cast<uint8_t>(a.availability & 0xFF));
    m.push_back(static_cast<uint8_t>((a.availability >> 8) & 0xFF));
    pad_to(4);
    const uint32_t count = static_cast<uint32_t>(a.locators.size());
    m.insert(m.end(), {static_cast<uint8_t>(count), 0x00, 0x00, 0x00});
    for (const auto & locator : a.locators) {
      m.push_back(0x01);
      m.insert(m.end(), locator.address, locator.address + 4);
      pad_to(2);
      m.push_back(static_cast<uint8_t>(locator.port & 0xFF));
      m.push_back(static_cast<uint8_t>(locator.port >> 8));
    }
  }
  const size_t length = m.size() - 8u;
  m[6] = static_cast<uint8_t>(length & 0xFF);
  m[7] = static_cast<uint8_t>(length >> 8);
  return m;
}

}  // namespace daxwire_test

#endif  // DAXWIRE_CLIENT__TEST__PING_RESPONDER_HPP_
