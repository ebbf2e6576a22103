// tela_init, tela_shutdown and tela_context_fini against the test agent.

#include <gtest/gtest.h>

#include <cstring>

#include "agent_context.hpp"
#include "daxwire_client/entities.h"

namespace
{

using tela_daxwire_testing::AgentContextTest;

// Takes a context through its life against the test agent: init() opens a session, the tests look
// at the record behind context.impl, and tela_shutdown or tela_context_fini ends it. What remains
// is then checked on two sides, in the memory pools through in_use() and at the agent through its
// session count. The two ways of ending differ in what they leave behind: shutdown gives back a
// zero context, while fini clears impl and keeps the instance id.
class ContextTest : public AgentContextTest {};

// Compares member by member with a fresh zero value, so padding bytes have no say in the result.
// The pointers are compared with null directly.
bool is_zero_context(const tela_context_t & context)
{
  const tela_context_t zero = tela_get_zero_initialized_context();
  return context.instance_id == zero.instance_id &&
         context.implementation_identifier == nullptr &&
         context.actual_domain_id == zero.actual_domain_id && context.impl == nullptr &&
         context.options.domain_id == zero.options.domain_id &&
         context.options.impl == nullptr;
}

TEST_F(ContextTest, InitOpensASessionAndShutdownEndsItAndResetsTheContext)
{
  // Two different values, neither of them zero, so that swapped or uncopied ids would show below.
  init_options.instance_id = 5u;
  init_options.domain_id = 3u;
  ASSERT_EQ(TELA_RET_OK, init());
  ASSERT_NE(nullptr, context.impl);
  EXPECT_EQ(5u, context.instance_id);
  EXPECT_EQ(3u, context.actual_domain_id);
  EXPECT_STREQ(tela_get_implementation_identifier(), context.implementation_identifier);
  EXPECT_EQ(1u, agent().sessions());

  tela_context_impl_t * impl = context.impl;
  // Both pointers lead into the same record. Entity creation and deletion use the reliable stream
  // until a test points them at the best-effort one, as the last test of this file does.
  EXPECT_EQ(&impl->reliable_output, impl->creation_stream);
  EXPECT_EQ(&impl->reliable_output, impl->destroy_stream);
  EXPECT_EQ(TELA_DAXCE_ENTITY_CREATION_TIMEOUT, impl->creation_timeout);
  EXPECT_EQ(TELA_DAXCE_ENTITY_DESTROY_TIMEOUT, impl->destroy_timeout);
  EXPECT_EQ(DAX_STREAM_KIND_RELIABLE, impl->reliable_output.type);
  EXPECT_EQ(DAX_STREAM_KIND_RELIABLE, impl->reliable_input.type);
  EXPECT_EQ(DAX_STREAM_KIND_BEST_EFFORT, impl->best_effort_output.type);
  EXPECT_EQ(DAX_STREAM_KIND_BEST_EFFORT, impl->best_effort_input.type);
  EXPECT_STREQ(tela_get_implementation_identifier(),
    impl->graph_guard_condition.implementation_identifier);
  EXPECT_EQ(nullptr, impl->graph_guard_condition.data);

  ASSERT_EQ(TELA_RET_OK, tela_shutdown(&context));
  EXPECT_TRUE(is_zero_context(context));
  // Polled, so that the test does not depend on the agent having handled the deletion by the time
  // shutdown returns.
  EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually([this] {return agent().sessions() == 0u;}));
  EXPECT_TRUE(has_memory(&session_memory));
}

TEST_F(ContextTest, ContextCanBeInitialisedAgainAfterShutdown)
{
  // A session record that shutdown did not give back would fail the init of the next round,
  // because one context takes the whole room for sessions.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(TELA_RET_OK, init()) << round;
    tela_node_t * node = tela_create_node(&context, "again", "/");
    ASSERT_NE(nullptr, node) << round;
    // The node is left for shutdown to destroy.
    ASSERT_EQ(TELA_RET_OK, tela_shutdown(&context)) << round;
    EXPECT_EQ(0u, in_use(node_memory)) << round;
  }
}

TEST_F(ContextTest, SecondInitWhileAContextIsAliveFailsAndLeavesTheFirstWorking)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_context_t second = tela_get_zero_initialized_context();
  EXPECT_EQ(TELA_RET_ERROR, tela_init(&init_options, &second));
  EXPECT_EQ(nullptr, second.impl);
  // The whole text is compared, so a change of wording in the middleware has to be made here as
  // well.
  EXPECT_EQ("no room for one more context: the middleware's one context is in use (one session "
    "with the agent each); build it with a larger TELA_DAXCE_MAX_SESSIONS to have more",
    failure_report());
  tela_node_t * node = tela_create_node(&context, "still_working", "/");
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(TELA_RET_OK, tela_destroy_node(node));
}

