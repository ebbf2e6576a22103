#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "corva/error_handling.h"
#include "corva/string_array.h"
#include "fake_context.hpp"
#include "nex/client.h"
#include "nex/graph.h"
#include "nex/network_flow_endpoints.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "tela/names_and_types.h"

namespace
{

using nex_test::FakeMiddlewareTest;

// Time-outs are given to the library in nanoseconds, so 5 * kMillisecond is 5000000.
constexpr int64_t kMillisecond = 1000000;

const zalidl_message_type_support_t * const kMessageType =
  nex_test::dummy_type_support<zalidl_message_type_support_t>();
const zalidl_service_type_support_t * const kServiceType =
  nex_test::dummy_type_support<zalidl_service_type_support_t>();

// A node on the stand-in middleware whose graph is scripted.
class GraphTest : public FakeMiddlewareTest
{
protected:
  // The base set-up comes first, and the graph is scripted before the node starts, so the node
  // never runs over a middleware without a graph.
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    fake_tela::control().graph = true;
    // One topic with one type: a successful names-and-types answer therefore has exactly 1 entry,
    // which the tests below rely on.
    fake_tela::control().graph_topics = {{"/chatter", {"std_msgs/msg/String"}}};
    fake_tela::control().server_available_ret = TELA_RET_OK;
    start_node();
    query_allocator_ = allocator();
  }

  // Kept as a member so that its address is stable during a test. Several checks compare that
  // address with the allocator the middleware received.
  corva_allocator_t query_allocator_{};
};

using ByNodeQuery = nex_ret_t (*)(
  const nex_node_t *, corva_allocator_t *, const char *, const char *, tela_names_and_types_t *);

// The four by-node queries behind one signature.
nex_ret_t publishers_by_node(
  const nex_node_t * node, corva_allocator_t * a, const char * name, const char * ns,
  tela_names_and_types_t * out)
{
  // The library takes the no-demangle flag between allocator and name. Fixing it to true here
  // gives the function the common signature and lets a test see that the flag arrives.
  return nex_get_publisher_names_and_types_by_node(node, a, true, name, ns, out);
}
nex_ret_t subscribers_by_node(
  const nex_node_t * node, corva_allocator_t * a, const char * name, const char * ns,
  tela_names_and_types_t * out)
{
  return nex_get_subscriber_names_and_types_by_node(node, a, true, name, ns, out);
}

// The service and client queries have no such flag and fit the signature without a wrapper.
const ByNodeQuery kByNodeQueries[] = {
  &publishers_by_node, &subscribers_by_node, &nex_get_service_names_and_types_by_node,
  &nex_get_client_names_and_types_by_node};

// One pair of node name and namespace, with the result the library should give for it.
struct ByNodeCase
{
  const char * node_name;
  const char * node_namespace;
  nex_ret_t expected;
  // This is the namespace the middleware should receive, which can differ from the one passed in:
  // an empty namespace is asked for as "/".
  const char * asked_namespace;  // null: the middleware is not asked
};

// The first two rows reach the middleware. The others fail on one point each: no leading slash, a
// trailing slash, a name starting with a digit, an empty name, and a hyphen in the name.
const ByNodeCase kByNodeCases[] = {
  {"talker", "", NEX_RET_OK, "/"},
  {"talker", "/robot/front", NEX_RET_OK, "/robot/front"},
  {"talker", "ns", NEX_RET_NODE_INVALID_NAMESPACE, nullptr},
  {"talker", "/ns/", NEX_RET_NODE_INVALID_NAMESPACE, nullptr},
  {"1talker", "/ns", NEX_RET_NODE_INVALID_NAME, nullptr},
  {"", "/ns", NEX_RET_NODE_INVALID_NAME, nullptr},
  {"talk-er", "/ns", NEX_RET_NODE_INVALID_NAME, nullptr},
};

