// The session keeper against the in-process test agent, which the tests stop
// as a killed agent stops (its socket closes without a word) and start again
// on the same port.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nex/node.h"
#include "nexa/entities.h"
#include "nexa_keeper/keeper.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"
#include "zal_testing/agent_fixture.hpp"
#include "zal_testing/silent_port.hpp"

namespace
{

using daxwire_agent_testing::ScopedAgent;
using Notice = std::pair<nexa_keeper_event_t, std::string>;

// Every notice the keeper gave, in order.
void record(nexa_keeper_event_t event, const char * text, void * context)
{
  static_cast<std::vector<Notice> *>(context)->emplace_back(event, text);
}

class KeeperTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    nexa_keeper_clear_stop_request();
    ASSERT_TRUE(agent_.ok());
    port_ = agent_.port_text();
  }

  void TearDown() override { nexa_keeper_clear_stop_request(); }

  void kill_agent() { agent_.kill(); }

  // A keeper pointed at `port` (the test's agent by default) that records its
  // notices.
  nex_ret_t init(const char * address = "127.0.0.1", const std::string & port = "")
  {
    port_text_ = port.empty() ? port_ : port;
    nexa_keeper_options_t options = nexa_keeper_get_default_options();
    options.agent_address = address;
    options.agent_port = port_text_.c_str();
    options.notice = record;
    options.notice_context = &notices_;
    return nexa_keeper_init(&keeper_, &options);
  }

  bool noticed(nexa_keeper_event_t event, const std::string & text) const
  {
    for (const Notice & notice : notices_) {
      if (notice.first == event && notice.second.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  std::string all_notices() const
  {
    std::string all;
    for (const Notice & notice : notices_) {
      all += std::to_string(notice.first) + ": " + notice.second + "\n";
    }
    return all;
  }

  // Runs the keeper until it tells that the agent was lost; false after a
  // while without that.
  bool run_until_lost()
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (nexa_keeper_running(&keeper_, &support_)) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nexa_keeper_agent_lost(&keeper_);
  }

  daxwire_agent_testing::RestartableAgent agent_;
  std::string port_;
  std::string port_text_;
  std::vector<Notice> notices_;
  nexa_keeper_t keeper_{};
  nexa_support_t support_{};
};

TEST_F(KeeperTest, InitRefusesWhatCannotWork)
{
  corva_allocator_t invalid{};
  struct Case
  {
    const char * address;
    const char * port;
    const corva_allocator_t * allocator;
    nex_ret_t expected;
  };
  const Case cases[] = {
    {nullptr, nullptr, nullptr, NEX_RET_OK},
    {"agent.local", "1", nullptr, NEX_RET_OK},
    {"10.0.0.1", "65535", nullptr, NEX_RET_OK},
    {"", "8888", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "0", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "65536", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "abc", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "-1", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "", nullptr, NEX_RET_INVALID_ARGUMENT},
    {"10.0.0.1", "8888", &invalid, NEX_RET_INVALID_ARGUMENT},
  };
  for (const Case & c : cases) {
    nexa_keeper_options_t options = nexa_keeper_get_default_options();
    options.agent_address = c.address;
    options.agent_port = c.port;
    options.allocator = c.allocator;
    nexa_keeper_t keeper;
    EXPECT_EQ(c.expected, nexa_keeper_init(&keeper, &options))
      << (c.address ? c.address : "null") << " " << (c.port ? c.port : "null");
  }
  nexa_keeper_options_t options = nexa_keeper_get_default_options();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_keeper_init(nullptr, &options));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_keeper_init(&keeper_, nullptr));
}

// Before a start the address is the one given, also a host name longer than
// a dotted address; a start that resolves it shows the address it found.
TEST_F(KeeperTest, AgentAddressIsTheGivenOneUntilAStartResolvesIt)
{
  struct Case
  {
    const char * given;
    const char * before;
  };
  const Case cases[] = {
    {nullptr, "127.0.0.1"},
    {"localhost", "localhost"},
    {"agent.on.a.long.host.name.local", "agent.on.a.long.host.name.local"},
  };
  for (const Case & c : cases) {
    nexa_keeper_options_t options = nexa_keeper_get_default_options();
    options.agent_address = c.given;
    nexa_keeper_t keeper;
    ASSERT_EQ(NEX_RET_OK, nexa_keeper_init(&keeper, &options));
    EXPECT_STREQ(c.before, nexa_keeper_agent_address(&keeper));
  }
  ASSERT_EQ(NEX_RET_OK, init("localhost"));
  ASSERT_TRUE(nexa_keeper_begin(&keeper_, &support_)) << all_notices();
  EXPECT_STREQ("127.0.0.1", nexa_keeper_agent_address(&keeper_));
  nexa_keeper_request_stop();
  EXPECT_FALSE(nexa_keeper_running(&keeper_, &support_));
  EXPECT_FALSE(nexa_keeper_end(&keeper_, &support_, true));
}

