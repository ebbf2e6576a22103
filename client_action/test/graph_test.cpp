/*
 * Feeds a made-up topic graph to the action queries and checks which actions they report. A query
 * asks the middleware for topics, keeps those whose name ends in the feedback suffix, and strips
 * that suffix from the name and the message suffix from the types. The tests steer the fake
 * through control() and see what it was asked through observed(). Results land in output_, which
 * the tests finalise before they query into it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fake_context.hpp"
#include "fake_tela.hpp"
#include "nex/graph.h"
#include "nex_action/graph.h"

namespace
{

using Actions = std::vector<std::pair<std::string, std::vector<std::string>>>;

class ActionGraphTest : public nex_test::FakeMiddlewareTest
{
protected:
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    // A fatal failure inside a helper only leaves the helper, so this wrapper is needed to stop
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(start_node("asker"));
    // Without this switch the queries answer UNSUPPORTED, as the test of failing queries shows.
    fake_tela::control().graph = true;
    allocator_ = allocator();
  }

  void TearDown() override
  {
    // The lists go back before the base fixture is torn down, since their blocks come from its
    // allocator. Fini also accepts an output that is zero or already finalised.
    EXPECT_EQ(NEX_RET_OK, nex_names_and_types_fini(&output_));
    FakeMiddlewareTest::TearDown();
  }

  // Copies the C arrays into vectors so that a whole result can be compared with ==. Entry i of
  // types belongs to entry i of names.
  static Actions read(const tela_names_and_types_t & output)
  {
    Actions actions;
    for (size_t i = 0; i < output.names.size; ++i) {
      std::vector<std::string> types;
      for (size_t j = 0; j < output.types[i].size; ++j) {
        types.emplace_back(output.types[i].data[j]);
      }
      actions.emplace_back(output.names.data[i], types);
    }
    return actions;
  }

  // Tests the pointers as well as the size, so an empty list that still owns memory does not pass.
  static bool is_zero(const tela_names_and_types_t & output)
  {
    return output.names.size == 0u && output.names.data == nullptr && output.types == nullptr;
  }

  corva_allocator_t allocator_{};
  tela_names_and_types_t output_ = tela_get_zero_initialized_names_and_types();
};

struct FilterCase
{
  const char * what;
  std::vector<fake_tela::GraphTopic> topics;
  Actions expected;
};

// Both suffixes count only where their first occurrence is also the end of the string.
// "/a/_action/feedback/b/_action/feedback" has its first match in the middle and is dropped as a
// topic, while "A_FeedbackMessage_FeedbackMessage" fails the same test as a type but is kept
// unshortened.
TEST_F(ActionGraphTest, FeedbackTopicsStandForActions)
{
  const FilterCase cases[] = {
    {"a feedback topic and its type", {{"/fibonacci/_action/feedback", {"pkg/T_FeedbackMessage"}}},
     {{"/fibonacci", {"pkg/T"}}}},
    {"other topics of an action and plain topics",
     {{"/fibonacci/_action/status", {"S"}}, {"/chatter", {"C"}},
      {"/a/_action/feedback/extra", {"E_FeedbackMessage"}}},
     {}},
    {"the suffix twice: only the first counts",
     {{"/a/_action/feedback/b/_action/feedback", {"T_FeedbackMessage"}}}, {}},
    {"a type that does not end in the suffix is kept whole",
     {{"/x/_action/feedback", {"T_FeedbackMessage_", "A_FeedbackMessage_FeedbackMessage", "Plain"}}},
     {{"/x", {"T_FeedbackMessage_", "A_FeedbackMessage_FeedbackMessage", "Plain"}}}},
    {"several actions in topic order, a topic of several types",
     {{"/one/_action/feedback", {"A_FeedbackMessage", "B_FeedbackMessage"}}, {"/chatter", {"C"}},
      {"ns/two/_action/feedback", {}}},
     {{"/one", {"A", "B"}}, {"ns/two", {}}}},
    {"null names and types from the graph are skipped",
     {{nullptr, {"T_FeedbackMessage"}}, {"/b/_action/feedback", {nullptr, "U_FeedbackMessage"}}},
     {{"/b", {"U"}}}},
  };
  for (const FilterCase & c : cases) {
    SCOPED_TRACE(c.what);
    fake_tela::control().graph_topics = c.topics;
    ASSERT_EQ(NEX_RET_OK, nex_action_get_names_and_types(&node_, &allocator_, &output_));
    EXPECT_EQ(c.expected, read(output_));
    if (c.expected.empty()) {
      EXPECT_TRUE(is_zero(output_)) << "no action leaves the output untouched";
    }
    // Frees this case's lists, so that the next query starts from a zero output.
    ASSERT_EQ(NEX_RET_OK, nex_names_and_types_fini(&output_));
  }
}

// The action is still listed when the graph gives names alone; its type list is then empty.
TEST_F(ActionGraphTest, AGraphWithoutTypeListsGivesActionsWithoutTypes)
{
  fake_tela::control().graph_topics = {{"/a/_action/feedback", {"T_FeedbackMessage"}}};
  fake_tela::control().graph_without_types = true;
  ASSERT_EQ(NEX_RET_OK, nex_action_get_names_and_types(&node_, &allocator_, &output_));
  EXPECT_EQ((Actions{{"/a", {}}}), read(output_));
}

TEST_F(ActionGraphTest, EachQueryAsksForItsTopics)
{
  fake_tela::control().graph_topics = {{"/a/_action/feedback", {"T_FeedbackMessage"}}};
  ASSERT_EQ(NEX_RET_OK, nex_action_get_names_and_types(&node_, &allocator_, &output_));
  // The kind of query is what tells the three functions apart: a server publishes feedback and a
  // client subscribes to it, so servers are found among a node's publishers and clients among its
  // subscribers.
  EXPECT_EQ("topics", fake_tela::observed().graph_query);
  EXPECT_FALSE(fake_tela::observed().graph_no_demangle);
  ASSERT_EQ(NEX_RET_OK, nex_names_and_types_fini(&output_));

  ASSERT_EQ(NEX_RET_OK, nex_action_get_server_names_and_types_by_node(
    &node_, &allocator_, "server", "/robot", &output_));
  EXPECT_EQ("publishers", fake_tela::observed().graph_query);
  EXPECT_EQ("server", fake_tela::observed().graph_node_name);
  EXPECT_EQ("/robot", fake_tela::observed().graph_node_namespace);
  EXPECT_FALSE(fake_tela::observed().graph_no_demangle);
  EXPECT_EQ((Actions{{"/a", {"T"}}}), read(output_));
  ASSERT_EQ(NEX_RET_OK, nex_names_and_types_fini(&output_));

  ASSERT_EQ(NEX_RET_OK, nex_action_get_client_names_and_types_by_node(
    &node_, &allocator_, "client", "/", &output_));
  EXPECT_EQ("subscribers", fake_tela::observed().graph_query);
  EXPECT_EQ("client", fake_tela::observed().graph_node_name);
  EXPECT_EQ((Actions{{"/a", {"T"}}}), read(output_));
}

TEST_F(ActionGraphTest, FailingQueriesLeaveTheOutputUntouched)
{
  fake_tela::control().graph_topics = {{"/a/_action/feedback", {"T_FeedbackMessage"}}};
  // The three null-output calls come first because the check after them needs a fake that has not
  // been asked anything yet.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_get_names_and_types(&node_, &allocator_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_action_get_server_names_and_types_by_node(&node_, &allocator_, "n", "/", nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_action_get_client_names_and_types_by_node(&node_, &allocator_, "n", "/", nullptr));
  EXPECT_EQ("", fake_tela::observed().graph_query) << "nothing is asked for a null output";

  nex_node_t invalid_node = nex_get_zero_initialized_node();
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_action_get_names_and_types(&invalid_node, &allocator_, &output_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_get_names_and_types(&node_, nullptr, &output_));
  // A space is not allowed in a node name, and a namespace may not contain a doubled slash; each
  // mistake has its own code.
  EXPECT_EQ(NEX_RET_NODE_INVALID_NAME,
    nex_action_get_server_names_and_types_by_node(&node_, &allocator_, "bad name", "/", &output_));
  EXPECT_EQ(NEX_RET_NODE_INVALID_NAMESPACE,
    nex_action_get_client_names_and_types_by_node(&node_, &allocator_, "n", "no//ns", &output_));
  fake_tela::control().graph_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_ERROR, nex_action_get_names_and_types(&node_, &allocator_, &output_));
  // graph_ret still holds the error set above, yet the answer is UNSUPPORTED, so missing graph
  // support takes precedence over it.
  fake_tela::control().graph = false;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_get_names_and_types(&node_, &allocator_, &output_));
  // One check at the end covers all the failures above, since none of them may write to the
  // output.
  EXPECT_TRUE(is_zero(output_));
}

TEST_F(ActionGraphTest, RunningOutOfMemoryFinalisesTheOutput)
{
  fake_tela::control().graph_topics = {
    {"/a/_action/feedback", {"T_FeedbackMessage", "U_FeedbackMessage"}},
    {"/b/_action/feedback", {"V_FeedbackMessage"}}};
  // The node already holds blocks, so a failed query must return to this count and not to zero.
  const long live = counting_.live;
  nex_ret_t ret = NEX_RET_ERROR;
  long failing = 0;
  // Each round lets one more allocation through until the query succeeds. The cap of 100 ends the
  // loop should it never succeed, and the start value of ret only serves to enter it.
  for (; ret != NEX_RET_OK && failing < 100; ++failing) {
    counting_.fail_after(failing);
    ret = nex_action_get_names_and_types(&node_, &allocator_, &output_);
    if (ret != NEX_RET_OK) {
      EXPECT_EQ(NEX_RET_BAD_ALLOC, ret) << failing;
      EXPECT_TRUE(is_zero(output_)) << failing;
      EXPECT_EQ(live, counting_.live) << failing;
    }
  }
  // Disarms the failure so that it cannot strike in later calls.
  counting_.fail_at = -1;
  ASSERT_EQ(NEX_RET_OK, ret);
  EXPECT_EQ((Actions{{"/a", {"T", "U"}}, {"/b", {"V"}}}), read(output_));
  // The counter is raised once more after the successful round, so a value above 10 means at least
  // ten failing rounds; fewer would suggest that some allocations bypass the counter.
  EXPECT_GT(failing, 10);
}

}  // namespace
