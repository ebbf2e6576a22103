// Nodes, publishers, subscriptions, services and clients on the test agent,
// with the default pool sizes (one of each).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_context.hpp"
#include "daxwire_client/entities.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"

namespace
{

using daxwire_agent_testing::ScopedAgent;

// Returns the XRCE CDR handle itself, not a dispatching one, so the middleware is given directly
// the type support it needs.
const zalidl_message_type_support_t * header_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header();
}

const zalidl_service_type_support_t * query_type()
{
  return zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query();
}

// Value-initialises the profile, so policies not set here are zero. Reliability is the one policy
// that callers vary, because it decides which streams an entity gets.
tela_qos_profile_t profile(int32_t reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE)
{
  tela_qos_profile_t qos{};
  qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  qos.depth = 10u;
  qos.reliability = reliability;
  qos.durability = TELA_QOS_POLICY_DURABILITY_VOLATILE;
  return qos;
}

// Gives the tests an initialised context and one node, which already takes one node record and one
// object on the agent. Pool loops and object counts below have to include it.
class EntitiesTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  void SetUp() override
  {
    AgentContextTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests may use the context
    // and node without checking them again.
    ASSERT_EQ(TELA_RET_OK, init());
    node = tela_create_node(&context, "talker", "/");
    ASSERT_NE(nullptr, node);
  }

  // Returns whatever the middleware answers, null included, without asserting, because several
  // tests call this helper expecting a refusal.
  tela_publisher_t * create_publisher(const char * topic = "/chatter")
  {
    const tela_qos_profile_t qos = profile();
    const tela_publisher_options_t options = tela_get_default_publisher_options();
    return tela_create_publisher(node, header_type(), topic, &qos, &options);
  }
  tela_subscription_t * create_subscription(const char * topic = "/chatter")
  {
    const tela_qos_profile_t qos = profile();
    const tela_subscription_options_t options = tela_get_default_subscription_options();
    return tela_create_subscription(node, header_type(), topic, &qos, &options);
  }
  tela_service_t * create_service(const char * name = "/query")
  {
    const tela_qos_profile_t qos = profile();
    return tela_create_service(node, query_type(), name, &qos);
  }
  tela_client_t * create_client(const char * name = "/query")
  {
    const tela_qos_profile_t qos = profile();
    return tela_create_client(node, query_type(), name, &qos);
  }

  // Compares the agent's total for equality, so a leftover object fails the check just as a
  // missing one does. The count goes through eventually() instead of being read once, which gives
  // the agent time to catch up.
  bool agent_holds(size_t objects)
  {
    return ScopedAgent::eventually([this, objects] {return agent().objects() == objects;});
  }


  // The report of a full pool of `many` records named `one`, sized by `setting`.
  static std::string pool_full(const char * one, const char * many, const char * setting, int count)
  {
    const std::string also = std::string(one) == "topic" ?
      " (one per publisher and one per subscription)" : "";
    // The wording depends on the pool size. For "node" and a count of 1 it reads "the middleware's
    // one node is in use"; for a count of 3 it reads "all 3 nodes of the middleware are in use".
    const std::string which = count == 1 ?
      std::string("the middleware's one ") + one + " is in use" :
      "all " + std::to_string(count) + " " + many + " of the middleware are in use";
    return std::string("no room for one more ") + one + ": " + which + also +
           "; build it with a larger " + setting + " to have more";
  }

  // The create helpers work on this node. A test that destroys it must assign a new one before
  // calling them again.
  tela_node_t * node = nullptr;
};

