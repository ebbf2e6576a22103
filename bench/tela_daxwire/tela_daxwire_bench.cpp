// Costs of the middleware per sample, against the test agent running on a
// thread of this process:
// - Publish/<bytes>: a best-effort tela_publish of a std_msgs Header whose
//   serialized size is <bytes> (64, and 472, the most one best-effort message
//   carries); the baseline BareSend/<bytes> sends a datagram of the same
//   length as the publish's (message header, submessage header and request
//   record included) with send() on a connected IPv4 UDP socket to the same
//   agent, as the transport does.
// - PublishReliable/1024: a 1 KiB sample, which exceeds the 512-byte message
//   size and goes in fragments on the reliable stream, including the wait for
//   the agent's acknowledgement; baseline BareSend/1036.
// - Buffer: a payload handed to the receive callback (copied into a sample
//   buffer) and released; BufferAndTake: the same plus the take that
//   deserialises it. The take's cost is the difference.
// Ratio for the 1.3x target: Publish/<n> time / BareSend/<n + 12> time.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <marl/buffer.h>

#include "daxwire_agent/agent.h"
#include "receive_callbacks.hpp"
#include "std_msgs/msg/header.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "tela_daxwire/tela_daxwire.h"

namespace
{

// Session header, WRITE_DATA subheader and request record ahead of the data.
constexpr size_t kPublishOverhead = 12u;
// Serialized Header: stamp (8), string length (4), characters and NUL.
constexpr size_t kHeaderFixedBytes = 13u;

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
    // The subscription reads another topic: the published samples are not
    // routed back, so the agent's work per sample stays that of a sink.
    subscription = tela_create_subscription(node, header_type(), "/unused", &qos, &sub_options);
    ok = best_effort != nullptr && subscription != nullptr;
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

  // A reliable publisher in place of the best-effort one (the default pools
  // hold one publisher).
  bool make_reliable()
  {
    if (reliable != nullptr) {
      return true;
    }
    if (best_effort != nullptr) {
      (void)tela_destroy_publisher(node, best_effort);
      best_effort = nullptr;
    }
    tela_qos_profile_t qos{};
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 1u;
    qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
    const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
    reliable = tela_create_publisher(node, header_type(), "/bench_reliable", &qos, &pub_options);
    return reliable != nullptr;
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
  if (!s.ok || !s.make_reliable()) {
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
BENCHMARK(PublishReliable)->Arg(1024);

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
