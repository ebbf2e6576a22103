// Costs of the middleware per sample, against the test agent running on a
// thread of this process:
// - Publish/<bytes>: a best-effort tela_publish of a std_msgs Header whose
//   serialized size is <bytes> (64, and 472, the most one best-effort message
//   carries); the baseline BareSend/<bytes> sends a datagram of the same
//   length as the publish's (message header, submessage header and request
//   record included) with send() on a connected IPv4 UDP socket to the same
//   agent, as the transport does.
// - PublishReliable/<bytes>: a reliable publish of 1 KiB and of 16 KiB, both
//   larger than one message and so sent in fragments, each until the agent
//   has confirmed every fragment. Its floor, FragmentsFloor/<bytes>, sends
//   datagrams of the sizes of those fragments to the agent and then makes one
//   UDP round trip (UdpPingPong): what no reliable protocol can undercut.
// - UdpPingPong: one 64-byte datagram to an echo thread and back, on plain
//   UDP sockets on loopback.
// - Buffer: a payload handed to the receive callback (copied into a sample
//   buffer) and released; BufferAndTake: the same plus the take that
//   deserialises it. The take's cost is the difference.
// Ratios: Publish/<n> / BareSend/<n + 12>; PublishReliable/<n> /
// FragmentsFloor/<n>. Every entity is made once, before the first case, so
// that the cases may run in any order (--benchmark_enable_random_interleaving).

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <marl/buffer.h>

#include "daxwire_agent/agent.h"
#include "receive_callbacks.hpp"
#include "std_msgs/msg/header.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "tela_daxwire/config.h"
#include "tela_daxwire/tela_daxwire.h"

using tela_daxwire_detail::on_topic;

namespace
{

// Session header, WRITE_DATA subheader and request record ahead of the data.
constexpr size_t kPublishOverhead = 12u;
// Serialized Header: stamp (8), string length (4), characters and NUL.
constexpr size_t kHeaderFixedBytes = 13u;
// A fragment of a reliable stream's slot: the slot's used length (4), the
// message header (4, a session without client key) and the FRAGMENT
// submessage header (4) take their share of one MTU.
constexpr size_t kSlotData = TELA_DAXCE_MTU - 4u;
constexpr size_t kFragmentPayload = kSlotData - 4u - 4u;
// Ahead of a fragmented sample's data: WRITE_DATA header and request record.
constexpr size_t kWriteDataHead = 8u;

const zalidl_message_type_support_t * header_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header();
}

// The agent, one context with one node, and one publisher and subscription
// of each reliability, made once for the whole program.
struct Setup
{
  Setup()
  {
    daxwire_agent_options_t agent_options;
    daxwire_agent_options_init(&agent_options);
    agent = daxwire_agent_create(&agent_options);
    if (agent == nullptr || !daxwire_agent_start(agent)) {
      return;
    }
    port = daxwire_agent_port(agent);
    const std::string port_text = std::to_string(port);
    if (tela_init_options_init(&options, corva_get_default_allocator()) != TELA_RET_OK ||
      tela_pixo_options_set_udp_address("127.0.0.1", port_text.c_str(), &options) != TELA_RET_OK ||
      tela_init(&options, &context) != TELA_RET_OK)
    {
      return;
    }
    node = tela_create_node(&context, "bench", "/");
    if (node == nullptr) {
      return;
    }
    tela_qos_profile_t qos{};
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 1u;
    qos.reliability = TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
    const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
    const tela_subscription_options_t sub_options = tela_get_default_subscription_options();
    best_effort = tela_create_publisher(node, header_type(), "/bench", &qos, &pub_options);
    tela_qos_profile_t reliable_qos = qos;
    reliable_qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
    reliable = tela_create_publisher(node, header_type(), "/bench_reliable", &reliable_qos, &pub_options);
    // The subscription reads another topic: the published samples are not
    // routed back, so the agent's work per sample stays that of a sink.
    subscription = tela_create_subscription(node, header_type(), "/unused", &qos, &sub_options);
    ok = best_effort != nullptr && reliable != nullptr && subscription != nullptr;
  }