// Follows the agent's object count up and down: 1 for the participant, 4, 7 and 9 as entities are
// added, then 6, 3, 1 and 0 as they go. A creation or destruction that handles one object too many
// or too few shows at the next step.
TEST_F(EntitiesTest, EachEntityKindIsCreatedOnTheAgentAndDestroyed)
{
  EXPECT_TRUE(agent_holds(1u));  // the participant
  EXPECT_STREQ("talker", node->name);
  EXPECT_STREQ("/", node->namespace_);
  EXPECT_STREQ(tela_get_implementation_identifier(), node->implementation_identifier);

  tela_publisher_t * publisher = create_publisher();
  ASSERT_NE(nullptr, publisher);
  // The handle keeps the name as the caller gave it; the "zt" prefix appears only in the name sent
  // to the agent.
  EXPECT_STREQ("/chatter", publisher->topic_name);
  EXPECT_TRUE(agent_holds(4u));  // topic, publisher, data writer
  tela_subscription_t * subscription = create_subscription();
  ASSERT_NE(nullptr, subscription);
  // The subscription uses the same topic name as the publisher and still adds three objects, 4 + 3
  // = 7, so the two do not share a topic object.
  EXPECT_TRUE(agent_holds(7u));  // topic, subscriber, data reader
  tela_service_t * service = create_service();
  ASSERT_NE(nullptr, service);
  EXPECT_STREQ("/query", service->service_name);
  tela_client_t * client = create_client();
  ASSERT_NE(nullptr, client);
  // A service and a client take one object each, 7 + 1 + 1 = 9, and no topic object of their own.
  EXPECT_TRUE(agent_holds(9u));  // replier, requester

  EXPECT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  // Destroying the publisher removes its topic and data writer as well, 9 - 3 = 6.
  EXPECT_TRUE(agent_holds(6u));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_subscription(node, subscription));
  EXPECT_TRUE(agent_holds(3u));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_service(node, service));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_client(node, client));
  EXPECT_TRUE(agent_holds(1u));
  EXPECT_EQ(TELA_RET_OK, tela_destroy_node(node));
  EXPECT_TRUE(agent_holds(0u));
  // The agent's count says nothing about local memory, so the pools are checked separately for
  // records that were not given back.
  EXPECT_EQ(0u, in_use(topics_memory));
  EXPECT_EQ(0u, in_use(node_memory));
}

TEST_F(EntitiesTest, DestroyingANodeDestroysItsEntitiesFirst)
{
  // The handles are dropped on purpose: nothing but the node's destruction may clean up these four
  // entities.
  ASSERT_NE(nullptr, create_publisher());
  ASSERT_NE(nullptr, create_subscription());
  ASSERT_NE(nullptr, create_service());
  ASSERT_NE(nullptr, create_client());
  EXPECT_EQ(TELA_RET_OK, tela_destroy_node(node));
  EXPECT_TRUE(agent_holds(0u));
  // Walks the pools by pointer so that the middleware's own pools are inspected and not copies. A
  // record left in one of them would reduce what later creations can use.
  for (const tela_daxce_mempool_t * pool :
    {&node_memory, &publisher_memory, &subscription_memory, &service_memory, &client_memory,
      &topics_memory})
  {
    EXPECT_EQ(0u, in_use(*pool));
  }
}