TEST_F(KeeperTest, FirstStartWithoutAnAgentSaysWhereNoneAnswered)
{
  const zal_testing::SilentPort port;
  ASSERT_TRUE(port.ok());
  const std::string silent = port.text();

  ASSERT_EQ(NEX_RET_OK, init("localhost", silent));
  EXPECT_FALSE(nexa_keeper_begin(&keeper_, &support_));
  EXPECT_TRUE(nexa_keeper_failed(&keeper_));
  EXPECT_TRUE(noticed(NEXA_KEEPER_NO_AGENT, "no agent answers at 127.0.0.1 port " + silent))
    << all_notices();
  // Nothing more to do: a failed keeper does not begin again.
  EXPECT_FALSE(nexa_keeper_begin(&keeper_, &support_));
}

TEST_F(KeeperTest, AddressThatDoesNotResolveIsNamed)
{
  ASSERT_EQ(NEX_RET_OK, init("nosuch.invalid"));
  EXPECT_FALSE(nexa_keeper_begin(&keeper_, &support_));
  EXPECT_TRUE(nexa_keeper_failed(&keeper_));
  EXPECT_TRUE(noticed(NEXA_KEEPER_FAILED, "cannot resolve the agent address 'nosuch.invalid': "))
    << all_notices();
}

TEST_F(KeeperTest, LostAgentIsToldWaitedForAndStartedAnew)
{
  ASSERT_EQ(NEX_RET_OK, init());
  ASSERT_TRUE(nexa_keeper_begin(&keeper_, &support_)) << all_notices();
  nex_node_t node = nex_get_zero_initialized_node();
  ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&node, "kept", "", &support_));
  EXPECT_TRUE(nexa_keeper_running(&keeper_, &support_));

  kill_agent();
  ASSERT_TRUE(run_until_lost()) << all_notices();
  EXPECT_TRUE(noticed(NEXA_KEEPER_AGENT_LOST,
    "the agent at 127.0.0.1 port " + port_ + " stopped answering")) << all_notices();
  // Finalising no longer waits for the agent.
  const auto closing = std::chrono::steady_clock::now();
  (void)nex_node_fini(&node);
  EXPECT_TRUE(nexa_keeper_end(&keeper_, &support_, true));
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(3));

  // The agent comes back while the keeper waits for it.
  std::thread restart([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(700));
      (void)agent_.restart();
    });
  const bool begun = nexa_keeper_begin(&keeper_, &support_);
  restart.join();
  ASSERT_TRUE(begun) << all_notices();
  EXPECT_TRUE(noticed(NEXA_KEEPER_WAITING, "waiting for the agent at 127.0.0.1 port " + port_))
    << all_notices();
  EXPECT_TRUE(noticed(NEXA_KEEPER_AGENT_BACK, "answers again; started a new session"))
    << all_notices();
  node = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_OK, nexa_node_init_default(&node, "kept", "", &support_));
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node));
  nexa_keeper_request_stop();
  EXPECT_FALSE(nexa_keeper_running(&keeper_, &support_));
  EXPECT_FALSE(nexa_keeper_end(&keeper_, &support_, true));
  EXPECT_FALSE(nexa_keeper_failed(&keeper_));
  EXPECT_TRUE(ScopedAgent::eventually([this] {return agent_->sessions() == 0u;}, 5000));
}