TEST_F(GraphTest, ByNodeQueriesValidateTheNamesBeforeAsking)
{
  // Four queries by seven cases make 28 calls, of which 8 should reach the middleware.
  for (ByNodeQuery query : kByNodeQueries) {
    for (const ByNodeCase & c : kByNodeCases) {
      SCOPED_TRACE(std::string(c.node_namespace) + " " + c.node_name);
      // The counter is cleared for each case, so that a refused name can be told from an earlier
      // query that went through.
      fake_tela::observed().graph_queries = 0;
      tela_names_and_types_t out = tela_get_zero_initialized_names_and_types();
      EXPECT_EQ(c.expected, query(&node_, &query_allocator_, c.node_name, c.node_namespace, &out));
      // A refused query has left the output empty, so there is nothing to finalise before going
      // on.
      if (c.asked_namespace == nullptr) {
        EXPECT_EQ(0, fake_tela::observed().graph_queries);
        continue;
      }
      EXPECT_EQ(c.asked_namespace, fake_tela::observed().graph_node_namespace);
      EXPECT_EQ(c.node_name, fake_tela::observed().graph_node_name);
      // The allocator is recognised by its state, because the library may hand on a copy of the
      // struct at another address.
      EXPECT_EQ(&counting_, fake_tela::observed().graph_allocator_state);
      EXPECT_EQ(1u, out.names.size);
      EXPECT_EQ(NEX_RET_OK, nex_names_and_types_fini(&out));
    }
  }
  tela_names_and_types_t out = tela_get_zero_initialized_names_and_types();
  // The root namespace is accepted as it stands, although a trailing slash is refused after a
  // longer namespace such as "/ns/".
  ASSERT_EQ(NEX_RET_OK, subscribers_by_node(&node_, &query_allocator_, "talker", "/", &out));
  EXPECT_TRUE(fake_tela::observed().graph_no_demangle);
  EXPECT_EQ(NEX_RET_OK, nex_names_and_types_fini(&out));
}

TEST_F(GraphTest, QueriesCheckTheNodeAllocatorAndOutput)
{
  // A zero-initialised node and a null node must both be reported as an invalid node, ahead of the
  // other arguments. A zero-initialised allocator counts as an invalid argument, just like a null
  // one.
  nex_node_t zero_node = nex_get_zero_initialized_node();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  tela_names_and_types_t out = tela_get_zero_initialized_names_and_types();
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_get_topic_names_and_types(&zero_node, &query_allocator_, false, &out));
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_get_service_names_and_types(nullptr, &query_allocator_, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_topic_names_and_types(&node_, nullptr, false, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_topic_names_and_types(&node_, &invalid, false, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_topic_names_and_types(&node_, &query_allocator_, false, nullptr));
  for (ByNodeQuery query : kByNodeQueries) {
    EXPECT_EQ(NEX_RET_NODE_INVALID, query(&zero_node, &query_allocator_, "a", "/", &out));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, query(&node_, &invalid, "a", "/", &out));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, query(&node_, &query_allocator_, nullptr, "/", &out));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, query(&node_, &query_allocator_, "a", nullptr, &out));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, query(&node_, &query_allocator_, "a", "/", nullptr));
  }
  // None of the refusals above may have cost a middleware call.
  EXPECT_EQ(0, fake_tela::observed().graph_queries);

  // The output is left filled on purpose, so that the next two queries can be refused because of
  // it.
  ASSERT_EQ(NEX_RET_OK, nex_get_topic_names_and_types(&node_, &query_allocator_, true, &out));
  EXPECT_TRUE(fake_tela::observed().graph_no_demangle);
  EXPECT_EQ(&counting_, fake_tela::observed().graph_allocator_state);
  EXPECT_NE(&query_allocator_, fake_tela::observed().graph_allocator) << "a copy is handed on";
  // An output that holds anything is refused before the middleware is asked.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_service_names_and_types(&node_, &query_allocator_, &out));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, publishers_by_node(&node_, &query_allocator_, "a", "/", &out));
  // The count is still 1, from the successful topic query alone.
  EXPECT_EQ(1, fake_tela::observed().graph_queries);
  // The output has to be empty again here. Otherwise the queries below would be refused for their
  // output and never show how middleware codes are converted.
  EXPECT_EQ(NEX_RET_OK, nex_names_and_types_fini(&out));

  // Middleware codes are converted.
  fake_tela::control().graph_ret = TELA_RET_UNSUPPORTED;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_get_service_names_and_types(&node_, &query_allocator_, &out));
  // This code has no counterpart of its own in the checks and arrives as the general error, while
  // "unsupported" and "node name non-existent" keep their meaning.
  fake_tela::control().graph_ret = TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  EXPECT_EQ(NEX_RET_ERROR, nex_get_service_names_and_types(&node_, &query_allocator_, &out));
  fake_tela::control().graph_ret = TELA_RET_NODE_NAME_NON_EXISTENT;
  EXPECT_EQ(NEX_RET_NODE_NAME_NON_EXISTENT,
    nex_get_client_names_and_types_by_node(&node_, &query_allocator_, "a", "/", &out));

  // Over the stand-in's own answers: no graph is offered.
  fake_tela::control().graph = false;
  // The scripted result is still "node name non-existent" at this point. Getting "unsupported"
  // instead shows that the answer comes from the missing graph.
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_get_topic_names_and_types(&node_, &query_allocator_, false, &out));
}

