// End to end through the test agent, beside a bare UDP relay on loopback.
//
// Agent path: this process runs the agent on a thread and one client that
// publishes samples of <bytes> (an example_interfaces/String: 4 bytes of
// length, the text and its NUL; 64 bytes by default) on "ping"; a second
// client, the e2e_echo process, takes each one and publishes it back on
// "pong". Relay path: datagrams of <bytes> from a client socket through a
// relay thread (one socket, forwarding each way) to an echo thread and back.
//
// - RoundTrip: one 64-byte sample out and its echo back, one at a time;
//   reports the median round trip (median_us) beside the mean time per
//   iteration.
// - Throughput/<reliable>/<bytes>: samples kept in flight, up to the
//   middleware's sample buffer count; items_per_second is echoed samples per
//   second. 1024-byte samples travel in three fragments each way, on the
//   reliable stream only (a best-effort message holds one MTU).
// Each agent benchmark runs with reliable and with best-effort QoS; the relay
// has no reliability of its own. Ratios: agent time / relay time of the same
// <bytes>.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "corva/allocator.h"
#include "daxwire_agent/agent.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"

extern char ** environ;

namespace
{

constexpr size_t kSampleBytes = 64u;
constexpr size_t kLargestSample = 1024u;
constexpr size_t kTextCapacity = kLargestSample;
constexpr size_t kInFlight = TELA_DAXCE_MAX_SAMPLE_BUFFERS;
constexpr int64_t kMissedNs = 1000LL * 1000LL * 1000LL;  // a sample counts as lost after this

using Clock = std::chrono::steady_clock;

double median_us(std::vector<double> & samples)
{
  if (samples.empty()) {
    return 0.0;
  }
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2u);
  std::nth_element(samples.begin(), middle, samples.end());
  return *middle;
}

double micros_since(Clock::time_point start)
{
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One timed round trip per iteration: `round_trip(number)` sends sample
// `number` and is true once it came back. Reports the median time and the
// samples that never came back.
// Characters of the String that serializes to `bytes`: less its length
// field and NUL.
size_t text_length(size_t bytes)
{
  return bytes - 5u;
}

template<typename RoundTrip>
void measure_round_trips(benchmark::State & state, RoundTrip round_trip)
{
  std::vector<double> round_trips;
  round_trips.reserve(static_cast<size_t>(state.max_iterations));
  uint32_t number = 0u;
  int64_t lost = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (round_trip(number)) {
      round_trips.push_back(micros_since(start));
    } else {
      ++lost;
    }
    ++number;
  }
  state.counters["median_us"] = median_us(round_trips);
  state.counters["lost"] = static_cast<double>(lost);
  state.SetItemsProcessed(static_cast<int64_t>(round_trips.size()));
  state.SetBytesProcessed(static_cast<int64_t>(round_trips.size() * kSampleBytes));
}

// ---- The agent path --------------------------------------------------------

class AgentPath
{
public:
  AgentPath(bool reliable, size_t bytes)
  : text_length_(text_length(bytes))
  {
    daxwire_agent_options_t agent_options;
    daxwire_agent_options_init(&agent_options);
    agent_ = daxwire_agent_create(&agent_options);
    if (agent_ == nullptr || !daxwire_agent_start(agent_)) {
      return;
    }
    const std::string port = std::to_string(daxwire_agent_port(agent_));
    if (!start_echo(port, reliable) || !start_client(port, reliable)) {
      return;
    }
    // The echo's reader may stand a moment after it said ready: ping until
    // one comes back.
    for (int attempt = 0; attempt < 50 && !ready_; ++attempt) {
      ready_ = send(0xFFFFFFFFu) && receive_until(0xFFFFFFFFu, 100 * 1000 * 1000);
    }
  }

  ~AgentPath()
  {
    (void)nex_wait_set_fini(&wait_set_);
    (void)nex_publisher_fini(&publisher_, &node_);
    (void)nex_subscription_fini(&subscription_, &node_);
    (void)nex_node_fini(&node_);
    if (nex_context_is_valid(&context_)) {
      (void)nex_shutdown(&context_);
    }
    (void)nex_context_fini(&context_);
    if (sent_.string_value.data != nullptr) {
      example_interfaces__msg__String__fini(&sent_);
    }
    if (received_.string_value.data != nullptr) {
      example_interfaces__msg__String__fini(&received_);
    }
    if (echo_ > 0) {
      kill(echo_, SIGTERM);
      int status = 0;
      (void)waitpid(echo_, &status, 0);
    }
    if (echo_out_ >= 0) {
      close(echo_out_);
    }
    daxwire_agent_destroy(agent_);
  }