  ~Setup()
  {
    if (context.impl != nullptr) {
      (void)tela_shutdown(&context);
    }
    if (options.impl != nullptr) {
      (void)tela_init_options_fini(&options);
    }
    daxwire_agent_destroy(agent);
  }

  daxwire_agent_t * agent = nullptr;
  uint16_t port = 0u;
  tela_init_options_t options = tela_get_zero_initialized_init_options();
  tela_context_t context = tela_get_zero_initialized_context();
  tela_node_t * node = nullptr;
  tela_publisher_t * best_effort = nullptr;
  tela_publisher_t * reliable = nullptr;
  tela_subscription_t * subscription = nullptr;
  bool ok = false;
};

Setup & setup()
{
  static Setup instance;
  return instance;
}

// A header whose serialized size is `bytes`.
struct Sample
{
  explicit Sample(size_t bytes)
  : text(bytes - kHeaderFixedBytes, 'b')
  {
    message.stamp.sec = 1;
    message.stamp.nanosec = 2u;
    message.frame_id.data = text.data();
    message.frame_id.size = text.size();
    message.frame_id.capacity = text.size() + 1u;
  }
  std::string text;
  std_msgs__msg__Header message{};
};

void Publish(benchmark::State & state)
{
  Setup & s = setup();
  if (!s.ok || s.best_effort == nullptr) {
    state.SkipWithError("no agent or entities");
    return;
  }
  const Sample sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    if (tela_publish(s.best_effort, &sample.message, nullptr) != TELA_RET_OK) {
      state.SkipWithError("publish failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(Publish)->Arg(64)->Arg(472);

void PublishReliable(benchmark::State & state)
{
  Setup & s = setup();
  if (!s.ok) {
    state.SkipWithError("no agent or entities");
    return;
  }
  const Sample sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    if (tela_publish(s.reliable, &sample.message, nullptr) != TELA_RET_OK) {
      state.SkipWithError("publish failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(PublishReliable)->Arg(1024)->Arg(16384)->UseRealTime();

void BareSend(benchmark::State & state)
{
  Setup & s = setup();
  if (s.agent == nullptr) {
    state.SkipWithError("no agent");
    return;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(s.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
    state.SkipWithError("no socket");
    return;
  }
  // Bytes the agent drops at once: a header of a session it does not hold.
  std::vector<uint8_t> datagram(static_cast<size_t>(state.range(0)), 0x62u);
  datagram[0] = 0x7Fu;
  for (auto _ : state) {
    if (::send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(datagram.size()))
    {
      state.SkipWithError("send failed");
      break;
    }
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BareSend)
->Arg(64 + kPublishOverhead)->Arg(472 + kPublishOverhead)->Arg(1024 + kPublishOverhead);

// A UDP socket on loopback connected to `port`, or -1; a receive gives up
// after a second, so that a lost datagram ends the case instead of hanging.
int connected_socket(uint16_t port)
{
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  const timeval second{1, 0};
  if (fd >= 0) {
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof(second));
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A thread that sends every datagram back to where it came from; a datagram
// of one byte ends it.
struct Echo
{
  Echo()
  {
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    {
      return;
    }
    port = ntohs(address.sin_port);
    thread = std::thread([this] {
        uint8_t datagram[2048];
        for (;;) {
          sockaddr_in from{};
          socklen_t from_length = sizeof(from);
          const ssize_t n = ::recvfrom(
            fd, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr *>(&from), &from_length);
          if (n == 1) {
            return;
          }
          if (n > 0) {
            (void)::sendto(
              fd, datagram, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&from),
              from_length);
          }
        }
      });
  }

  ~Echo()
  {
    if (thread.joinable()) {
      const int quit = connected_socket(port);
      const uint8_t byte = 0u;
      (void)::send(quit, &byte, 1u, 0);
      thread.join();
      ::close(quit);
    }
    if (fd >= 0) {
      ::close(fd);
    }
  }

  int fd = -1;
  uint16_t port = 0u;
  std::thread thread;
};

Echo & echo()
{
  static Echo instance;
  return instance;
}

// One datagram of `bytes` out and back; false when it did not come back.
bool ping_pong(int fd, std::vector<uint8_t> & datagram)
{
  return ::send(fd, datagram.data(), datagram.size(), 0) == static_cast<ssize_t>(datagram.size()) &&
         ::recv(fd, datagram.data(), datagram.size(), 0) == static_cast<ssize_t>(datagram.size());
}

void UdpPingPong(benchmark::State & state)
{
  const int fd = connected_socket(echo().port);
  if (echo().port == 0u || fd < 0) {
    state.SkipWithError("no echo");
    return;
  }
  std::vector<uint8_t> datagram(64u, 0x70u);
  for (auto _ : state) {
    if (!ping_pong(fd, datagram)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  ::close(fd);
}
BENCHMARK(UdpPingPong)->UseRealTime();

// The sends of a fragmented sample of <bytes> (datagrams of its fragments'
// sizes, to the agent, which drops them) and one UDP round trip.
void FragmentsFloor(benchmark::State & state)
{
  Setup & s = setup();
  const int to_agent = s.agent != nullptr ? connected_socket(s.port) : -1;
  const int to_echo = connected_socket(echo().port);
  if (to_agent < 0 || to_echo < 0 || echo().port == 0u) {
    state.SkipWithError("no agent or echo");
    return;
  }
  size_t content = static_cast<size_t>(state.range(0)) + kWriteDataHead;
  std::vector<size_t> sizes;
  while (content > 0u) {
    const size_t fragment = content < kFragmentPayload ? content : kFragmentPayload;
    sizes.push_back(fragment + 8u);  // message and FRAGMENT headers
    content -= fragment;
  }
  // Bytes the agent drops at once: a header of a session it does not hold.
  std::vector<uint8_t> datagram(kSlotData, 0x62u);
  datagram[0] = 0x7Fu;
  std::vector<uint8_t> ping(64u, 0x70u);
  for (auto _ : state) {
    for (size_t size : sizes) {
      (void)::send(to_agent, datagram.data(), size, MSG_NOSIGNAL);
    }
    if (!ping_pong(to_echo, ping)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  state.counters["fragments"] = static_cast<double>(sizes.size());
  ::close(to_agent);
  ::close(to_echo);
}
BENCHMARK(FragmentsFloor)->Arg(1024)->Arg(16384)->UseRealTime();

// The serialized bytes of a sample, handed to the receive callback as the
// session would.
std::vector<uint8_t> serialized(size_t bytes)
{
  const Sample sample(bytes);
  std::vector<uint8_t> data(bytes);
  marl_buffer_t mb;
  marl_init_buffer(&mb, data.data(), data.size());
  const auto * callbacks =
    static_cast<const zalidl_daxwire_message_callbacks_t *>(header_type()->data);
  (void)callbacks->cdr_serialize(&sample.message, &mb);
  return data;
}

void deliver(Setup & s, std::vector<uint8_t> & data)
{
  const auto * record = static_cast<const tela_daxce_subscription_t *>(s.subscription->data);
  marl_buffer_t mb;
  marl_init_buffer(&mb, data.data(), data.size());
  on_topic(
    &s.context.impl->session, record->datareader_id, 1u, s.context.impl->best_effort_input, &mb,
    static_cast<uint16_t>(data.size()), s.context.impl);
}

void Buffer(benchmark::State & state)
{
  Setup & s = setup();
  if (!s.ok) {
    state.SkipWithError("no agent or entities");
    return;
  }
  std::vector<uint8_t> data = serialized(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    deliver(s, data);
    tela_daxce_release_static_input_buffers_of(s.subscription->data);
  }
}
BENCHMARK(Buffer)->Arg(64)->Arg(1024);

void BufferAndTake(benchmark::State & state)
{
  Setup & s = setup();
  if (!s.ok) {
    state.SkipWithError("no agent or entities");
    return;
  }
  std::vector<uint8_t> data = serialized(static_cast<size_t>(state.range(0)));
  std::string room(2048u, '\0');
  std_msgs__msg__Header received{};
  received.frame_id.data = room.data();
  received.frame_id.capacity = room.size();
  for (auto _ : state) {
    deliver(s, data);
    bool taken = false;
    if (tela_take(s.subscription, &received, &taken, nullptr) != TELA_RET_OK || !taken) {
      state.SkipWithError("take failed");
      break;
    }
  }
}
BENCHMARK(BufferAndTake)->Arg(64)->Arg(1024);

}  // namespace