TEST_F(ContextTest, UnusableAgentAddressFailsAndFreesTheSessionRecord)
{
  // An IPv6 literal cannot be opened as an IPv4 address, without any name
  // look-up.
  ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address("::1", "8888", &init_options));
  EXPECT_EQ(TELA_RET_ERROR, init());
  EXPECT_EQ(nullptr, context.impl);
  EXPECT_EQ(0u, in_use(session_memory));
  // A failed init still leaves the identifier in the context; it is the null impl that marks it as
  // not open.
  EXPECT_STREQ(tela_get_implementation_identifier(), context.implementation_identifier);
  EXPECT_EQ("cannot open a UDP socket to the agent at ::1 port 8888: the address does not "
    "resolve to IPv4 or cannot be reached", failure_report());
}

TEST_F(ContextTest, RefusedArguments)
{
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init(nullptr, &context));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init(&init_options, nullptr));
  tela_init_options_t without_record = init_options;
  // The options are copied by value, so clearing impl here leaves init_options intact for the
  // calls that follow.
  without_record.impl = nullptr;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_init(&without_record, &context));
  tela_init_options_t foreign = init_options;
  foreign.implementation_identifier = "another_middleware";
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, tela_init(&foreign, &context));
  EXPECT_EQ(nullptr, context.impl);

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_shutdown(nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_context_fini(nullptr));
  tela_context_t foreign_context = tela_get_zero_initialized_context();
  foreign_context.implementation_identifier = "another_middleware";
  // This context has no impl either, yet the answer names the wrong implementation, so the
  // identifier decides before a missing impl does.
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, tela_shutdown(&foreign_context));
  EXPECT_EQ(TELA_RET_INCORRECT_TELA_IMPLEMENTATION, tela_context_fini(&foreign_context));
}

TEST_F(ContextTest, ShutdownAndFiniReleaseTheSampleBuffersOfTheContext)
{
  // Round 0 ends the context by shutdown, round 1 by fini.
  for (int use_fini = 0; use_fini < 2; ++use_fini) {
    ASSERT_EQ(TELA_RET_OK, init());
    // Two payloads wait: one for an entity that no longer exists, one not
    // yet claimed by any entity.
    for (int i = 0; i < 2; ++i) {
      tela_daxce_mempool_item_t * item = get_memory(&static_buffer_memory);
      ASSERT_NE(nullptr, item);
      auto * buffer = static_cast<tela_daxce_static_input_buffer_t *>(item->data);
      // Round i = 0 names a subscription record that no subscription was created on, round i = 1
      // leaves the owner null. A release that went through the live entities would miss both
      // buffers.
      buffer->owner = i == 0 ? static_cast<void *>(&custom_subscriptions[0]) : nullptr;
      buffer->entity_type = TELA_DAXCE_ENTITY_SUBSCRIPTION;
    }
    if (use_fini != 0) {
      EXPECT_EQ(TELA_RET_OK, tela_context_fini(&context));
      EXPECT_EQ(nullptr, context.impl);
    } else {
      EXPECT_EQ(TELA_RET_OK, tela_shutdown(&context));
    }
    EXPECT_EQ(0u, in_use(static_buffer_memory)) << use_fini;
    EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually(
      [this] {return agent().sessions() == 0u;}));
  }
}

TEST_F(ContextTest, ContextFiniDestroysTheNodesWithoutResettingTheContext)
{
  init_options.instance_id = 9u;
  ASSERT_EQ(TELA_RET_OK, init());
  ASSERT_NE(nullptr, tela_create_node(&context, "left_alive", "/"));
  EXPECT_EQ(TELA_RET_OK, tela_context_fini(&context));
  EXPECT_EQ(nullptr, context.impl);
  EXPECT_EQ(9u, context.instance_id);
  EXPECT_EQ(0u, in_use(node_memory));
  EXPECT_EQ(0u, in_use(session_memory));
}

TEST_F(ContextTest, BestEffortDestroyStreamSendsOneSessionDeletionWithoutWaiting)
{
  ASSERT_EQ(TELA_RET_OK, init());
  // With no time to wait and a stream that is not acknowledged, shutdown can succeed although the
  // agent does not answer.
  context.impl->destroy_timeout = 0;
  context.impl->destroy_stream = &context.impl->best_effort_output;
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  // Set after init(), because opening the session needs the agent's answers.
  faults.silent = true;
  agent().set_faults(faults);
  EXPECT_EQ(TELA_RET_OK, tela_shutdown(&context));
  EXPECT_TRUE(is_zero_context(context));
  // The agent heard the deletion even though it did not answer.
  EXPECT_TRUE(daxwire_agent_testing::ScopedAgent::eventually([this] {return agent().sessions() == 0u;}));
}

}  // namespace