TEST_F(GraphTest, NamesAndTypesRecordFunctions)
{
  tela_names_and_types_t record = tela_get_zero_initialized_names_and_types();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  // The refused calls leave the record zero-initialised, so the same record can be used for the
  // successful call after them.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_names_and_types_init(nullptr, 2u, &query_allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_names_and_types_init(&record, 2u, &invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_names_and_types_init(&record, 2u, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_names_and_types_init(&record, 2u, &query_allocator_));
  EXPECT_EQ(2u, record.names.size);
  EXPECT_EQ(NEX_RET_OK, nex_names_and_types_fini(&record));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_names_and_types_fini(nullptr));
}

// Names and namespaces are separate lists so that a case can give them different lengths or a null
// entry in only one of them.
struct NodeNamesCase
{
  const char * name;
  std::vector<const char *> names;
  std::vector<const char *> namespaces;
  nex_ret_t expected;
};

// The names come from the middleware, so the library can check them only after its call. An output
// is therefore filled even when the result is an error.
TEST_F(GraphTest, NodeNamesAreCheckedAfterTheMiddlewareAnswers)
{
  const NodeNamesCase cases[] = {
    {"two nodes", {"talker", "listener"}, {"/", "/robot"}, NEX_RET_OK},
    {"none", {}, {}, NEX_RET_OK},
    {"an empty name", {"talker", ""}, {"/", "/"}, NEX_RET_NODE_INVALID_NAME},
    {"a missing name", {nullptr}, {"/"}, NEX_RET_NODE_INVALID_NAME},
    {"a missing namespace", {"talker", "listener"}, {"/", nullptr}, NEX_RET_NODE_INVALID_NAMESPACE},
    {"fewer namespaces", {"talker", "listener"}, {"/"}, NEX_RET_NODE_INVALID_NAMESPACE},
  };
  for (const NodeNamesCase & c : cases) {
    SCOPED_TRACE(c.name);
    fake_tela::control().node_names = c.names;
    fake_tela::control().node_namespaces = c.namespaces;
    corva_string_array_t names = corva_get_zero_initialized_string_array();
    corva_string_array_t namespaces = corva_get_zero_initialized_string_array();
    EXPECT_EQ(c.expected, nex_get_node_names(&node_, allocator(), &names, &namespaces));
    // The size is checked for the failing cases too: with "talker" and an empty name, the result
    // is an invalid name, yet the array still holds 2 entries.
    EXPECT_EQ(c.names.size(), names.size);
    // Only the case with two nodes gets in here, so index 1 exists in both lists.
    if (c.expected == NEX_RET_OK && !c.names.empty()) {
      EXPECT_STREQ(c.names[1], names.data[1]);
      EXPECT_STREQ(c.namespaces[1], namespaces.data[1]);
    }
    // With enclaves the texts are not checked.
    corva_string_array_t more_names = corva_get_zero_initialized_string_array();
    corva_string_array_t more_namespaces = corva_get_zero_initialized_string_array();
    corva_string_array_t enclaves = corva_get_zero_initialized_string_array();
    // The same script is asked again with enclaves. The answer is OK even for the rows with
    // missing or empty texts.
    EXPECT_EQ(NEX_RET_OK, nex_get_node_names_with_enclaves(
      &node_, allocator(), &more_names, &more_namespaces, &enclaves));
    // Arrays from failed queries are finalised as well, since they hold what the middleware filled
    // in. Leaving them out would leak.
    for (corva_string_array_t * array : {&names, &namespaces, &more_names, &more_namespaces, &enclaves}) {
      EXPECT_EQ(0, corva_string_array_fini(array));
    }
  }

  corva_string_array_t names = corva_get_zero_initialized_string_array();
  corva_string_array_t holding = corva_get_zero_initialized_string_array();
  const corva_allocator_t a = allocator();
  // One entry is enough to make this array an output that is not empty.
  ASSERT_EQ(0, corva_string_array_init(&holding, 1u, &a));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_node_names(&node_, a, &names, &holding));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_node_names(&node_, a, nullptr, &names));
  // The same array may stand for two outputs here because the call is refused before anything is
  // written.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_get_node_names_with_enclaves(&node_, a, &names, &names, &holding));
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_get_node_names(nullptr, a, &names, &names));
  // Finalising also makes the array usable as an output again: the last call of this test passes
  // it and gets the middleware's code, not an invalid argument.
  EXPECT_EQ(0, corva_string_array_fini(&holding));

  fake_tela::control().graph_ret = TELA_RET_UNSUPPORTED;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_get_node_names(&node_, a, &names, &holding));
}