// Fills one pool after another and checks that each refusal is reported for the right pool. Then
// it frees one record per entity pool and checks that exactly this makes the next creation
// possible.
TEST_F(EntitiesTest, ExhaustedPoolsRefuseTheNextCreationUntilADestroy)
{
  // Fills every pool to its build-time size, whatever that is.
  std::vector<tela_node_t *> nodes{node};
  // Starts at 1 because the node from SetUp already holds a record. With a pool of one the body
  // does not run at all.
  for (int i = 1; i < TELA_DAXCE_MAX_NODES; ++i) {
    nodes.push_back(tela_create_node(&context, ("node" + std::to_string(i)).c_str(), "/"));
    ASSERT_NE(nullptr, nodes.back());
  }
  (void)failure_report();
  // The report was read and dropped just before, so the text compared next can come only from this
  // refusal.
  EXPECT_EQ(nullptr, tela_create_node(&context, "one_too_many", "/"));
  // The report names the pool that was full and the setting that sizes it,
  // once.
  EXPECT_EQ(pool_full("node", "nodes", "TELA_DAXCE_MAX_NODES", TELA_DAXCE_MAX_NODES),
    failure_report());
  // Reading a report also clears it. A second read giving "(none)" shows that the refusal left one
  // message and no more.
  EXPECT_EQ("(none)", failure_report());
  // Builds a distinct name for each entity, for example "/pub0" from "pub" and 0.
  const auto name = [](const char * stem, int i) {return "/" + std::string(stem) + std::to_string(i);};
  tela_publisher_t * publisher = nullptr;
  for (int i = 0; i < TELA_DAXCE_MAX_PUBLISHERS; ++i) {
    // The assignment sits inside the assertion so that the variable ends up with the last
    // publisher created, which is the one destroyed further down to free a record.
    ASSERT_NE(nullptr, (publisher = create_publisher(name("pub", i).c_str())));
  }
  EXPECT_EQ(nullptr, create_publisher("/other"));
  EXPECT_EQ(pool_full("publisher", "publishers", "TELA_DAXCE_MAX_PUBLISHERS", TELA_DAXCE_MAX_PUBLISHERS),
    failure_report());
  tela_subscription_t * subscription = nullptr;
  // Subscriptions need topic records as publishers do, so this loop also checks that a full
  // publisher pool leaves enough topic records for them.
  for (int i = 0; i < TELA_DAXCE_MAX_SUBSCRIPTIONS; ++i) {
    ASSERT_NE(nullptr, (subscription = create_subscription(name("sub", i).c_str())));
  }
  EXPECT_EQ(nullptr, create_subscription("/other"));
  // The expected report names the subscription pool and not the topic pool, although a
  // subscription takes a record from both.
  EXPECT_EQ(pool_full("subscription", "subscriptions", "TELA_DAXCE_MAX_SUBSCRIPTIONS", TELA_DAXCE_MAX_SUBSCRIPTIONS),
    failure_report());
  tela_service_t * service = nullptr;
  for (int i = 0; i < TELA_DAXCE_MAX_SERVICES; ++i) {
    ASSERT_NE(nullptr, (service = create_service(name("srv", i).c_str())));
  }
  EXPECT_EQ(nullptr, create_service("/other"));
  EXPECT_EQ(pool_full("service", "services", "TELA_DAXCE_MAX_SERVICES", TELA_DAXCE_MAX_SERVICES),
    failure_report());
  tela_client_t * client = nullptr;
  for (int i = 0; i < TELA_DAXCE_MAX_CLIENTS; ++i) {
    ASSERT_NE(nullptr, (client = create_client(name("cli", i).c_str())));
  }
  EXPECT_EQ(nullptr, create_client("/other"));
  EXPECT_EQ(pool_full("client", "clients", "TELA_DAXCE_MAX_CLIENTS", TELA_DAXCE_MAX_CLIENTS),
    failure_report());

  // One destroy gives back one record, enough for "/other", the name refused while the pool was
  // full. The same pair of steps follows for the other three kinds.
  ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  EXPECT_NE(nullptr, (publisher = create_publisher("/other")));
  ASSERT_EQ(TELA_RET_OK, tela_destroy_subscription(node, subscription));
  EXPECT_NE(nullptr, create_subscription("/other"));
  ASSERT_EQ(TELA_RET_OK, tela_destroy_service(node, service));
  EXPECT_NE(nullptr, create_service("/other"));
  ASSERT_EQ(TELA_RET_OK, tela_destroy_client(node, client));
  EXPECT_NE(nullptr, create_client("/other"));

  // The entities still alive belong to the first node and go with it, so they need no destroy
  // calls of their own.
  for (tela_node_t * each : nodes) {
    ASSERT_EQ(TELA_RET_OK, tela_destroy_node(each));
  }
  // The old pointer is among the nodes just destroyed and must be replaced. Success here also
  // shows that a node record came back to the full pool.
  node = tela_create_node(&context, "second", "/");
  EXPECT_NE(nullptr, node);
}

TEST_F(EntitiesTest, TopicNameThatDoesNotFitWithItsPrefixFailsAndFreesTheRecords)
{
  // 58 characters fit the record (59 at most) but not "zt" and the name.
  const std::string name = "/" + std::string(57, 'a');
  // The name has 1 + 57 = 58 characters, and "zt" in front makes 60. The failure therefore comes
  // after the name has passed the record's own limit.
  EXPECT_EQ(nullptr, create_publisher(name.c_str()));
  EXPECT_EQ(nullptr, create_subscription(name.c_str()));
  // 1 + 59 = 60 characters, one more than the record takes, so this name fails even without the
  // prefix.
  const std::string too_long_for_the_record = "/" + std::string(59, 'a');
  EXPECT_EQ(nullptr, create_publisher(too_long_for_the_record.c_str()));
  // The pools are checked after all three failures, so a record kept by any of them would show
  // here.
  EXPECT_EQ(0u, in_use(publisher_memory));
  EXPECT_EQ(0u, in_use(subscription_memory));
  EXPECT_EQ(0u, in_use(topics_memory));
  // With a publisher pool of one, this creation would fail if a refused one had kept its record.
  EXPECT_NE(nullptr, create_publisher());
}

