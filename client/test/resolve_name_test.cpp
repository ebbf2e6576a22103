/*
 * Checks how a written topic or service name becomes a full name for a given node, and which code
 * comes back when it cannot. The node is wired by hand from three linked records, so no context or
 * init call is needed. One table drives accepted and refused names, and smaller tests cover the
 * root namespace, nodes with missing records and failing allocations. A counting allocator shows
 * that nothing but the returned text outlives a call.
 */
#include <gtest/gtest.h>

#include <string>

#include "nex/node.h"
#include "node_impl.hpp"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// A node as init leaves it, with a middleware node record that carries the
// name and namespace; no middleware is involved in resolution.
class NodeStandIn
{
public:
  // Links handle, impl and middleware record by address, all three being members of this object. A
  // copy would still point into the object it was copied from, so use an instance where it was
  // built.
  NodeStandIn(const char * name, const char * ns)
  {
    tela_node_.name = name;
    tela_node_.namespace_ = ns;
    impl_.tela_node = &tela_node_;
    node_.impl = &impl_;
  }
  const nex_node_t * node() const { return &node_; }
  void drop_middleware_node() { impl_.tela_node = nullptr; }

private:
  tela_node_t tela_node_{};
  nex_node_impl_t impl_{};
  nex_node_t node_{};
};

struct ResolveCase
{
  const char * input;
  bool is_service;
  nex_ret_t ret;
  const char * expected;  // null: the output stays as it was
};

TEST(NodeResolveName, ExpandsAndChecksTheFullName)
{
  zal_testing::CountingAllocator counting;
  const corva_allocator_t a = counting.allocator();
  const NodeStandIn robot("base", "/r1");
  // `{ns}` brings its own leading slash, so `/a/{ns}` would expand to `/a//r1`; the doubled slash
  // appears only after substitution, which is why these inputs pass the first check.
  const ResolveCase cases[] = {
    {"chatter", false, NEX_RET_OK, "/r1/chatter"},
    {"~/status", false, NEX_RET_OK, "/r1/base/status"},
    {"{node}/cmd", true, NEX_RET_OK, "/r1/base/cmd"},
    {"/abs/name", true, NEX_RET_OK, "/abs/name"},
    // Fails the written-name check: topic or service code by the caller's kind.
    {"7up", false, NEX_RET_TOPIC_NAME_INVALID, nullptr},
    {"7up", true, NEX_RET_SERVICE_NAME_INVALID, nullptr},
    // Passes the written-name check, fails the full-name check.
    {"/a/{ns}", false, NEX_RET_TOPIC_NAME_INVALID, nullptr},
    {"/a/{ns}", true, NEX_RET_SERVICE_NAME_INVALID, nullptr},
    {"/{node}/{ns}", false, NEX_RET_TOPIC_NAME_INVALID, nullptr},
    {"~", false, NEX_RET_OK, "/r1/base"},
    {"{x}", true, NEX_RET_UNKNOWN_SUBSTITUTION, nullptr},
    {nullptr, false, NEX_RET_INVALID_ARGUMENT, nullptr},
  };
  for (const ResolveCase & c : cases) {
    // A std::string must not be built from a null pointer, hence the replacement text for the null
    // input.
    SCOPED_TRACE(std::string(c.input == nullptr ? "(null)" : c.input) +
      (c.is_service ? " as service" : " as topic"));
    char * out = nullptr;
    ASSERT_EQ(c.ret, nex_node_resolve_name(robot.node(), c.input, a, c.is_service, &out));
    if (c.expected == nullptr) {
      EXPECT_EQ(nullptr, out);
    } else {
      ASSERT_NE(nullptr, out);
      EXPECT_STREQ(c.expected, out);
      // The caller owns the returned text and frees it with the allocator it passed in. This has
      // to come before the live count is checked, or the text itself would be counted.
      a.deallocate(out, a.state);
    }
    EXPECT_EQ(0, counting.live) << "map and intermediate texts are freed";
  }
}

TEST(NodeResolveName, RootNamespace)
{
  // Joining `/`, a slash and the name blindly would give `//talker/x`; the expected text has one
  // leading slash.
  const NodeStandIn talker("talker", "/");
  char * out = nullptr;
  const corva_allocator_t a = corva_get_default_allocator();
  ASSERT_EQ(NEX_RET_OK, nex_node_resolve_name(talker.node(), "~/x", a, false, &out));
  EXPECT_STREQ("/talker/x", out);
  a.deallocate(out, a.state);
}

TEST(NodeResolveName, NodeWithoutRecordsAndNullArguments)
{
  const corva_allocator_t a = corva_get_default_allocator();
  char * out = nullptr;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_resolve_name(nullptr, "x", a, false, &out));
  const nex_node_t zero{};
  EXPECT_EQ(NEX_RET_ERROR, nex_node_resolve_name(&zero, "x", a, false, &out));
  NodeStandIn dropped("base", "/r1");
  dropped.drop_middleware_node();
  EXPECT_EQ(NEX_RET_ERROR, nex_node_resolve_name(dropped.node(), "x", a, false, &out));
  const NodeStandIn robot("base", "/r1");
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_node_resolve_name(robot.node(), "x", a, false, nullptr));
  EXPECT_EQ(nullptr, out);
}

TEST(NodeResolveName, AllocationFailures)
{
  zal_testing::CountingAllocator counting;
  const corva_allocator_t a = counting.allocator();
  const NodeStandIn robot("base", "/r1");
  char * out = nullptr;
  ASSERT_EQ(NEX_RET_OK, nex_node_resolve_name(robot.node(), "~/x", a, false, &out));
  a.deallocate(out, a.state);
  // The successful run measures how many allocations this input takes. The loop then lets n of
  // them succeed, from 0 up to one less than that number, so the failure moves through each
  // allocation in turn.
  const long needed = counting.allocations;
  for (long n = 0; n < needed; ++n) {
    counting.fail_after(n);
    out = nullptr;
    EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_node_resolve_name(robot.node(), "~/x", a, false, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, counting.live);
  }
  // An invalid allocator makes the map fail with a code other than 10.
  EXPECT_EQ(NEX_RET_ERROR, nex_node_resolve_name(
      robot.node(), "x", corva_get_zero_initialized_allocator(), false, &out));
}

}  // namespace