TEST_F(GraphTest, CountsAndServerAvailability)
{
  // The two counts differ, 2 and 5, so a library call that asked for the wrong side would be
  // noticed.
  fake_tela::control().publisher_counts["/chatter"] = 2u;
  fake_tela::control().subscriber_counts["/chatter"] = 5u;
  size_t count = 0u;
  EXPECT_EQ(NEX_RET_OK, nex_count_publishers(&node_, "/chatter", &count));
  EXPECT_EQ(2u, count);
  EXPECT_EQ(NEX_RET_OK, nex_count_subscribers(&node_, "/chatter", &count));
  EXPECT_EQ(5u, count);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_count_publishers(&node_, nullptr, &count));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_count_subscribers(&node_, "/chatter", nullptr));
  EXPECT_EQ(NEX_RET_NODE_INVALID, nex_count_publishers(nullptr, "/chatter", &count));

  nex_client_t client = nex_get_zero_initialized_client();
  nex_client_options_t options = nex_client_get_default_options();
  // The client allocates through the fixture's counting allocator, as the other entities in these
  // tests do.
  options.allocator = allocator();
  ASSERT_EQ(NEX_RET_OK, nex_client_init(&client, &node_, kServiceType, "add", &options));
  bool available = false;
  EXPECT_EQ(NEX_RET_OK, nex_service_server_is_available(&node_, &client, &available));
  EXPECT_TRUE(available);
  // The middleware must receive the client's own middleware handle, not the library's wrapper
  // around it.
  EXPECT_EQ(nex_client_get_tela_handle(&client), fake_tela::observed().server_available_client);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_service_server_is_available(&node_, nullptr, &available));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_service_server_is_available(&node_, &client, nullptr));
  // A zero-initialised client has its own error code, whereas a null client pointer is an invalid
  // argument.
  nex_client_t zero = nex_get_zero_initialized_client();
  EXPECT_EQ(NEX_RET_CLIENT_INVALID, nex_service_server_is_available(&node_, &zero, &available))
    << "a null middleware client never reaches the middleware";
  // The client is finalised while its node is still alive, because the call needs the node.
  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, &node_));
}

