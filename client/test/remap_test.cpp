/*
 * Checks how remap rules are chosen and applied to topic, service and node names and to
 * namespaces. The fixture builds rules by hand into a local and a global set, and most tests pass
 * both to a remap call and compare the resulting name. Local rules are searched before global
 * ones, in array order, and rule text is expanded for the node before use. One counting allocator
 * serves rules and results alike, so its live count at teardown covers both. Lower-level tests
 * search an array directly and check copying and fini.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corva/strdup.h"
#include "nex/remap.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// Rules and argument sets for one test, made with a counting allocator so
// that every copy and every remapped name must be freed.
class Remap : public ::testing::Test
{
protected:
  // Finishes the rules before looking at the count, as their records and strings are live until
  // then. A remapped name that a test forgot to free would also show here.
  void TearDown() override
  {
    for (std::vector<nex_remap_t> * rules : {&local_rules_, &global_rules_}) {
      for (nex_remap_t & rule : *rules) {
        EXPECT_EQ(NEX_RET_OK, nex_remap_fini(&rule));
      }
    }
    EXPECT_EQ(0, counting_.live);
  }

  // Null stays null, because a rule uses it to mean that the part is absent.
  char * text(const char * t)
  {
    return t == nullptr ? nullptr : corva_strdup(t, counting_.allocator());
  }
  // Record and strings come from the same allocator, which is stored in the record, because
  // nex_remap_fini frees them through it. The caller owns the rule and must finish it.
  nex_remap_t make_rule(int type, const char * node, const char * match, const char * replacement)
  {
    const corva_allocator_t a = counting_.allocator();
    auto * impl = static_cast<nex_remap_impl_t *>(a.allocate(sizeof(nex_remap_impl_t), a.state));
    impl->type = type;
    impl->node_name = text(node);
    impl->match = text(match);
    impl->replacement = text(replacement);
    impl->allocator = a;
    nex_remap_t rule = nex_get_zero_initialized_remap();
    rule.impl = impl;
    return rule;
  }
  void add_local(int type, const char * node, const char * match, const char * replacement)
  {
    local_rules_.push_back(make_rule(type, node, match, replacement));
    // Rebuilt after each addition, since push_back may move the array and leave the old pointer
    // dangling.
    local_impl_ = {local_rules_.data(), static_cast<int>(local_rules_.size())};
    // Until the first rule is added the set has no record, and the remap calls treat it as absent.
    local_.impl = &local_impl_;
  }
  void add_global(int type, const char * node, const char * match, const char * replacement)
  {
    global_rules_.push_back(make_rule(type, node, match, replacement));
    // Refreshed for the same reason as the local set: the vector's storage may have moved.
    global_impl_ = {global_rules_.data(), static_cast<int>(global_rules_.size())};
    global_.impl = &global_impl_;
  }
  // The remapped topic name, "(none)" when no rule matched, or "(code N)".
  std::string topic(const char * name, const char * node, const char * ns)
  {
    // Starts as null, which is how a successful call that matched no rule is told from one that
    // made a name.
    char * out = nullptr;
    const nex_ret_t ret =
      nex_remap_topic_name(&local_, &global_, name, node, ns, counting_.allocator(), &out);
    return take(ret, out);
  }
  // Turns a result into text and takes ownership of the name, freeing it after copying it. A
  // failed call must have left the output null, and a successful one may do so when no rule
  // matched.
  std::string take(nex_ret_t ret, char * out)
  {
    if (ret != NEX_RET_OK) {
      EXPECT_EQ(nullptr, out);
      return "(code " + std::to_string(ret) + ")";
    }
    if (out == nullptr) {
      return "(none)";
    }
    std::string s(out);
    counting_.allocator().deallocate(out, counting_.allocator().state);
    return s;
  }

  zal_testing::CountingAllocator counting_;
  // The vectors hold only handles. Their destructors do not free the records behind them, which is
  // left to TearDown.
  std::vector<nex_remap_t> local_rules_;
  std::vector<nex_remap_t> global_rules_;
  nex_arguments_impl_t local_impl_{nullptr, 0};
  nex_arguments_impl_t global_impl_{nullptr, 0};
  nex_arguments_t local_{nullptr};
  nex_arguments_t global_{nullptr};
};

TEST_F(Remap, LocalRuleWinsOverGlobalRule)
{
  // Added before the local rule, so that the result depends on which set a rule is in and not on
  // when it was added.
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "chatter", "global_chat");
  add_local(NEX_REMAP_TOPIC_NAME, nullptr, "chatter", "local_chat");
  EXPECT_EQ("/r1/local_chat", topic("/r1/chatter", "talker", "/r1"));
}

TEST_F(Remap, GlobalRuleAppliesWhenNoLocalRuleMatches)
{
  add_local(NEX_REMAP_TOPIC_NAME, nullptr, "other", "x");
  // The match "chatter" is relative and becomes "/r1/chatter" for this node. The replacement is
  // absolute, so it is used without the namespace.
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "chatter", "/abs/chat");
  EXPECT_EQ("/abs/chat", topic("/r1/chatter", "talker", "/r1"));
  EXPECT_EQ("(none)", topic("/r1/unmatched", "talker", "/r1"));
}

TEST_F(Remap, RuleForOneNodeDoesNotApplyToAnother)
{
  // The node name limits the rule: the same topic is remapped for "talker" and left alone for
  // "listener".
  add_global(NEX_REMAP_TOPIC_NAME, "talker", "chatter", "talk");
  EXPECT_EQ("/talk", topic("/chatter", "talker", "/"));
  EXPECT_EQ("(none)", topic("/chatter", "listener", "/"));
}

TEST_F(Remap, MatchAndReplacementAreExpandedForTheNode)
{
  // For node "base" in "/r1", "~/cmd" expands to "/r1/base/cmd" and matches. The replacement
  // "{node}/command" first becomes "base/command" and then, being relative, "/r1/base/command".
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "~/cmd", "{node}/command");
  EXPECT_EQ("/r1/base/command", topic("/r1/base/cmd", "base", "/r1"));
  // The first matching rule wins, in array order.
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "/r1/base/cmd", "never");
  EXPECT_EQ("/r1/base/command", topic("/r1/base/cmd", "base", "/r1"));
}

TEST_F(Remap, RulesOfTheOtherKindAreSkipped)
{
  add_global(NEX_REMAP_SERVICE_NAME, nullptr, "add", "sum");
  EXPECT_EQ("(none)", topic("/add", "n", "/"));
  char * out = nullptr;
  // One set is enough: the local one may be null as long as the global one has a record.
  ASSERT_EQ(NEX_RET_OK, nex_remap_service_name(
      nullptr, &global_, "/add", "n", "/", counting_.allocator(), &out));
  EXPECT_EQ("/sum", take(NEX_RET_OK, out));
}

TEST_F(Remap, RuleThatCannotExpandIsSkippedButNodeFaultsStop)
{
  // A rule whose match is at fault cannot match anything, so the search passes over it. The third
  // rule is still found after an unknown substitution and an invalid name.
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "{unknown}", "x");
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "7bad", "x");
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "chatter", "chat");
  EXPECT_EQ("/chat", topic("/chatter", "n", "/"));
  // A node name the expansion refuses ends the search with its code.
  EXPECT_EQ("(code 201)", topic("/chatter", "9n", "/"));
  // The namespace lacks its leading slash. That is a fault of the node and not of one rule, so the
  // search ends instead of trying the next.
  EXPECT_EQ("(code 202)", topic("/chatter", "n", "bad"));
}

TEST_F(Remap, ReplacementThatCannotExpandGivesItsCode)
{
  // Unlike a faulty match, a faulty replacement is not skipped: the rule has already been chosen,
  // so its expansion error goes to the caller.
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "chatter", "{unknown}");
  EXPECT_EQ("(code 105)", topic("/chatter", "n", "/"));
}

TEST_F(Remap, NodeNameAndNamespaceRules)
{
  // Rules of these kinds need no match text. With a null node name the first applies to any node,
  // while the second is meant for "talker" only.
  add_global(NEX_REMAP_NODE_NAME, nullptr, nullptr, "renamed");
  add_global(NEX_REMAP_NAMESPACE, "talker", nullptr, "/robot");
  char * out = nullptr;
  const corva_allocator_t a = counting_.allocator();
  ASSERT_EQ(NEX_RET_OK, nex_remap_node_name(nullptr, &global_, "anyone", a, &out));
  EXPECT_EQ("renamed", take(NEX_RET_OK, out));
  ASSERT_EQ(NEX_RET_OK, nex_remap_node_namespace(nullptr, &global_, "talker", a, &out));
  EXPECT_EQ("/robot", take(NEX_RET_OK, out));
  ASSERT_EQ(NEX_RET_OK, nex_remap_node_namespace(nullptr, &global_, "listener", a, &out));
  EXPECT_EQ("(none)", take(NEX_RET_OK, out));
  // A node-name rule never answers a topic.
  EXPECT_EQ("(none)", topic("/renamed", "n", "/"));
}

TEST_F(Remap, FirstMatchReportsTheRuleItself)
{
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "a", "x");
  // The type is a set of bits, so this rule can answer both topic and service searches.
  add_global(NEX_REMAP_TOPIC_NAME | NEX_REMAP_SERVICE_NAME, nullptr, "b", "y");
  corva_string_map_t map = corva_get_zero_initialized_string_map();
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_init(&map, 0, counting_.allocator()));
  // A value that is neither null nor a real rule, so the checks show that the call wrote its
  // output.
  nex_remap_t * rule = reinterpret_cast<nex_remap_t *>(0x1);
  ASSERT_EQ(NEX_RET_OK, nex_remap_first_match(
      global_rules_.data(), 2, NEX_REMAP_SERVICE_NAME, "/b", "n", "/", &map,
      counting_.allocator(), &rule));
  // The result points into the caller's array and is not a copy, so it must not be finished
  // separately or used after the array moves.
  EXPECT_EQ(&global_rules_[1], rule);
  ASSERT_EQ(NEX_RET_OK, nex_remap_first_match(
      global_rules_.data(), 2, NEX_REMAP_TOPIC_NAME, nullptr, "n", "/", &map,
      counting_.allocator(), &rule));
  EXPECT_EQ(nullptr, rule) << "with a null name no topic rule matches";
  // A zero rule in the array is skipped.
  nex_remap_t rules[2] = {nex_get_zero_initialized_remap(), global_rules_[0]};
  ASSERT_EQ(NEX_RET_OK, nex_remap_first_match(
      rules, 2, NEX_REMAP_TOPIC_NAME, "/a", "n", "/", &map, counting_.allocator(), &rule));
  // The second entry shares its record with global_rules_[0], which TearDown finishes; finishing
  // it here as well would free it twice.
  EXPECT_EQ(&rules[1], rule);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_first_match(
      nullptr, 1, NEX_REMAP_TOPIC_NAME, "/a", "n", "/", &map, counting_.allocator(), &rule));
  // The map was given the counting allocator too, and TearDown expects a live count of zero.
  EXPECT_EQ(CORVA_RET_OK, corva_string_map_fini(&map));
}

TEST_F(Remap, ArgumentChecks)
{
  const corva_allocator_t a = counting_.allocator();
  // Only a marker address. The calls in this test are all refused, so nothing may read or free it.
  char * out = reinterpret_cast<char *>(0x1);
  // Neither set of arguments: 11; arguments without a record count as absent.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_remap_topic_name(nullptr, nullptr, "/a", "n", "/", a, &out));
  nex_arguments_t empty{nullptr};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_topic_name(&empty, &empty, "/a", "n", "/", a, &out));
  // From here a usable rule exists, so each refusal comes from the argument that the call spoils
  // and not from missing rules.
  add_global(NEX_REMAP_TOPIC_NAME, nullptr, "a", "b");
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_remap_topic_name(nullptr, &global_, nullptr, "n", "/", a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_topic_name(
      nullptr, &global_, "/a", "n", "/", corva_get_zero_initialized_allocator(), &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_remap_topic_name(nullptr, &global_, "/a", "n", "/", a, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_remap_topic_name(nullptr, &global_, "/a", nullptr, "/", a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_node_name(nullptr, &global_, nullptr, a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_node_name(nullptr, &global_, "n", a, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_node_namespace(
      nullptr, &global_, "n", corva_get_zero_initialized_allocator(), &out));
}

TEST_F(Remap, CopyAndFini)
{
  // This rule is not in the fixture's vectors, so the test has to finish it itself at the end.
  const nex_remap_t rule = make_rule(NEX_REMAP_NAMESPACE, "talker", nullptr, "/robot");
  nex_remap_t copy = nex_get_zero_initialized_remap();
  ASSERT_EQ(NEX_RET_OK, nex_remap_copy(&rule, &copy));
  ASSERT_NE(nullptr, copy.impl);
  EXPECT_EQ(NEX_REMAP_NAMESPACE, copy.impl->type);
  EXPECT_STREQ("talker", copy.impl->node_name);
  EXPECT_EQ(nullptr, copy.impl->match);
  EXPECT_STREQ("/robot", copy.impl->replacement);
  // The strings must be separate copies, or finishing both rules would free the same memory twice.
  EXPECT_NE(rule.impl->replacement, copy.impl->replacement);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_copy(&rule, &copy)) << "output already set";
  EXPECT_EQ(NEX_RET_OK, nex_remap_fini(&copy));
  EXPECT_EQ(nullptr, copy.impl);
  // The first fini cleared the record. Unlike nodes and publishers, a remap rule without a record
  // is reported as an error.
  EXPECT_EQ(NEX_RET_ERROR, nex_remap_fini(&copy));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_fini(nullptr));
  // A zeroed record has no valid allocator, so fini must refuse it before freeing anything. The
  // record is a local variable, and the handle keeps pointing to it.
  nex_remap_impl_t broken{};
  nex_remap_t broken_rule{&broken};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_fini(&broken_rule)) << "invalid allocator";
  EXPECT_EQ(&broken, broken_rule.impl);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_copy(nullptr, &copy));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_copy(&rule, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_remap_copy(&copy, &copy)) << "source without record";

  // Every allocation of the copy failing in turn leaves nothing behind.
  const long live = counting_.live;
  // The copy needs three allocations: the record, "talker" and "/robot". The match is null and
  // needs none. Failing at n = 2 must therefore release both the record and the first string.
  for (long n = 0; n < 3; ++n) {
    counting_.fail_after(n);
    EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_remap_copy(&rule, &copy));
    EXPECT_EQ(nullptr, copy.impl);
    EXPECT_EQ(live, counting_.live);
  }
  counting_.fail_at = -1;
  // The rule is const, so fini works through a second handle to the same record. After this,
  // rule.impl points to freed memory and must not be used.
  nex_remap_t owned = rule;
  EXPECT_EQ(NEX_RET_OK, nex_remap_fini(&owned));
}

}  // namespace
