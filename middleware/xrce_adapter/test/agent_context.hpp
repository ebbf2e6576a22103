// A fixture that runs the test agent on an ephemeral port and holds init
// options pointing at it; tests init and shut down the context themselves,
// and the fixture shuts down whatever they left.
#ifndef TELA_DAXWIRE__TEST__AGENT_CONTEXT_HPP_
#define TELA_DAXWIRE__TEST__AGENT_CONTEXT_HPP_

#include <gtest/gtest.h>

#include <string>

#include "tela_daxwire/tela_daxwire.h"
#include "zal_testing/agent_fixture.hpp"

namespace tela_daxwire_testing
{

class AgentContextTest : public daxwire_agent_testing::AgentTest
{
protected:
  // The agent prints one line per entity: the names it was given.
  bool verbose_agent = false;

  daxwire_agent_options_t options() const override
  {
    daxwire_agent_options_t o = daxwire_agent_testing::udp_options();
    o.verbose = verbose_agent;
    return o;
  }

  void SetUp() override
  {
    AgentTest::SetUp();
    ASSERT_EQ(TELA_RET_OK, tela_init_options_init(&init_options, corva_get_default_allocator()));
    const std::string port = agent().port_text();
    ASSERT_EQ(
      TELA_RET_OK,
      tela_pixo_options_set_udp_address("127.0.0.1", port.c_str(), &init_options));
  }

  void TearDown() override
  {
    if (context.impl != nullptr) {
      (void)tela_shutdown(&context);
    }
    if (init_options.impl != nullptr) {
      EXPECT_EQ(TELA_RET_OK, tela_init_options_fini(&init_options));
    }
    AgentTest::TearDown();
  }

  // Init with the fixture's options.
  tela_ret_t init() {return tela_init(&init_options, &context);}

  // Best-effort creation: the agent's answers are not awaited.
  void create_without_waiting()
  {
    context.impl->creation_timeout = 0;
    context.impl->creation_stream = &context.impl->best_effort_output;
  }

  // The failure report's text, or "(none)".
  static std::string failure_report()
  {
    char text[256];
    return tela_daxce_get_failure_report(text, sizeof text) ? std::string(text) : "(none)";
  }

  static size_t in_use(const tela_daxce_mempool_t & pool)
  {
    size_t n = 0u;
    for (const tela_daxce_mempool_item_t * i = pool.allocated; i != nullptr; i = i->next) {
      ++n;
    }
    return n;
  }

  tela_init_options_t init_options = tela_get_zero_initialized_init_options();
  tela_context_t context = tela_get_zero_initialized_context();
};

}  // namespace tela_daxwire_testing

#endif  // TELA_DAXWIRE__TEST__AGENT_CONTEXT_HPP_