TEST_F(GraphTest, EndpointInfoQueriesResetTheErrorStateAfterAFailure)
{
  tela_topic_endpoint_info_array_t info = tela_get_zero_initialized_topic_endpoint_info_array();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_get_publishers_info_by_topic(&node_, &invalid, "/chatter", false, &info));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_get_publishers_info_by_topic(&node_, &query_allocator_, nullptr, false, &info));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_get_subscriptions_info_by_topic(&node_, &query_allocator_, "/chatter", false, nullptr));

  ASSERT_EQ(NEX_RET_OK,
    nex_get_subscriptions_info_by_topic(&node_, &query_allocator_, "/chatter", true, &info));
  EXPECT_EQ("/chatter", fake_tela::observed().graph_topic_name);
  // Here the caller's own allocator pointer is handed on, unlike the names-and-types queries,
  // which pass a copy.
  EXPECT_EQ(&query_allocator_, fake_tela::observed().graph_allocator);
  // A filled array gives the general error here, where the names-and-types queries report an
  // invalid argument for a filled output. Callers that tell the two codes apart depend on this.
  EXPECT_EQ(NEX_RET_ERROR,
    nex_get_publishers_info_by_topic(&node_, &query_allocator_, "/chatter", false, &info))
    << "an array that holds anything";
  // The array is released with the allocator that filled it, and is then empty for the failing
  // query below.
  EXPECT_EQ(TELA_RET_OK, tela_topic_endpoint_info_array_fini(&info, &query_allocator_));

  fake_tela::control().graph_ret = TELA_RET_BAD_ALLOC;
  fake_tela::control().set_error_on_failure = true;
  EXPECT_EQ(NEX_RET_BAD_ALLOC,
    nex_get_publishers_info_by_topic(&node_, &query_allocator_, "/chatter", false, &info));
  EXPECT_FALSE(corva_error_is_set());
}

TEST_F(GraphTest, WaitForPublishersSucceedsAtOnceWhenTheCountIsThere)
{
  bool success = false;
  // No publisher is listed, so the count is 0, and 0 publishers are asked for: that is enough,
  // even with a time-out of 0.
  EXPECT_EQ(NEX_RET_OK, nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 0u, 0, &success));
  EXPECT_TRUE(success);
  fake_tela::control().subscriber_counts["/chatter"] = 3u;
  // With 3 subscribers present and 3 asked for, an equal count suffices. The unlimited time-out
  // would hang the test if the library waited for more.
  EXPECT_EQ(NEX_RET_OK,
    nex_wait_for_subscribers(&node_, &query_allocator_, "/chatter", 3u, -1, &success));
  EXPECT_TRUE(success);
  // The count is taken before a wait set is made, so a condition that already holds costs no wait
  // set.
  EXPECT_EQ(0, fake_tela::observed().created_wait_sets) << "no wait was needed";
}

TEST_F(GraphTest, WaitForPublishersWaitsUntilTheCountIsReached)
{
  // The third publisher appears during the third wait.
  fake_tela::control().publisher_counts["/chatter"] = 1u;
  int waits = 0;
  // The count is 1 at first and stays 1 after waits one and two. Wait three raises it to 3, the
  // next count meets the request, and the loop ends after exactly 3 waits.
  fake_tela::control().on_wait = [&waits]() {
    if (++waits == 3) {
      fake_tela::control().publisher_counts["/chatter"] = 3u;
    }
  };
  bool success = false;
  // Taken just before the call, so that an equal number afterwards shows that everything allocated
  // for waiting was given back.
  const long live = counting_.live;
  EXPECT_EQ(NEX_RET_OK,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 3u, -1, &success));
  EXPECT_TRUE(success);
  ASSERT_EQ(3u, fake_tela::observed().waits.size());
  for (const fake_tela::WaitCall & call : fake_tela::observed().waits) {
    EXPECT_FALSE(call.has_timeout) << "a negative time-out waits without limit";
    // The graph guard condition is watched on every pass.
    EXPECT_EQ(1u, call.guard_conditions.size());
  }
  // One wait set serves all three waits; it is not created again for each pass.
  EXPECT_EQ(1, fake_tela::observed().created_wait_sets);
  EXPECT_EQ(live, counting_.live) << "the wait set was finalised";
}

