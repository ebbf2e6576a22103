#include <gtest/gtest.h>

#include <string>

#include "fake_context.hpp"
#include "nex/node.h"
#include "scoped_env.hpp"

namespace
{

using nex_test::FakeMiddlewareTest;

class NodeTest : public FakeMiddlewareTest
{
protected:
  // Puts the fixture's allocator into the default options, so that a node's allocations show up in
  // counting_.
  nex_node_options_t options()
  {
    nex_node_options_t o = nex_node_get_default_options();
    o.allocator = allocator();
    return o;
  }
};

TEST_F(NodeTest, NamespacesAndFullyQualifiedNames)
{
  // An empty namespace becomes "/", and a relative one gains a leading slash, so "robot" is seen
  // as "/robot". The root namespace adds no second slash to the full name: "/" with "talker" gives
  // "/talker", while "/robot" with "talker" gives "/robot/talker".
  struct Case
  {
    const char * name;
    const char * ns;
    const char * namespace_seen;
    const char * fq_name;
  };
  const Case cases[] = {
    {"talker", "", "/", "/talker"},
    {"talker", "/", "/", "/talker"},
    {"talker", "robot", "/robot", "/robot/talker"},
    {"cam", "/robot/front", "/robot/front", "/robot/front/cam"},
  };
  start_context();
  for (const Case & c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in '" + c.ns + "'");
    nex_node_t node = nex_get_zero_initialized_node();
    const nex_node_options_t o = options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&node, c.name, c.ns, &context_, &o));
    EXPECT_STREQ(c.name, nex_node_get_name(&node));
    EXPECT_STREQ(c.namespace_seen, nex_node_get_namespace(&node));
    // The middleware must receive the completed namespace, not the text the caller passed.
    EXPECT_EQ(c.namespace_seen, fake_tela::observed().node_namespace);
    EXPECT_STREQ(c.fq_name, nex_node_get_fully_qualified_name(&node));
    EXPECT_TRUE(nex_node_is_valid(&node));
    EXPECT_EQ(context_.instance_id, nex_node_get_nex_instance_id(&node));
    EXPECT_EQ(nullptr, nex_node_get_logger_name(&node));
    EXPECT_TRUE(nex_node_get_options(&node)->reserved_setting_a);
    // The state pointer identifies the counting allocator, which shows that the node kept the
    // caller's options and not the defaults.
    EXPECT_EQ(&counting_, nex_node_get_options(&node)->allocator.state);
    const nex_guard_condition_t * graph = nex_node_get_graph_guard_condition(&node);
    ASSERT_NE(nullptr, graph);
    EXPECT_EQ(nex_node_get_tela_handle(&node)->implementation_identifier,
      nex_guard_condition_get_tela_handle(graph)->implementation_identifier);
    EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node));
    EXPECT_EQ(nullptr, node.impl);
    EXPECT_EQ(&context_, node.context) << "the context pointer stays";
  }
}

TEST_F(NodeTest, RefusalsLeaveTheNodeZero)
{
  start_context();
  const nex_node_options_t o = options();
  nex_node_options_t bad = o;
  bad.allocator = corva_get_zero_initialized_allocator();
  // Each row spoils one argument of a call that would otherwise succeed. "7up" starts with a digit
  // and "a-b" holds a hyphen; "/robot/" ends in a slash, "//robot" has an empty part, and
  // "robot/7" has a part that starts with a digit.
  struct Case
  {
    const char * name;
    const char * ns;
    nex_context_t * context;
    const nex_node_options_t * options;
    nex_ret_t ret;
  };
  const Case cases[] = {
    {"7up", "/", &context_, &o, NEX_RET_NODE_INVALID_NAME},
    {"", "/", &context_, &o, NEX_RET_NODE_INVALID_NAME},
    {"a-b", "/", &context_, &o, NEX_RET_NODE_INVALID_NAME},
    {"talker", "/robot/", &context_, &o, NEX_RET_NODE_INVALID_NAMESPACE},
    {"talker", "//robot", &context_, &o, NEX_RET_NODE_INVALID_NAMESPACE},
    {"talker", "robot/7", &context_, &o, NEX_RET_NODE_INVALID_NAMESPACE},
    {nullptr, "/", &context_, &o, NEX_RET_INVALID_ARGUMENT},
    {"talker", nullptr, &context_, &o, NEX_RET_INVALID_ARGUMENT},
    {"talker", "/", nullptr, &o, NEX_RET_INVALID_ARGUMENT},
    {"talker", "/", &context_, nullptr, NEX_RET_INVALID_ARGUMENT},
    {"talker", "/", &context_, &bad, NEX_RET_INVALID_ARGUMENT},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(std::string(c.name == nullptr ? "(null)" : c.name) + " in " +
      (c.ns == nullptr ? "(null)" : c.ns));
    nex_node_t node = nex_get_zero_initialized_node();
    EXPECT_EQ(c.ret, nex_node_init(&node, c.name, c.ns, c.context, c.options));
    EXPECT_EQ(nullptr, node.impl);
    EXPECT_EQ(nullptr, node.context);
  }
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_init(nullptr, "a", "/", &context_, &o));
  // The one record expected here belongs to the context's options. A middleware node left by a
  // refused init would make the count 2, and the difference 1.
  EXPECT_EQ(0u, fake_tela::live_records() - 1u) << "no middleware node was made";
}

