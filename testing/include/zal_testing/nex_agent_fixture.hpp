#ifndef ZAL_TESTING__NEX_AGENT_FIXTURE_HPP_
#define ZAL_TESTING__NEX_AGENT_FIXTURE_HPP_

// A fixture for tests of the client library over the real middleware: every
// test gets a fresh in-process agent on an ephemeral 127.0.0.1 port, a context
// pointed at it and one node. The program links nex and daxwire_agent_core.
//
//   class TalkerTest : public zal_testing::NexAgentTest
//   {
//   protected:
//     void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("talker")); ... }
//     void TearDown() override { ...fini the node's entities...; stop(); }
//   };
//
// start() reports a failed step as a fatal failure of its own, so a SetUp
// wraps it in ASSERT_NO_FATAL_FAILURE to go no further. stop() copes with a
// start() that stopped half-way and with a test that already shut the context
// down or finished the node, so it always runs.

#include <gtest/gtest.h>

#include <string>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "tela/tela.h"
#include "zal_testing/agent_fixture.hpp"

namespace zal_testing
{

class NexAgentTest : public daxwire_agent_testing::AgentTest
{
protected:
  // Starts the agent, then a context on its port with a node of this name.
  void start(const char * node_name)
  {
    ASSERT_NO_FATAL_FAILURE(AgentTest::SetUp());
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, corva_get_default_allocator()));
    const std::string port = agent().port_text();
    ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address(
      "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)));
    const nex_ret_t ret = nex_init(0, nullptr, &options, &context_);
    EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
    ASSERT_EQ(NEX_RET_OK, ret);
    const nex_node_options_t node_options = nex_node_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&node_, node_name, "", &context_, &node_options));
  }

  // Finishes the node and the context, then stops the agent. The node's
  // publishers, subscriptions and the like must be finished before.
  void stop()
  {
    if (node_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node_));
    }
    if (nex_context_is_valid(&context_)) {
      EXPECT_EQ(NEX_RET_OK, nex_shutdown(&context_));
    }
    EXPECT_EQ(NEX_RET_OK, nex_context_fini(&context_));
    AgentTest::TearDown();
  }

  nex_context_t context_ = nex_get_zero_initialized_context();
  nex_node_t node_ = nex_get_zero_initialized_node();
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__NEX_AGENT_FIXTURE_HPP_