TEST_F(GraphTest, WaitForPublishersTimesOutFromItsStart)
{
  // Starts as true, so the false checked below must have been written by the library.
  bool success = true;
  EXPECT_EQ(NEX_RET_TIMEOUT,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, 5 * kMillisecond, &success));
  EXPECT_FALSE(success);
  // The stand-in's wait returns at once: the loop waited many times, each
  // time for no more than what was left.
  ASSERT_LE(2u, fake_tela::observed().waits.size());
  // The largest value lets the first wait pass the comparison. From then on each time-out may not
  // exceed the one before it.
  uint64_t previous = UINT64_MAX;
  for (const fake_tela::WaitCall & call : fake_tela::observed().waits) {
    ASSERT_TRUE(call.has_timeout);
    // Puts the two parts together in nanoseconds: 0 s and 5000000 ns give 5000000, the most the
    // first wait may ask for.
    const uint64_t nanoseconds = call.timeout.sec * 1000000000u + call.timeout.nsec;
    EXPECT_LE(nanoseconds, static_cast<uint64_t>(5 * kMillisecond));
    // The remaining time must shrink or stay equal. A loop that started its time-out afresh on
    // each pass could run without end while unrelated graph changes keep waking it.
    EXPECT_LE(nanoseconds, previous);
    previous = nanoseconds;
  }
  // A time-out of 0 is a limit and not a request to wait forever; only negative values mean that.
  EXPECT_EQ(NEX_RET_TIMEOUT,
    nex_wait_for_subscribers(&node_, &query_allocator_, "/chatter", 1u, 0, &success))
    << "a time-out of 0 polls once";
}

TEST_F(GraphTest, WaitForPublishersReportsWhatStoppedIt)
{
  bool success = true;
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  nex_node_t zero_node = nex_get_zero_initialized_node();
  // The arguments are checked before any waiting. With the unlimited time-out used here, a missed
  // check would block the test instead of failing it.
  EXPECT_EQ(NEX_RET_NODE_INVALID,
    nex_wait_for_publishers(&zero_node, &query_allocator_, "/chatter", 1u, -1, &success));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_wait_for_publishers(&node_, &invalid, "/chatter", 1u, -1, &success));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_wait_for_publishers(&node_, &query_allocator_, nullptr, 1u, -1, &success));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, -1, nullptr));

  fake_tela::control().fail_create_wait_set = true;
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, -1, &success));
  // The flag was true before, so it is cleared even when waiting never begins.
  EXPECT_FALSE(success);
  fake_tela::control().fail_create_wait_set = false;

  // The count fails on the second pass; a failing wait stops it too.
  int waits = 0;
  // The count is 0, wait one changes nothing, and the count is 0 again. Wait two then makes the
  // graph fail, so the next count returns the error and no third wait takes place.
  fake_tela::control().on_wait = [&waits]() {
    if (++waits == 2) {
      fake_tela::control().graph_ret = TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
    }
  };
  EXPECT_EQ(NEX_RET_ERROR,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, -1, &success));
  EXPECT_EQ(2, waits);
  // The hook refers to a local variable and has done its work. With it removed and the graph
  // answering again, the next error can come only from the forced wait result.
  fake_tela::control().on_wait = nullptr;
  fake_tela::control().graph_ret = TELA_RET_OK;
  fake_tela::control().wait_ret = TELA_RET_INVALID_ARGUMENT;
  EXPECT_EQ(NEX_RET_ERROR,
    nex_wait_for_subscribers(&node_, &query_allocator_, "/chatter", 1u, -1, &success));
  fake_tela::control().wait_ret = TELA_RET_OK;

  // A middleware that offers no graph cannot count.
  fake_tela::control().graph = false;
  EXPECT_EQ(NEX_RET_UNSUPPORTED,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, -1, &success));
}

TEST_F(GraphTest, WaitForPublishersKeepsTheFirstFailureOverTheWaitSetFini)
{
  fake_tela::control().destroy_wait_set_ret = TELA_RET_ERROR;
  bool success = true;
  // The count fails after the first wait: that failure, not the fini's.
  fake_tela::control().on_wait = []() {
      fake_tela::control().graph_ret = TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
    };
  // The count's failure arrives as the general error, while a failing finalisation would show as
  // an invalid wait set. The two codes tell which one was kept.
  EXPECT_EQ(NEX_RET_ERROR,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, -1, &success));
  EXPECT_FALSE(success);
  fake_tela::control().on_wait = nullptr;
  fake_tela::control().graph_ret = TELA_RET_OK;

  // Running out of time also takes precedence over the failing finalisation.
  EXPECT_EQ(NEX_RET_TIMEOUT,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, 0, &success));
  EXPECT_FALSE(success);

  // The publisher appears during the wait: the fini's failure is the first.
  fake_tela::control().on_wait = []() { fake_tela::control().publisher_counts["/chatter"] = 1u; };
  // Nothing failed before the finalisation, so its error is returned. The success flag is true all
  // the same, because the count was reached: a caller has to look at both.
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID,
    nex_wait_for_publishers(&node_, &query_allocator_, "/chatter", 1u, -1, &success));
  EXPECT_TRUE(success);
  fake_tela::control().on_wait = nullptr;
  // Restored so that wait sets destroyed later are not reported as failures.
  fake_tela::control().destroy_wait_set_ret = TELA_RET_OK;
}