TEST_F(EntitiesTest, RefusedCreationReturnsNullAndItsRecords)
{
  // Refuses just the data writer, one of the three objects a publisher needs, so the creation
  // fails partway. The topic record must be given back along with the publisher record.
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0x81u);
  EXPECT_EQ(nullptr, create_publisher());
  EXPECT_EQ(0u, in_use(publisher_memory));
  EXPECT_EQ(0u, in_use(topics_memory));
  // The data writer's refusal is still in force but does not matter here, since a service is
  // created as a replier alone.
  agent().set_creation_status(DAX_KIND_REPLIER, 0x81u);
  EXPECT_EQ(nullptr, create_service());
  EXPECT_EQ(0u, in_use(service_memory));
  agent().set_creation_status(DAX_KIND_PARTICIPANT, 0x81u);
  // The node has to go first. In a pool of one it would make the next creation fail for lack of a
  // record, and the agent's refusal would not be tested.
  ASSERT_EQ(TELA_RET_OK, tela_destroy_node(node));
  node = nullptr;
  EXPECT_EQ(nullptr, tela_create_node(&context, "refused", "/"));
  EXPECT_EQ(0u, in_use(node_memory));

  // A status stays set on the agent until it is replaced, so each refused kind is set back to 0
  // before creations can succeed again.
  for (uint8_t kind : {DAX_KIND_PARTICIPANT, DAX_KIND_DATAWRITER, DAX_KIND_REPLIER}) {
    agent().set_creation_status(kind, 0u);
  }
  node = tela_create_node(&context, "accepted", "/");
  ASSERT_NE(nullptr, node);
  EXPECT_NE(nullptr, create_publisher());
}

TEST_F(EntitiesTest, SilentAgentFailsAReliableCreation)
{
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  // Silence starts after SetUp, so the node was created normally and the publisher is the first
  // creation to go unanswered.
  faults.silent = true;
  agent().set_faults(faults);
  // Shortens the wait for the agent's answer, which this test is bound to use up in full.
  context.impl->creation_timeout = 100;
  EXPECT_EQ(nullptr, create_publisher());
  EXPECT_EQ(0u, in_use(publisher_memory));
  EXPECT_EQ(0u, in_use(topics_memory));
  // Ends the fault before the test returns, so that the fixture's teardown meets an agent that
  // answers.
  agent().clear_faults();
}

// The agent's statuses arrive but its prompt acknowledgements do not, as on
// a lossy link: every message keeps its slot of the reliable window until a
// heartbeat gets it confirmed. Creations and deletions must not fill the
// window and make the next one fail at once.
TEST_F(EntitiesTest, StatusesWithoutPromptAcknowledgementsDoNotFillTheReliableWindow)
{
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.acknack_only_on_heartbeat = true;
  agent().set_faults(faults);
  // Each round creates three objects and deletes them again, which makes 24 creations and
  // deletions in four rounds. Window slots that were not given back would add up from round to
  // round until a creation failed.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    tela_publisher_t * publisher = create_publisher();
    ASSERT_NE(nullptr, publisher);
    // Must succeed for the next round to start, because a pool of one has no second publisher
    // record.
    ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
    EXPECT_TRUE(agent_holds(1u)) << "the topic is gone from the agent too";
  }
  // The node's deletion runs under the same fault, so it too has to get through without prompt
  // acknowledgements.
  EXPECT_EQ(TELA_RET_OK, tela_destroy_node(node));
  node = nullptr;
  EXPECT_TRUE(agent_holds(0u));
  agent().clear_faults();
}

TEST_F(EntitiesTest, BestEffortCreationSucceedsWithoutTheAgentsAnswer)
{
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.silent = true;
  agent().set_faults(faults);
  // Called after SetUp, so the node was still created with waiting; the entities below are not.
  create_without_waiting();
  EXPECT_NE(nullptr, create_publisher());
  // The requester brings the agent to 1 + 3 + 1 = 5 objects: participant, the publisher's three,
  // and this one.
  EXPECT_NE(nullptr, create_client());
  // The agent created what it was sent, though it answered nothing.
  EXPECT_TRUE(agent_holds(5u));
  agent().clear_faults();
}

TEST_F(EntitiesTest, BestEffortCreationThatDoesNotFitItsStreamFails)
{
  // Without waiting, no status from the agent can make the creation fail, so the failure expected
  // below has to come from the full stream.
  create_without_waiting();
  tela_context_impl_t * impl = context.impl;
  // Fill the best-effort output stream with requests that are never sent.
  uint16_t filler = 1u;
  // A request that no longer fits returns 0, which ends the loop. The start value of 1 only lets
  // the loop begin.
  while (filler != 0u) {
    filler = dax_buffer_create_participant_bin(
      &impl->session, impl->best_effort_output, dax_object_id(0x0FFFu, DAX_KIND_PARTICIPANT), 0,
      "filler", DAX_CREATE_REPLACE);
  }
  // The room left is smaller than one filler request, while a publisher needs a topic, a publisher
  // and a data writer. The records taken before the stream refused must go back to their pools.
  EXPECT_EQ(nullptr, create_publisher());
  EXPECT_EQ(0u, in_use(publisher_memory));
  EXPECT_EQ(0u, in_use(topics_memory));
}