TEST_F(NodeTest, StateChecks)
{
  start_node();
  const nex_node_options_t o = options();
  // The existing record alone causes the refusal, since the other arguments are valid.
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_node_init(&node_, "again", "/", &context_, &o));
  // Starts at a value other than the expected 0, so the check below proves that the call wrote it.
  size_t domain = 99u;
  EXPECT_EQ(NEX_RET_OK, nex_node_get_domain_id(&node_, &domain));
  EXPECT_EQ(0u, domain);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_get_domain_id(&node_, nullptr));

  // Shutdown makes the node invalid without removing its record. The variant that ignores the
  // context still accepts it, while the domain getter refuses it.
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  EXPECT_FALSE(nex_node_is_valid(&node_));
  EXPECT_TRUE(nex_node_is_valid_except_context(&node_));
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_node_get_domain_id(&node_, &domain));
  nex_node_t other = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_NOT_INIT, nex_node_init(&other, "late", "/", &context_, &o));

  // A null pointer is refused, but a zero node counts as already finished and gives NEX_RET_OK.
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_node_fini(nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&other)) << "a zero node";
  EXPECT_EQ(nullptr, nex_node_get_name(&other));
  EXPECT_EQ(nullptr, nex_node_get_tela_handle(nullptr));
  EXPECT_EQ(0u, nex_node_get_nex_instance_id(&other));
}

TEST_F(NodeTest, FiniAfterShutdownLeavesTheMiddlewareAlone)
{
  start_node();
  const int destroyed_before = fake_tela::observed().destroyed_nodes;
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  EXPECT_EQ(destroyed_before + 1, fake_tela::observed().destroyed_nodes)
    << "shutdown destroyed the middleware node";
  // Shutdown has already destroyed the middleware node, so fini may free only the client library's
  // own records. Destroying the node a second time would be counted as a fault.
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node_));
  EXPECT_EQ(nullptr, node_.impl);
  EXPECT_EQ(0, fake_tela::observed().faults);
  // TearDown checks that the node's records were all freed.
}

TEST_F(NodeTest, FiniAfterTheContextStartedAgainLeavesTheOldMiddlewareNodeAlone)
{
  start_node();
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  ASSERT_EQ(NEX_RET_OK, nex_context_fini(&context_));
  // The context lives again at the same address, so neither the node's context pointer nor the
  // context's validity can tell that the node belongs to the earlier start. Fini must still not
  // touch the middleware node that the shutdown destroyed.
  start_context();
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node_));
  EXPECT_EQ(0, fake_tela::observed().faults);
}

TEST_F(NodeTest, MiddlewareFailuresCleanUpToZero)
{
  start_context();
  // The started context already holds memory, so a cleaned-up failure must return to this count
  // and not to zero.
  const long base = counting_.live;
  const nex_node_options_t o = options();
  // Pointers to members let one loop body turn on each failure in turn. The first stops init at
  // the middleware node; the second stops it at the graph guard condition, when a node may already
  // need undoing.
  bool fake_tela::Control::*switches[] = {
    &fake_tela::Control::fail_create_node, &fake_tela::Control::fail_graph_guard_condition};
  for (auto sw : switches) {
    fake_tela::control().*sw = true;
    nex_node_t node = nex_get_zero_initialized_node();
    EXPECT_EQ(NEX_RET_ERROR, nex_node_init(&node, "talker", "/", &context_, &o));
    EXPECT_EQ(nullptr, node.impl);
    EXPECT_EQ(nullptr, node.context);
    EXPECT_EQ(base, counting_.live);
    EXPECT_EQ(1u, fake_tela::live_records()) << "the context's options only";
    // Turned off again so that the next round meets only its own failure.
    fake_tela::control().*sw = false;
  }
  nex_node_t node = nex_get_zero_initialized_node();
  ASSERT_EQ(NEX_RET_OK, nex_node_init(&node, "talker", "/", &context_, &o));
  // A failing destroy is reported as NEX_RET_ERROR, yet fini still clears the handle, so the
  // caller has nothing left to retry with.
  fake_tela::control().destroy_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nex_node_fini(&node));
  EXPECT_EQ(nullptr, node.impl) << "every step ran";
  fake_tela::control().destroy_ret = TELA_RET_OK;
}

