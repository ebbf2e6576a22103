#ifndef NEXA__TEST__END_TO_END__ACTION_FIXTURE_HPP_
#define NEXA__TEST__END_TO_END__ACTION_FIXTURE_HPP_

// A support record started against a fresh in-process agent, as an
// application starts it, with a server node and a client node and an
// executor, for tests of the convenience actions over the real middleware
// with example_interfaces' Fibonacci action.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "nex/init_options.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "tela/tela.h"
#include "zal_testing/agent_fixture.hpp"
#include "zal_testing/fibonacci_action.hpp"

namespace nexa_action_test
{

using namespace fibonacci_test;

constexpr int64_t kMillisecond = 1000LL * 1000LL;

class ActionAgentTest : public daxwire_agent_testing::AgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(AgentTest::SetUp());
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator_));
    const std::string port = agent().port_text();
    ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address(
      "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)));
    const nex_ret_t ret = nexa_support_init_with_options(&support_, 0, nullptr, &options, &allocator_);
    EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
    ASSERT_EQ(NEX_RET_OK, ret);
    started_ = true;
    ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&server_node_, "fibonacci_server", "", &support_));
    ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&client_node_, "fibonacci_client", "", &support_));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &support_.context, 4u, &allocator_));
  }

  // A test's own TearDown finishes its actions first, then calls this one.
  void TearDown() override
  {
    agent().clear_faults();  // lets the deletions through at once
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    for (nex_node_t * node : {&client_node_, &server_node_}) {
      if (node->impl != nullptr) {
        EXPECT_EQ(NEX_RET_OK, nex_node_fini(node));
      }
    }
    if (started_) {
      EXPECT_EQ(NEX_RET_OK, nexa_support_fini(&support_));
    }
    AgentTest::TearDown();
  }

  // One pass of at most `timeout_ns`; every pass must succeed.
  void spin_once(int64_t timeout_ns = 10 * kMillisecond)
  {
    ASSERT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, timeout_ns));
  }

  // Passes (with `between` after each) until `done` holds; false when it
  // did not within the patience.
  bool spin_until(const std::function<bool()> & done, const std::function<void()> & between = {})
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      spin_once();
      if (between) {
        between();
      }
      if (::testing::Test::HasFatalFailure()) {
        return false;
      }
    }
    return true;
  }

  // `passes` passes, for what must not happen.
  void spin_for(int passes, const std::function<void()> & between = {})
  {
    for (int i = 0; i < passes && !::testing::Test::HasFatalFailure(); ++i) {
      spin_once();
      if (between) {
        between();
      }
    }
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nexa_support_t support_{};
  bool started_ = false;
  nex_node_t server_node_ = nex_get_zero_initialized_node();
  nex_node_t client_node_ = nex_get_zero_initialized_node();
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  const zalidl_action_type_support_t type_support_ = action_type_support();
};

}  // namespace nexa_action_test

#endif  // NEXA__TEST__END_TO_END__ACTION_FIXTURE_HPP_