// Adds a publisher and a subscription on the same topic to the scripted node, for the flow queries
// that start from an entity.
class FlowEndpointsTest : public GraphTest
{
protected:
  // The node must exist before the entities, so the base set-up runs first.
  void SetUp() override
  {
    GraphTest::SetUp();
    fake_tela::control().flow = true;
    nex_publisher_options_t p = nex_publisher_get_default_options();
    p.allocator = allocator();
    ASSERT_EQ(NEX_RET_OK, nex_publisher_init(&publisher_, &node_, kMessageType, "chatter", &p));
    nex_subscription_options_t s = nex_subscription_get_default_options();
    s.allocator = allocator();
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(&subscription_, &node_, kMessageType, "chatter", &s));
  }

  // The order is the reverse of the set-up: both entities are finalised with the node, so the node
  // may go only after them.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
    GraphTest::TearDown();
  }

  // The init functions expect zero-initialised entities, hence these starting values.
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
};

TEST_F(FlowEndpointsTest, FillsAZeroArrayWithTheGivenAllocator)
{
  tela_network_flow_endpoint_array_t array = tela_get_zero_initialized_network_flow_endpoint_array();
  ASSERT_EQ(NEX_RET_OK,
    nex_publisher_get_network_flow_endpoints(&publisher_, &query_allocator_, &array));
  EXPECT_EQ(2u, array.size);
  // The array keeps the caller's pointer and its finaliser takes no allocator, so the allocator
  // must outlive the array.
  EXPECT_EQ(&query_allocator_, array.allocator);
  EXPECT_EQ(NEX_RET_ERROR,
    nex_subscription_get_network_flow_endpoints(&subscription_, &query_allocator_, &array))
    << "an array that holds anything";
  // Finalising empties the array, and only then does the subscription's query accept it.
  EXPECT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_fini(&array));
  ASSERT_EQ(NEX_RET_OK,
    nex_subscription_get_network_flow_endpoints(&subscription_, &query_allocator_, &array));
  EXPECT_EQ(TELA_RET_OK, tela_network_flow_endpoint_array_fini(&array));

  // The array is empty here, so the error must come from the middleware and not from the check of
  // the output.
  fake_tela::control().flow_ret = TELA_RET_BAD_ALLOC;
  fake_tela::control().set_error_on_failure = true;
  EXPECT_EQ(NEX_RET_BAD_ALLOC,
    nex_subscription_get_network_flow_endpoints(&subscription_, &query_allocator_, &array));
  EXPECT_FALSE(corva_error_is_set());
  // The forced allocation failure is still set, so "unsupported" can come only from the query no
  // longer being offered.
  fake_tela::control().flow = false;
  EXPECT_EQ(NEX_RET_UNSUPPORTED,
    nex_publisher_get_network_flow_endpoints(&publisher_, &query_allocator_, &array));
}

TEST_F(FlowEndpointsTest, Refusals)
{
  tela_network_flow_endpoint_array_t array = tela_get_zero_initialized_network_flow_endpoint_array();
  nex_publisher_t zero_publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t zero_subscription = nex_get_zero_initialized_subscription();
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  // A zero-initialised publisher or subscription is reported as an invalid argument here, unlike
  // the zero client in the availability query, which has a code of its own.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_publisher_get_network_flow_endpoints(&zero_publisher, &query_allocator_, &array));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_subscription_get_network_flow_endpoints(&zero_subscription, &query_allocator_, &array));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_publisher_get_network_flow_endpoints(&publisher_, &invalid, &array));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_publisher_get_network_flow_endpoints(&publisher_, nullptr, &array));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_subscription_get_network_flow_endpoints(&subscription_, &query_allocator_, nullptr));
  // Each refusal must come from the library's own checks, before the middleware is asked.
  EXPECT_EQ(0, fake_tela::observed().flow_queries);
}

}  // namespace