TEST_F(NodeTest, AllocationFailuresAtEveryStep)
{
  start_context();
  const long base = counting_.live;
  const nex_node_options_t o = options();
  // Prefixed namespace, record, fully qualified name, graph guard condition
  // record, its wrapper's record.
  for (long n = 0; n < 5; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    counting_.fail_after(n);
    nex_node_t node = nex_get_zero_initialized_node();
    // The namespace has no leading slash on purpose, since completing it to "/robot" is the first
    // of the five allocations.
    const nex_ret_t ret = nex_node_init(&node, "talker", "robot", &context_, &o);
    // Allocations 0 and 1 report NEX_RET_BAD_ALLOC. From allocation 2, the fully qualified name,
    // the failure comes back as NEX_RET_ERROR. Whatever the code, memory and middleware records
    // must return to their starting counts.
    EXPECT_EQ(n < 2 ? NEX_RET_BAD_ALLOC : NEX_RET_ERROR, ret);
    EXPECT_EQ(nullptr, node.impl);
    EXPECT_EQ(base, counting_.live);
    EXPECT_EQ(1u, fake_tela::live_records());
  }
  // Disarms the injected failure, so that teardown is not affected by it.
  counting_.fail_at = -1;
}

TEST(NodeOptions, DefaultsCopyAndFini)
{
  nex_node_options_t options = nex_node_get_default_options();
  EXPECT_TRUE(options.reserved_setting_a);
  EXPECT_FALSE(options.reserved_setting_b);
  EXPECT_EQ(0u, options.reserved_qos.depth);
  EXPECT_TRUE(corva_allocator_is_valid(&options.allocator));
  nex_node_options_t copy{};
  EXPECT_EQ(NEX_RET_OK, nex_node_options_copy(&options, &copy));
  EXPECT_TRUE(copy.reserved_setting_a);
  // Source and destination must be different objects.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_options_copy(&options, &options));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_options_copy(nullptr, &copy));
  EXPECT_EQ(NEX_RET_OK, nex_node_options_fini(&options));
  // Fini checks the allocator although the copy succeeded earlier, so a zeroed one is refused.
  copy.allocator = corva_get_zero_initialized_allocator();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_options_fini(&copy));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_options_fini(nullptr));
}

// The leading slash is dropped and the other slashes become dots, so "/robot/front" with "cam"
// gives "robot.front.cam". The root namespace adds nothing, which leaves plain "talker".
TEST(NodeLoggerName, DotsTheNamespace)
{
  zal_testing::CountingAllocator counting;
  const corva_allocator_t a = counting.allocator();
  struct Case
  {
    const char * name;
    const char * ns;
    const char * expected;
  };
  const Case cases[] = {
    {"cam", "/robot/front", "robot.front.cam"},
    {"talker", "/", "talker"},
    {"talker", "/ns", "ns.talker"},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.ns);
    char * logger = nex_create_node_logger_name(c.name, c.ns, &a);
    ASSERT_NE(nullptr, logger);
    EXPECT_STREQ(c.expected, logger);
    // The caller owns the returned name and must free it with the allocator it passed in.
    a.deallocate(logger, a.state);
  }
  EXPECT_EQ(nullptr, nex_create_node_logger_name("a", nullptr, &a));
  counting.fail_after(0);
  EXPECT_EQ(nullptr, nex_create_node_logger_name("cam", "/robot/front", &a));
  // Now the first allocation succeeds and the second fails. The zero live count below shows that
  // the first one was released.
  counting.fail_after(1);
  EXPECT_EQ(nullptr, nex_create_node_logger_name("cam", "/robot/front", &a));
  EXPECT_EQ(0, counting.live);
}

}  // namespace