TEST_F(EntitiesTest, BestEffortProfileChoosesTheBestEffortStreams)
{
  const tela_qos_profile_t qos = profile(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT);
  const tela_publisher_options_t options = tela_get_default_publisher_options();
  tela_publisher_t * publisher = tela_create_publisher(node, header_type(), "/fast", &qos, &options);
  ASSERT_NE(nullptr, publisher);
  auto * record = static_cast<tela_daxce_publisher_t *>(publisher->data);
  // Stream ids are structs, so their raw values are compared. The profile's reliability alone must
  // have chosen this stream, since the other policies match those of the reliable tests.
  EXPECT_EQ(context.impl->best_effort_output.raw, record->stream_id.raw);
  EXPECT_EQ(TELA_DAXCE_PUBLISH_TIMEOUT, record->session_timeout);

  tela_service_t * service = tela_create_service(node, query_type(), "/fast_query", &qos);
  ASSERT_NE(nullptr, service);
  auto * service_record = static_cast<tela_daxce_service_t *>(service->data);
  EXPECT_EQ(context.impl->best_effort_output.raw, service_record->stream_id.raw);
  // Zero is what a request that did not fit returns, so a non-zero id shows that creating the
  // service also asked for request data.
  EXPECT_NE(0u, service_record->request_data_id);

  tela_qos_profile_t actual{};
  EXPECT_EQ(TELA_RET_OK, tela_publisher_get_actual_qos(publisher, &actual));
  EXPECT_EQ(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, actual.reliability);
  EXPECT_EQ(TELA_RET_OK, tela_service_request_subscription_get_actual_qos(service, &actual));
  EXPECT_EQ(TELA_RET_OK, tela_service_response_publisher_get_actual_qos(service, &actual));
  EXPECT_EQ(10u, actual.depth);
}

// The agent prints the names of what it creates only when verbose.
class VerboseAgentEntitiesTest : public EntitiesTest
{
protected:
  // Set in the constructor because gtest runs it before SetUp, so the flag is in place before any
  // set-up code reads it.
  VerboseAgentEntitiesTest() {verbose_agent = true;}
};

TEST_F(VerboseAgentEntitiesTest, TopicNamesTypeNamesAndServiceNamesOnTheAgentAreExact)
{
  // Capturing starts before the creations and ends before the first assertion. An ASSERT failing
  // in between would leave the test with stderr still redirected.
  testing::internal::CaptureStderr();
  tela_publisher_t * publisher = create_publisher("/chatter");
  tela_service_t * service = create_service("/add_two_ints");
  const std::string lines = testing::internal::GetCapturedStderr();
  ASSERT_NE(nullptr, publisher);
  ASSERT_NE(nullptr, service);
  // The exact strings matter because other participants match on them: "/chatter" becomes
  // "zt/chatter", and the type name gains "dds_::" and a trailing underscore. The service name is
  // passed on unchanged.
  EXPECT_NE(std::string::npos,
    lines.find("topic \"zt/chatter\" type \"std_msgs::msg::dds_::Header_\"")) << lines;
  EXPECT_NE(std::string::npos, lines.find("service \"/add_two_ints\"")) << lines;
}

