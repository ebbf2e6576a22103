// A test agent for GoogleTest programs: ScopedAgent runs an in-process agent
// on a background thread for its lifetime; AgentTest is a fixture that gives
// every test a fresh one on an ephemeral 127.0.0.1 port. The program links
// daxwire_agent_core.
//
//   class PingTest : public daxwire_agent_testing::AgentTest {};
//   TEST_F(PingTest, AgentAnswers) { ... agent().port() ... }
//
// A fixture that wants another transport or faults overrides options() or
// calls agent().set_faults(...) in its test.

#ifndef ZAL_TESTING__AGENT_FIXTURE_HPP_
#define ZAL_TESTING__AGENT_FIXTURE_HPP_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "daxwire_agent/agent.h"

namespace daxwire_agent_testing
{

inline daxwire_agent_options_t udp_options()
{
  daxwire_agent_options_t options;
  daxwire_agent_options_init(&options);
  return options;
}

class ScopedAgent
{
public:
  explicit ScopedAgent(const daxwire_agent_options_t & options = udp_options())
  : agent_(daxwire_agent_create(&options))
  {
    if (agent_ != nullptr && !daxwire_agent_start(agent_)) {
      daxwire_agent_destroy(agent_);
      agent_ = nullptr;
    }
  }
  ~ScopedAgent() { daxwire_agent_destroy(agent_); }
  ScopedAgent(const ScopedAgent &) = delete;
  ScopedAgent & operator=(const ScopedAgent &) = delete;

  bool ok() const { return agent_ != nullptr; }
  daxwire_agent_t * get() const { return agent_; }
  uint16_t port() const { return daxwire_agent_port(agent_); }
  std::string port_text() const { return std::to_string(port()); }
  const char * serial_device() const { return daxwire_agent_serial_device(agent_); }

  void set_faults(const daxwire_agent_faults_t & faults) { daxwire_agent_set_faults(agent_, &faults); }
  void clear_faults()
  {
    daxwire_agent_faults_t faults;
    daxwire_agent_faults_init(&faults);
    set_faults(faults);
  }
  void set_creation_status(uint8_t kind, uint8_t status)
  {
    daxwire_agent_set_creation_status(agent_, kind, status);
  }
  void set_clock_offset(int64_t offset_ns) { daxwire_agent_set_clock_offset(agent_, offset_ns); }
  void send_raw(const std::vector<uint8_t> & bytes)
  {
    daxwire_agent_send_raw(agent_, bytes.data(), bytes.size());
  }

  std::vector<daxwire_agent_log_entry_t> log() const
  {
    std::vector<daxwire_agent_log_entry_t> entries;
    daxwire_agent_log_entry_t entry;
    for (size_t i = 0; daxwire_agent_log_entry(agent_, i, &entry); ++i) {
      entries.push_back(entry);
    }
    return entries;
  }
  // Log entries of one submessage id.
  size_t count(uint8_t submessage_id) const
  {
    size_t n = 0;
    for (const auto & e : log()) {
      n += e.submessage_id == submessage_id ? 1u : 0u;
    }
    return n;
  }
  void clear_log() { daxwire_agent_log_clear(agent_); }
  size_t sessions() const { return daxwire_agent_session_count(agent_); }
  size_t objects() const { return daxwire_agent_object_count(agent_); }

  // Polls `done` until it holds or `timeout_ms` passed; true when it held.
  static bool eventually(const std::function<bool()> & done, int timeout_ms = 3000)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

private:
  daxwire_agent_t * agent_;
};

// An agent for a test that kills it and starts it again on the same port.
// Its port lies below the kernel's ephemeral range: while it is away, no
// other test's agent (they take port 0) can be given that port and answer
// this test's clients, which would then create their entities there.
inline std::unique_ptr<ScopedAgent> agent_on_port_for_restarts(daxwire_agent_options_t options)
{
  constexpr unsigned kLowest = 10000u;
  unsigned ephemeral_start = 32768u;
  unsigned ephemeral_end = 60999u;
  if (FILE * range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(range, "%u %u", &ephemeral_start, &ephemeral_end) != 2) {
      ephemeral_start = 32768u;
    }
    std::fclose(range);
  }
  if (ephemeral_start > kLowest + 100u && ephemeral_start <= 65536u) {
    std::minstd_rand pick(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 50; ++attempt) {
      options.port = static_cast<uint16_t>(kLowest + pick() % (ephemeral_start - kLowest));
      auto agent = std::make_unique<ScopedAgent>(options);
      if (agent->ok()) {
        return agent;
      }
    }
  }
  options.port = 0u;
  return std::make_unique<ScopedAgent>(options);
}

// An agent on such a port that a test kills, as a killed agent goes (its
// socket closes without a word), and starts again on the same port.
class RestartableAgent
{
public:
  RestartableAgent()
  : agent_(agent_on_port_for_restarts(udp_options())), port_(agent_->ok() ? agent_->port() : 0u)
  {}

  // Whether the agent runs now.
  bool ok() const { return agent_ != nullptr && agent_->ok(); }
  ScopedAgent * operator->() const { return agent_.get(); }
  std::string port_text() const { return std::to_string(port_); }

  void kill() { agent_.reset(); }
  bool restart()
  {
    daxwire_agent_options_t options = udp_options();
    options.port = port_;
    agent_ = std::make_unique<ScopedAgent>(options);
    return agent_->ok();
  }

private:
  std::unique_ptr<ScopedAgent> agent_;
  uint16_t port_;
};

class AgentTest : public ::testing::Test
{
protected:
  virtual daxwire_agent_options_t options() const { return udp_options(); }

  void SetUp() override
  {
    agent_ = std::make_unique<ScopedAgent>(options());
    ASSERT_TRUE(agent_->ok()) << "the test agent could not be started";
  }
  void TearDown() override { agent_.reset(); }

  ScopedAgent & agent() { return *agent_; }

private:
  std::unique_ptr<ScopedAgent> agent_;
};

}  // namespace daxwire_agent_testing

#endif  // ZAL_TESTING__AGENT_FIXTURE_HPP_