TEST_F(KeeperTest, StopWithTheAgentGoneEndsWithoutWaitingOutTheTimeOuts)
{
  ASSERT_EQ(NEX_RET_OK, init());
  ASSERT_TRUE(nexa_keeper_begin(&keeper_, &support_)) << all_notices();
  nex_node_t node = nex_get_zero_initialized_node();
  ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&node, "stopped", "", &support_));

  kill_agent();
  const auto stopped = std::chrono::steady_clock::now();
  nexa_keeper_request_stop();
  EXPECT_FALSE(nexa_keeper_running(&keeper_, &support_));
  (void)nex_node_fini(&node);
  EXPECT_FALSE(nexa_keeper_end(&keeper_, &support_, true));
  // Waiting out the node's and the session's time-outs took eleven seconds;
  // the bound is loose for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
  EXPECT_FALSE(nexa_keeper_failed(&keeper_));
  EXPECT_FALSE(nexa_keeper_begin(&keeper_, &support_));
}

TEST_F(KeeperTest, FailedStartWhileTheAgentAnswersCarriesTheMiddlewaresReport)
{
  // The middleware holds one context at a time: a second keeper's start
  // finds its pool full.
  ASSERT_EQ(NEX_RET_OK, init());
  ASSERT_TRUE(nexa_keeper_begin(&keeper_, &support_)) << all_notices();
  std::vector<Notice> second_notices;
  nexa_keeper_options_t options = nexa_keeper_get_default_options();
  options.agent_port = port_.c_str();
  options.notice = record;
  options.notice_context = &second_notices;
  nexa_keeper_t second;
  ASSERT_EQ(NEX_RET_OK, nexa_keeper_init(&second, &options));
  nexa_support_t second_support{};
  EXPECT_FALSE(nexa_keeper_begin(&second, &second_support));
  EXPECT_TRUE(nexa_keeper_failed(&second));
  ASSERT_EQ(1u, second_notices.size());
  EXPECT_EQ(NEXA_KEEPER_FAILED, second_notices[0].first);
  EXPECT_EQ("the agent answers but opening a session failed (nexa_support_init_with_options: "
    "code 1): no room for one more context: the middleware's one context is in use (one "
    "session with the agent each); build it with a larger TELA_DAXCE_MAX_SESSIONS to have more",
    second_notices[0].second);

  nexa_keeper_request_stop();
  EXPECT_FALSE(nexa_keeper_running(&keeper_, &support_));
  EXPECT_FALSE(nexa_keeper_end(&keeper_, &support_, true));
}

// While the keeper waits for a lost agent, a name that does not resolve may
// yet resolve, but init options it cannot make (their pool is full) will not
// come by waiting: the wait ends, failed, and says why.
TEST_F(KeeperTest, LocalFailureWhileWaitingForTheAgentEndsTheWait)
{
  ASSERT_EQ(NEX_RET_OK, init());
  ASSERT_TRUE(nexa_keeper_begin(&keeper_, &support_)) << all_notices();
  kill_agent();
  ASSERT_TRUE(run_until_lost()) << all_notices();
  ASSERT_TRUE(nexa_keeper_end(&keeper_, &support_, true));

  std::vector<tela_init_options_t> held(TELA_DAXCE_MAX_INIT_OPTIONS + 1u);
  size_t taken = 0u;
  for (tela_init_options_t & options : held) {
    options = tela_get_zero_initialized_init_options();
    if (tela_init_options_init(&options, corva_get_default_allocator()) != TELA_RET_OK) {
      break;
    }
    ++taken;
  }
  ASSERT_EQ(TELA_DAXCE_MAX_INIT_OPTIONS, taken) << "the pool is full";
  // A wait that goes on until a stop is ended by the watchdog.
  std::atomic<bool> returned{false};
  std::thread watchdog([&returned] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!returned && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (!returned) {
        nexa_keeper_request_stop();
      }
    });
  const bool begun = nexa_keeper_begin(&keeper_, &support_);
  returned = true;
  watchdog.join();
  const bool stopped = nexa_keeper_stop_requested();
  EXPECT_FALSE(begun);
  EXPECT_FALSE(stopped) << "the wait ended only when stopped";
  EXPECT_TRUE(nexa_keeper_failed(&keeper_));
  EXPECT_TRUE(noticed(NEXA_KEEPER_FAILED, "making init options for the agent")) << all_notices();
  for (size_t i = 0u; i < taken; ++i) {
    EXPECT_EQ(TELA_RET_OK, tela_init_options_fini(&held[i]));
  }
}

}  // namespace