TEST_F(EntitiesTest, NullAndForeignArgumentsAreRefusedWithoutTouchingThem)
{
  const tela_qos_profile_t qos = profile();
  const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
  const tela_subscription_options_t sub_options = tela_get_default_subscription_options();
  EXPECT_EQ(nullptr, tela_create_node(nullptr, "n", "/"));
  EXPECT_EQ(nullptr, tela_create_node(&context, nullptr, "/"));
  EXPECT_EQ(nullptr, tela_create_node(&context, "", "/"));
  EXPECT_EQ(nullptr, tela_create_node(&context, "n", ""));
  // This context never went through init(), so it has to be refused although the pointer itself is
  // valid.
  tela_context_t uninitialised = tela_get_zero_initialized_context();
  EXPECT_EQ(nullptr, tela_create_node(&uninitialised, "n", "/"));

  // In these publisher calls one argument at a time is bad and the rest are valid, so a null
  // result can be traced to that argument.
  EXPECT_EQ(nullptr, tela_create_publisher(nullptr, header_type(), "/t", &qos, &pub_options));
  EXPECT_EQ(nullptr, tela_create_publisher(node, nullptr, "/t", &qos, &pub_options));
  EXPECT_EQ(nullptr, tela_create_publisher(node, header_type(), "", &qos, &pub_options));
  EXPECT_EQ(nullptr, tela_create_publisher(node, header_type(), nullptr, &qos, &pub_options));
  EXPECT_EQ(nullptr, tela_create_publisher(node, header_type(), "/t", nullptr, &pub_options));
  EXPECT_EQ(nullptr, tela_create_subscription(nullptr, header_type(), "/t", &qos, &sub_options));
  EXPECT_EQ(nullptr, tela_create_service(nullptr, query_type(), "/s", &qos));
  EXPECT_EQ(nullptr, tela_create_client(node, nullptr, "/s", &qos));

  // A handle of another implementation, and one without its record.
  tela_node_t foreign = *node;
  // The copy shares the real node's record, so the identifier is the only thing that can cause the
  // refusal.
  foreign.implementation_identifier = "another_middleware";
  EXPECT_EQ(nullptr, tela_create_publisher(&foreign, header_type(), "/t", &qos, &pub_options));
  // A handle of another implementation answers TELA_RET_ERROR, while a missing record or a null
  // handle answers TELA_RET_INVALID_ARGUMENT. Callers can tell the two cases apart.
  EXPECT_EQ(TELA_RET_ERROR, tela_destroy_node(&foreign));
  tela_node_t no_record = *node;
  no_record.data = nullptr;
  EXPECT_EQ(nullptr, tela_create_subscription(&no_record, header_type(), "/t", &qos, &sub_options));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_node(&no_record));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_node(nullptr));
  EXPECT_EQ(nullptr, tela_node_get_graph_guard_condition(nullptr));
  // The guard condition belongs to the context, so the node hands out the address of the context's
  // own and must not be treated as its owner.
  EXPECT_EQ(&context.impl->graph_guard_condition, tela_node_get_graph_guard_condition(node));

  // A message type support without an XRCE CDR implementation.
  const zalidl_message_type_support_t other_kind{
    "zalidl_typesupport_introspection_c", nullptr, get_message_typesupport_handle_function};
  EXPECT_EQ(nullptr, tela_create_publisher(node, &other_kind, "/t", &qos, &pub_options));
  // Covers the refused publisher creations above together: none of them may have kept a record.
  EXPECT_EQ(0u, in_use(publisher_memory));

  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_publisher(node, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_subscription(nullptr, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_service(node, nullptr));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_client(nullptr, nullptr));
  tela_qos_profile_t actual{};
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_publisher_get_actual_qos(nullptr, &actual));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_subscription_get_actual_qos(nullptr, &actual));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_client_request_publisher_get_actual_qos(nullptr, &actual));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT,
    tela_client_response_subscription_get_actual_qos(nullptr, &actual));

  // A destroyed publisher's handle no longer passes.
  tela_publisher_t * publisher = create_publisher();
  ASSERT_NE(nullptr, publisher);
  ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
  // The same pointer is passed a second time and must be refused, so that one record is not
  // released twice.
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_destroy_publisher(node, publisher));
}

// Most of these calls pass null handles and still expect TELA_RET_UNSUPPORTED, not
// TELA_RET_INVALID_ARGUMENT. Adding argument checks in front of that answer would break this test.
TEST_F(EntitiesTest, OperationsThatAreNotOfferedAnswerUnsupported)
{
  size_t count = 0u;
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_node_assert_liveliness(node));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_init_publisher_allocation(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_fini_publisher_allocation(nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_publisher_count_matched_subscriptions(nullptr, &count));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_publisher_assert_liveliness(nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_borrow_loaned_message(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_return_loaned_message_from_publisher(nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_init_subscription_allocation(nullptr, nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_fini_subscription_allocation(nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_subscription_count_matched_publishers(nullptr, &count));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_subscription_set_content_filter(nullptr, nullptr));
  EXPECT_EQ(TELA_RET_UNSUPPORTED, tela_subscription_get_content_filter(nullptr, nullptr, nullptr));
}

}  // namespace
