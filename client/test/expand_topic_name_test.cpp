/*
 * Checks nex_expand_topic_name, which builds a full topic name from an input name, a node name and
 * a namespace, and the call that supplies the default substitutions. Most tests hand a table of
 * cases to expect_cases, which runs each one with the fixture's map and frees the result. The map
 * and the outputs share one counting allocator, so TearDown can tell whether any text was left
 * allocated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corva/string_map.h"
#include "nex/expand_topic_name.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// The pointers are borrowed, so the texts have to live until expect_cases returns.
struct ExpandCase
{
  const char * input;
  const char * node;
  const char * ns;
  nex_ret_t ret;
  const char * expected;  // null: the output must be null
};

class ExpandTopicName : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The map allocates from the same counter as the expanded names, so its entries are part of
    // counting_.live while a test runs.
    ASSERT_EQ(CORVA_RET_OK, corva_string_map_init(&map_, 0, counting_.allocator()));
  }
  void TearDown() override
  {
    // The map has to be finished before the count is compared with zero, because its own storage
    // is counted too.
    EXPECT_EQ(CORVA_RET_OK, corva_string_map_fini(&map_));
    EXPECT_EQ(0, counting_.live) << "every intermediate text is freed";
  }

  void expect_cases(const std::vector<ExpandCase> & cases)
  {
    for (const ExpandCase & c : cases) {
      SCOPED_TRACE(std::string("input '") + c.input + "' on " + c.node + " in " + c.ns);
      char * out = reinterpret_cast<char *>(0x1);  // must be overwritten
      const corva_allocator_t a = counting_.allocator();
      // A mismatch here ends the table, since the state of the output would then be unknown;
      // SCOPED_TRACE names the row.
      ASSERT_EQ(c.ret, nex_expand_topic_name(c.input, c.node, c.ns, &map_, a, &out));
      if (c.expected == nullptr) {
        EXPECT_EQ(nullptr, out);
      } else {
        ASSERT_NE(nullptr, out);
        EXPECT_STREQ(c.expected, out);
        // The caller owns the result and must free it with the allocator it passed in.
        a.deallocate(out, a.state);
      }
    }
  }

  zal_testing::CountingAllocator counting_;
  corva_string_map_t map_ = corva_get_zero_initialized_string_map();
};

// A relative name gets the namespace in front, an absolute one stays as it is, and ~ stands for
// the namespace plus the node name. The root namespace adds no second slash: chatter in / gives
// /chatter, and ~/status on talker in / gives /talker/status.
TEST_F(ExpandTopicName, RelativePrivateAndAbsoluteNames)
{
  expect_cases({
    {"chatter", "talker", "/", NEX_RET_OK, "/chatter"},
    {"chatter", "talker", "/robot", NEX_RET_OK, "/robot/chatter"},
    {"a/b", "talker", "/robot/arm", NEX_RET_OK, "/robot/arm/a/b"},
    {"/chatter", "talker", "/robot", NEX_RET_OK, "/chatter"},
    {"~", "talker", "/robot", NEX_RET_OK, "/robot/talker"},
    {"~", "talker", "/", NEX_RET_OK, "/talker"},
    {"~/status", "talker", "/robot", NEX_RET_OK, "/robot/talker/status"},
    {"~/status", "talker", "/", NEX_RET_OK, "/talker/status"},
  });
}

// A text that starts with a slash once replaced gets no further prefix: {ns}/x gives /r1/x and not
// /r1/r1/x. {node}/cmd becomes base/cmd, which is still relative, and so ends as /r1/base/cmd.
TEST_F(ExpandTopicName, BuiltInSubstitutions)
{
  expect_cases({
    {"{node}/cmd", "base", "/r1", NEX_RET_OK, "/r1/base/cmd"},
    {"{ns}/x", "base", "/r1", NEX_RET_OK, "/r1/x"},
    {"{namespace}/x", "base", "/r1", NEX_RET_OK, "/r1/x"},
    {"/{node}/{node}", "base", "/r1", NEX_RET_OK, "/base/base"},
    {"~/{node}", "base", "/r1", NEX_RET_OK, "/r1/base/base"},
    {"{node}", "base", "/", NEX_RET_OK, "/base"},
    {"pre{node}post", "base", "/r1", NEX_RET_OK, "/r1/prebasepost"},
    {"{ns}", "base", "/", NEX_RET_OK, "/"},
  });
}

TEST_F(ExpandTopicName, UnknownSubstitutionWithTheDefaultMap)
{
  ASSERT_EQ(NEX_RET_OK, nex_get_default_topic_name_substitutions(&map_));
  // Starts at 99 so that the zero checked below must have been written by the size query.
  size_t size = 99;
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_get_size(&map_, &size));
  EXPECT_EQ(0u, size);
  // Keys match whole, so {nodes} is not read as {node}; an empty key is unknown too. One unknown
  // key fails the entire name, even when another, as in {node}/{x}, is known.
  expect_cases({
    {"{nodes}/x", "base", "/r1", NEX_RET_UNKNOWN_SUBSTITUTION, nullptr},
    {"{node}/{x}", "base", "/r1", NEX_RET_UNKNOWN_SUBSTITUTION, nullptr},
    {"~/{x}", "base", "/r1", NEX_RET_UNKNOWN_SUBSTITUTION, nullptr},
    {"{}", "base", "/r1", NEX_RET_UNKNOWN_SUBSTITUTION, nullptr},
  });
}

TEST_F(ExpandTopicName, MapSubstitutionsAndBuiltInsTakePrecedence)
{
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_set(&map_, "robot", "r2d2"));
  // This entry must lose to the built-in value, so {node} still gives base.
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_set(&map_, "node", "ignored"));
  expect_cases({
    {"{robot}/{node}", "base", "/r1", NEX_RET_OK, "/r1/r2d2/base"},
    {"/{robot}{robot}", "base", "/r1", NEX_RET_OK, "/r2d2r2d2"},
  });
}

TEST_F(ExpandTopicName, InsertedTextIsNeverSearchedAgain)
{
  // A value naming its own key, or another key, would loop or chain if the
  // text were searched again after each replacement.
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_set(&map_, "loop", "{loop}"));
  // In {a}{b} the first key inserts the text {b}, which stays as it is, while the {b} of the input
  // becomes x; the result is {b}x.
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_set(&map_, "a", "{b}"));
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_set(&map_, "b", "x"));
  expect_cases({
    {"{loop}/t", "base", "/r1", NEX_RET_OK, "/r1/{loop}/t"},
    {"{a}/{b}", "base", "/r1", NEX_RET_OK, "/r1/{b}/x"},
    {"{a}{b}", "base", "/r1", NEX_RET_OK, "/r1/{b}x"},
  });
}

// The code tells which of the three arguments was refused: the topic name, the node name or the
// namespace.
TEST_F(ExpandTopicName, InvalidInputNodeNameOrNamespace)
{
  expect_cases({
    {"7up", "base", "/r1", NEX_RET_TOPIC_NAME_INVALID, nullptr},
    {"a}", "base", "/r1", NEX_RET_TOPIC_NAME_INVALID, nullptr},
    {"", "base", "/r1", NEX_RET_TOPIC_NAME_INVALID, nullptr},
    {"x", "9base", "/r1", NEX_RET_NODE_INVALID_NAME, nullptr},
    {"x", "", "/r1", NEX_RET_NODE_INVALID_NAME, nullptr},
    {"x", "base", "r1", NEX_RET_NODE_INVALID_NAMESPACE, nullptr},
    {"x", "base", "/r1/", NEX_RET_NODE_INVALID_NAMESPACE, nullptr},
    {"x", "base", "", NEX_RET_NODE_INVALID_NAMESPACE, nullptr},
  });
}

TEST_F(ExpandTopicName, ResultsThatDoNotFitTheBoundAreAllocationFailures)
{
  // 2047 characters and the terminator fit; one more does not.
  const std::string ns = "/" + std::string(200, 'n');
  // The namespace has 201 characters and the joining slash is one more, so 2047 - 201 - 1 = 1845
  // characters remain for the name.
  const std::string fits(2047 - ns.size() - 1, 't');
  const std::string too_long = fits + "t";
  const std::string expected = ns + "/" + fits;
  expect_cases({
    {fits.c_str(), "base", ns.c_str(), NEX_RET_OK, expected.c_str()},
    {too_long.c_str(), "base", ns.c_str(), NEX_RET_BAD_ALLOC, nullptr},
  });
}

TEST_F(ExpandTopicName, AllocationFailuresLeaveNothingBehind)
{
  ASSERT_EQ(CORVA_RET_OK, corva_string_map_set(&map_, "x", "value"));
  // The inputs mix absolute, relative and ~ names with and without substitutions, so that
  // different sets of allocations get to fail.
  const char * inputs[] = {"/abs", "rel", "~/{x}/{node}", "/{x}", "{x}"};
  // Includes what the map holds, so this is the level to which each failed run has to return.
  const long live_with_map = counting_.live;
  for (const char * input : inputs) {
    SCOPED_TRACE(input);
    // Count the allocations of a good run, then fail each in turn.
    const long before = counting_.allocations;
    char * out = nullptr;
    const corva_allocator_t a = counting_.allocator();
    ASSERT_EQ(NEX_RET_OK, nex_expand_topic_name(input, "base", "/r1", &map_, a, &out));
    a.deallocate(out, a.state);
    const long needed = counting_.allocations - before;
    ASSERT_GT(needed, 0);
    for (long n = 0; n < needed; ++n) {
      // Lets n allocations through and fails the next. If a good run needs three, n takes 0, 1 and
      // 2 and each of them fails once.
      counting_.fail_after(n);
      out = reinterpret_cast<char *>(0x1);
      EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_expand_topic_name(input, "base", "/r1", &map_, a, &out));
      EXPECT_EQ(nullptr, out);
      EXPECT_EQ(live_with_map, counting_.live);
    }
    // Scripted failures must be off before the next input, whose first run has to succeed to be
    // counted.
    counting_.fail_at = -1;
  }
}

// Failures of the expansion itself set the output to null, but a bad argument leaves it unwritten.
// The same marker is passed to each call here, so the single check near the end covers them all.
TEST_F(ExpandTopicName, NullArgumentsAndInvalidAllocatorLeaveTheOutputAlone)
{
  const corva_allocator_t a = counting_.allocator();
  char * out = reinterpret_cast<char *>(0x1);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_expand_topic_name(nullptr, "n", "/", &map_, a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_expand_topic_name("x", nullptr, "/", &map_, a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_expand_topic_name("x", "n", nullptr, &map_, a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_expand_topic_name("x", "n", "/", nullptr, a, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_expand_topic_name("x", "n", "/", &map_, a, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_expand_topic_name("x", "n", "/", &map_, corva_get_zero_initialized_allocator(), &out));
  EXPECT_EQ(reinterpret_cast<char *>(0x1), out);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_default_topic_name_substitutions(nullptr));
}

}  // namespace