  AgentPath(const AgentPath &) = delete;
  AgentPath & operator=(const AgentPath &) = delete;

  bool ready() const { return ready_; }

  // Publishes sample `number`.
  bool send(uint32_t number)
  {
    char * text = sent_.string_value.data;
    std::snprintf(text, 11u, "%010u", number);
    std::memset(text + 10, 'x', text_length_ - 10u);
    text[text_length_] = '\0';
    sent_.string_value.size = text_length_;
    return nex_publish(&publisher_, &sent_, nullptr) == NEX_RET_OK;
  }

  // Takes echoes until sample `number` came back; false after `timeout_ns`
  // without it.
  bool receive_until(uint32_t number, int64_t timeout_ns)
  {
    const auto end = Clock::now() + std::chrono::nanoseconds(timeout_ns);
    for (;;) {
      uint32_t got = 0u;
      while (take(&got)) {
        if (got == number) {
          return true;
        }
      }
      const int64_t left =
        std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
      if (left <= 0 || !wait(left)) {
        return false;
      }
    }
  }

  // Takes one echo, if one waits.
  bool take(uint32_t * number)
  {
    if (nex_take(&subscription_, &received_, nullptr, nullptr) != NEX_RET_OK) {
      return false;
    }
    *number = static_cast<uint32_t>(std::strtoul(received_.string_value.data, nullptr, 10));
    return true;
  }

  bool wait(int64_t timeout_ns)
  {
    return nex_wait_set_clear(&wait_set_) == NEX_RET_OK &&
           nex_wait_set_add_subscription(&wait_set_, &subscription_, nullptr) == NEX_RET_OK &&
           nex_wait(&wait_set_, timeout_ns) == NEX_RET_OK;
  }

private:
  bool start_echo(const std::string & port, bool reliable)
  {
    int out[2];
    if (pipe(out) != 0) {
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = E2E_ECHO_PATH;
    std::string port_arg = port;
    std::string mode = reliable ? "reliable" : "best_effort";
    char * args[] = {path.data(), port_arg.data(), mode.data(), nullptr};
    const int spawned = posix_spawn(&echo_, path.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    echo_out_ = out[0];
    if (spawned != 0) {
      echo_ = 0;
      return false;
    }
    // "ready" once its entities stand; anything else (or nothing within 10 s)
    // is a failed start.
    pollfd fd{echo_out_, POLLIN, 0};
    char line[16] = {};
    return poll(&fd, 1, 10000) == 1 && read(echo_out_, line, sizeof(line) - 1u) > 0 &&
           std::strncmp(line, "ready", 5) == 0;
  }

  bool start_client(const std::string & port, bool reliable)
  {
    corva_allocator_t allocator = corva_get_default_allocator();
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    if (nex_init_options_init(&options, allocator) != NEX_RET_OK) {
      return false;
    }
    const bool started = tela_pixo_options_set_udp_address(
      "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)) == TELA_RET_OK &&
      nex_init(0, nullptr, &options, &context_) == NEX_RET_OK;
    (void)nex_init_options_fini(&options);
    if (!started) {
      return false;
    }
    const nex_node_options_t node_options = nex_node_get_default_options();
    nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
    nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    const tela_qos_reliability_policy_t reliability = reliable ?
      TELA_QOS_POLICY_RELIABILITY_RELIABLE : TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
    publisher_options.qos.reliability = reliability;
    subscription_options.qos.reliability = reliability;
    const zalidl_message_type_support_t * type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
    if (nex_node_init(&node_, "e2e_bench", "", &context_, &node_options) != NEX_RET_OK ||
      nex_subscription_init(&subscription_, &node_, type, "pong", &subscription_options) != NEX_RET_OK ||
      nex_publisher_init(&publisher_, &node_, type, "ping", &publisher_options) != NEX_RET_OK ||
      nex_wait_set_init(&wait_set_, 1, 0, 0, 0, 0, 0, &context_, allocator) != NEX_RET_OK ||
      !example_interfaces__msg__String__init(&sent_) ||
      !example_interfaces__msg__String__init(&received_))
    {
      return false;
    }
    sent_.string_value.data = static_cast<char *>(
      corva_reallocf(sent_.string_value.data, kTextCapacity, &allocator));
    received_.string_value.data = static_cast<char *>(
      corva_reallocf(received_.string_value.data, kTextCapacity, &allocator));
    if (sent_.string_value.data == nullptr || received_.string_value.data == nullptr) {
      return false;
    }
    sent_.string_value.capacity = kTextCapacity;
    received_.string_value.capacity = kTextCapacity;
    return true;
  }

  size_t text_length_;
  daxwire_agent_t * agent_ = nullptr;
  pid_t echo_ = 0;
  int echo_out_ = -1;
  bool ready_ = false;
  nex_context_t context_ = nex_get_zero_initialized_context();
  nex_node_t node_ = nex_get_zero_initialized_node();
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
  example_interfaces__msg__String sent_{};
  example_interfaces__msg__String received_{};
};

void AgentRoundTrip(benchmark::State & state)
{
  AgentPath path(state.range(0) != 0, kSampleBytes);
  if (!path.ready()) {
    state.SkipWithError("the agent path did not start");
    return;
  }
  measure_round_trips(state, [&path](uint32_t number) {
    return path.send(number) && path.receive_until(number, kMissedNs);
  });
}

void AgentThroughput(benchmark::State & state)
{
  const auto bytes = static_cast<size_t>(state.range(1));
  AgentPath path(state.range(0) != 0, bytes);
  if (!path.ready()) {
    state.SkipWithError("the agent path did not start");
    return;
  }
  uint32_t next = 0u;
  int64_t echoed = 0;
  int64_t lost = 0;
  for (auto _ : state) {
    // Keeps up to kInFlight samples on their way: more would overrun the
    // echo's and this client's sample buffers.
    while (static_cast<int64_t>(next) - echoed - lost >= static_cast<int64_t>(kInFlight)) {
      uint32_t got = 0u;
      bool any = false;
      while (path.take(&got)) {
        ++echoed;
        any = true;
      }
      if (!any && !path.wait(kMissedNs)) {
        // A best-effort sample that never came back: stop waiting for it.
        ++lost;
      }
    }
    if (!path.send(next)) {
      ++lost;
    }
    ++next;
  }
  uint32_t got = 0u;
  while (static_cast<int64_t>(next) - echoed - lost > 0 && path.wait(kMissedNs / 10)) {
    while (path.take(&got)) {
      ++echoed;
    }
  }
  state.counters["lost"] = static_cast<double>(static_cast<int64_t>(next) - echoed);
  state.SetItemsProcessed(echoed);
  state.SetBytesProcessed(echoed * static_cast<int64_t>(bytes));
}

// ---- The relay path ----------------------------------------------------------

int bound_socket(sockaddr_in * address)
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = 0;
  socklen_t length = sizeof(local);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0 ||
    getsockname(fd, reinterpret_cast<sockaddr *>(address), &length) != 0)
  {
    if (fd >= 0) {
      close(fd);
    }
    return -1;
  }
  return fd;
}

bool same_peer(const sockaddr_in & a, const sockaddr_in & b)
{
  return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

class RelayPath
{
public:
  explicit RelayPath(size_t bytes = kSampleBytes)
  : bytes_(bytes)
  {
    client_ = bound_socket(&client_address_);
    relay_ = bound_socket(&relay_address_);
    echo_ = bound_socket(&echo_address_);
    if (client_ < 0 || relay_ < 0 || echo_ < 0) {
      return;
    }
    relay_thread_ = std::thread([this] { relay(); });
    echo_thread_ = std::thread([this] { echo(); });
    ready_ = true;
  }

  ~RelayPath()
  {
    stop_ = true;
    if (relay_thread_.joinable()) {
      relay_thread_.join();
    }
    if (echo_thread_.joinable()) {
      echo_thread_.join();
    }
    for (int fd : {client_, relay_, echo_}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }

  RelayPath(const RelayPath &) = delete;
  RelayPath & operator=(const RelayPath &) = delete;

  bool ready() const { return ready_; }

  bool send(uint32_t number)
  {
    uint8_t datagram[kLargestSample] = {};
    std::memcpy(datagram, &number, sizeof(number));
    return sendto(client_, datagram, bytes_, 0,
             reinterpret_cast<const sockaddr *>(&relay_address_), sizeof(relay_address_)) ==
           static_cast<ssize_t>(bytes_);
  }

  // Receives one echo within `timeout_ms`.
  bool receive(uint32_t * number, int timeout_ms)
  {
    pollfd fd{client_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) != 1) {
      return false;
    }
    uint8_t datagram[kLargestSample];
    if (recv(client_, datagram, sizeof(datagram), 0) != static_cast<ssize_t>(bytes_)) {
      return false;
    }
    std::memcpy(number, datagram, sizeof(*number));
    return true;
  }

private:
  // Forwards each datagram from the client to the echo and back, as the
  // agent forwards between its clients.
  void relay()
  {
    uint8_t datagram[2048];
    while (!stop_) {
      pollfd fd{relay_, POLLIN, 0};
      if (poll(&fd, 1, 50) != 1) {
        continue;
      }
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t n =
        recvfrom(relay_, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr *>(&from), &length);
      if (n <= 0) {
        continue;
      }
      const sockaddr_in & to = same_peer(from, echo_address_) ? client_address_ : echo_address_;
      (void)sendto(relay_, datagram, static_cast<size_t>(n), 0,
        reinterpret_cast<const sockaddr *>(&to), sizeof(to));
    }
  }

  void echo()
  {
    uint8_t datagram[2048];
    while (!stop_) {
      pollfd fd{echo_, POLLIN, 0};
      if (poll(&fd, 1, 50) != 1) {
        continue;
      }
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t n =
        recvfrom(echo_, datagram, sizeof(datagram), 0, reinterpret_cast<sockaddr *>(&from), &length);
      if (n > 0) {
        (void)sendto(echo_, datagram, static_cast<size_t>(n), 0,
          reinterpret_cast<const sockaddr *>(&from), sizeof(from));
      }
    }
  }

  size_t bytes_;
  int client_ = -1;
  int relay_ = -1;
  int echo_ = -1;
  sockaddr_in client_address_{};
  sockaddr_in relay_address_{};
  sockaddr_in echo_address_{};
  std::atomic<bool> stop_{false};
  bool ready_ = false;
  std::thread relay_thread_;
  std::thread echo_thread_;
};

void RelayRoundTrip(benchmark::State & state)
{
  RelayPath path;
  if (!path.ready()) {
    state.SkipWithError("the relay did not start");
    return;
  }
  measure_round_trips(state, [&path](uint32_t number) {
    uint32_t got = ~number;
    bool back = path.send(number);
    while (back && got != number) {
      back = path.receive(&got, 1000);
    }
    return back;
  });
}

void RelayThroughput(benchmark::State & state)
{
  const auto bytes = static_cast<size_t>(state.range(0));
  RelayPath path(bytes);
  if (!path.ready()) {
    state.SkipWithError("the relay did not start");
    return;
  }
  uint32_t next = 0u;
  int64_t echoed = 0;
  int64_t lost = 0;
  uint32_t got = 0u;
  for (auto _ : state) {
    // The same number in flight as on the agent path.
    while (static_cast<int64_t>(next) - echoed - lost >= static_cast<int64_t>(kInFlight)) {
      if (path.receive(&got, 1000)) {
        ++echoed;
      } else {
        ++lost;
      }
    }
    if (!path.send(next)) {
      ++lost;
    }
    ++next;
  }
  while (static_cast<int64_t>(next) - echoed - lost > 0 && path.receive(&got, 100)) {
    ++echoed;
  }
  state.counters["lost"] = static_cast<double>(static_cast<int64_t>(next) - echoed);
  state.SetItemsProcessed(echoed);
  state.SetBytesProcessed(echoed * static_cast<int64_t>(bytes));
}

}  // namespace

// Fixed iteration counts: each run builds its whole path (agent, echo
// process, session) once, outside the timed loop.
BENCHMARK(AgentRoundTrip)->ArgName("reliable")->Arg(1)->Arg(0)->Iterations(2000)->UseRealTime();
BENCHMARK(RelayRoundTrip)->Iterations(2000)->UseRealTime();
BENCHMARK(AgentThroughput)->ArgNames({"reliable", "bytes"})
->Args({1, 64})->Args({0, 64})->Args({1, 1024})->Iterations(10000)->UseRealTime();
BENCHMARK(RelayThroughput)->ArgName("bytes")->Arg(64)->Arg(1024)->Iterations(10000)->UseRealTime();

BENCHMARK_MAIN();
