// Behaviour that needs more than one entity of a kind, an agent that stops
// answering, or a sample larger than the sample buffers that still arrives
// whole: built against the library variant with larger pools, shorter entity
// time-outs, two session attempts and reliable streams of 16 slots.

#include <gtest/gtest.h>

#include <string>

#include "agent_context.hpp"
#include "entities.hpp"
#include "test_types.hpp"
#include "std_msgs/msg/header__type_support_daxwire.h"

using tela_daxwire_detail::topic_count;

namespace
{

using daxwire_agent_testing::ScopedAgent;

// The helpers below create all publishers and subscriptions with this one type, so any of them can
// be paired through a topic name alone.
const zalidl_message_type_support_t * header_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header();
}

// Fixture for the tests of this build. Its creation helpers hand back whatever the middleware
// returned, null included, so each test decides whether a null is a failure or the expected
// result.
class LargePoolsTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  // Keep last 1 of the given reliability.
  static tela_qos_profile_t last_one(int32_t reliability)
  {
    // Zero-initialised first, so the policies that are not set below have a defined value.
    tela_qos_profile_t qos{};
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 1u;
    qos.reliability = reliability;
    return qos;
  }
  tela_publisher_t * publisher_on(
    tela_node_t * node, const char * topic,
    int32_t reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE)
  {
    const tela_qos_profile_t qos = last_one(reliability);
    const tela_publisher_options_t options = tela_get_default_publisher_options();
    return tela_create_publisher(node, header_type(), topic, &qos, &options);
  }
  tela_subscription_t * subscription_on(
    tela_node_t * node, const char * topic,
    int32_t reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE)
  {
    const tela_qos_profile_t qos = last_one(reliability);
    const tela_subscription_options_t options = tela_get_default_subscription_options();
    return tela_create_subscription(node, header_type(), topic, &qos, &options);
  }

  // The agent stays silent until clear_faults is called. A test that needs it again, or that is
  // about to end, has to lift the fault itself.
  void silence_agent()
  {
    daxwire_agent_faults_t faults;
    daxwire_agent_faults_init(&faults);
    faults.silent = true;
    agent().set_faults(faults);
  }
};

TEST_F(LargePoolsTest, DestroyingANodeLeavesTheEntitiesOfAnotherNodeAlone)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * first = tela_create_node(&context, "first", "/");
  tela_node_t * second = tela_create_node(&context, "second", "/robot");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_STREQ("/robot", second->namespace_);
  ASSERT_NE(nullptr, publisher_on(first, "/a"));
  ASSERT_NE(nullptr, publisher_on(first, "/b"));
  tela_publisher_t * kept = publisher_on(second, "/c");
  ASSERT_NE(nullptr, kept);
  // Each node has one participant and each publisher brings a topic, a publisher and a data
  // writer: 2 + 3 * 3 = 11. The agent's count is polled since it may lag behind the client's
  // calls.
  EXPECT_TRUE(ScopedAgent::eventually([this] {return agent().objects() == 11u;}));
  EXPECT_EQ(2u, topic_count(static_cast<tela_daxce_node_t *>(first->data)));
  EXPECT_EQ(1u, topic_count(static_cast<tela_daxce_node_t *>(second->data)));

  // The publishers on /a and /b are not destroyed one by one; they go with their node.
  EXPECT_EQ(TELA_RET_OK, tela_destroy_node(first));
  EXPECT_TRUE(tela_daxce_is_in_use(&publisher_memory, kept->data));
  EXPECT_EQ(1u, in_use(publisher_memory));
  EXPECT_EQ(1u, in_use(topics_memory));
  // Seven objects go with the first node, its participant and two groups of three. The participant
  // of the second node and the three objects of /c remain.
  EXPECT_TRUE(ScopedAgent::eventually([this] {return agent().objects() == 4u;}));
  // The publisher that was kept must still be whole enough to be destroyed in the normal way,
  // through the node it belongs to.
  EXPECT_EQ(TELA_RET_OK, tela_destroy_publisher(second, kept));
}

TEST_F(LargePoolsTest, ObjectIdsCountUpPerKindAndAreNotRolledBack)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * node = tela_create_node(&context, "ids", "/");
  ASSERT_NE(nullptr, node);
  // Refusing the data writer makes the creation fail late, when the topic and the publisher have
  // already been given their ids.
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0x81u);
  // This attempt uses up id 0 of the topic, the publisher and the data writer, which is why the
  // accepted one below has id 1 for all three.
  EXPECT_EQ(nullptr, publisher_on(node, "/refused"));
  agent().set_creation_status(DAX_KIND_DATAWRITER, 0u);
  tela_publisher_t * publisher = publisher_on(node, "/accepted");
  ASSERT_NE(nullptr, publisher);
  auto * record = static_cast<tela_daxce_publisher_t *>(publisher->data);
  EXPECT_EQ(1u, record->publisher_id.id);
  EXPECT_EQ(1u, record->datawriter_id.id);
  EXPECT_EQ(1u, record->topic->topic_id.id);
  EXPECT_EQ(DAX_KIND_TOPIC, record->topic->topic_id.type);
  // The context holds the next id to give: topics 0 and 1 are spent, and the single node took
  // participant 0. Each kind counts separately.
  EXPECT_EQ(2u, context.impl->id_topic);
  EXPECT_EQ(1u, context.impl->id_participant);
}

TEST_F(LargePoolsTest, SilentAgentFailsInitAndFreesTheSessionRecord)
{
  silence_agent();
  EXPECT_EQ(TELA_RET_ERROR, init());
  EXPECT_EQ(nullptr, context.impl);
  // A failed init must give its session record back, or the pool would shrink with every attempt.
  EXPECT_EQ(0u, in_use(session_memory));
  // The application can tell what happened, and where.
  EXPECT_EQ("no agent answered at 127.0.0.1 port " + agent().port_text() +
    ": the session was asked for 2 times, 1000 ms each (TELA_DAXCE_SESSION_CREATION_ATTEMPTS)",
    failure_report());
  agent().clear_faults();
  // The same context can be initialised once the agent answers, so the failure left nothing behind
  // that blocks a retry.
  EXPECT_EQ(TELA_RET_OK, init());
}

TEST_F(LargePoolsTest, ShutdownReportsAnUnconfirmedNodeDeletionButStillEndsTheSession)
{
  // A value other than zero, so that the check after the shutdown can tell a preserved id from a
  // cleared one.
  init_options.instance_id = 4u;
  ASSERT_EQ(TELA_RET_OK, init());
  ASSERT_NE(nullptr, tela_create_node(&context, "orphaned", "/"));
  // Silenced after the node exists, so that its deletion is what goes unconfirmed.
  silence_agent();
  // The time-out is a report, not a reason to stop: the context and its records are released all
  // the same, as the pool counts below show.
  EXPECT_EQ(TELA_RET_TIMEOUT, tela_shutdown(&context));
  EXPECT_EQ(nullptr, context.impl);
  EXPECT_EQ(4u, context.instance_id);
  EXPECT_EQ(0u, in_use(node_memory));
  EXPECT_EQ(0u, in_use(session_memory));
  EXPECT_EQ(0u, in_use(static_buffer_memory));
  // The agent answers again before the fixture is taken down.
  agent().clear_faults();
}

TEST_F(LargePoolsTest, EachSubscriptionOfATopicGetsItsOwnCopyAndOthersNone)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * node = tela_create_node(&context, "readers", "/");
  ASSERT_NE(nullptr, node);
  tela_subscription_t * first = subscription_on(node, "/shared");
  tela_subscription_t * second = subscription_on(node, "/shared");
  tela_subscription_t * other = subscription_on(node, "/other");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  ASSERT_NE(nullptr, other);
  tela_publisher_t * publisher = publisher_on(node, "/shared");
  ASSERT_NE(nullptr, publisher);

  const tela_daxwire_testing::HeaderMessage sent("copy", 5);
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  // Declared outside the lambda so that the result of the last wait can be examined after the
  // polling.
  void * entries[3] = {first->data, second->data, other->data};
  ASSERT_TRUE(ScopedAgent::eventually([&] {
    // Filled anew for each attempt because tela_wait overwrites the entries, setting those without
    // data to null.
    void * polled[3] = {first->data, second->data, other->data};
    tela_subscriptions_t subscriptions{3u, polled};
    // Ten milliseconds per attempt; the repetition comes from eventually.
    const tela_time_t timeout{0u, 10000000u};
    (void)tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout);
    entries[0] = polled[0];
    entries[1] = polled[1];
    entries[2] = polled[2];
    // One message has to make both subscriptions ready. The first to get its copy keeps it until
    // it is taken, so it is still reported when the second one has its own.
    return polled[0] != nullptr && polled[1] != nullptr;
  }));
  EXPECT_EQ(nullptr, entries[2]);
  for (tela_subscription_t * subscription : {first, second}) {
    tela_daxwire_testing::HeaderMessage received = tela_daxwire_testing::HeaderMessage::receiver();
    bool taken = false;
    EXPECT_EQ(TELA_RET_OK, tela_take(subscription, &received.message, &taken, nullptr));
    EXPECT_TRUE(taken);
    EXPECT_EQ("copy", received.frame_id());
  }
  // Each take gave back the buffer of its sample, and nothing was buffered for the topic without a
  // publisher.
  EXPECT_EQ(0u, in_use(static_buffer_memory));
}

// An agent told that its clients keep 16 slots of history per stream, as
// this build's do.
class LargeSampleTest : public LargePoolsTest
{
protected:
  daxwire_agent_options_t options() const override
  {
    // Starts from the options of the base fixture, so that the two histories are all that differs
    // from the other tests.
    daxwire_agent_options_t o = LargePoolsTest::options();
    o.client_input_history = TELA_DAXCE_INPUT_HISTORY;
    o.client_output_history = TELA_DAXCE_MAX_HISTORY;
    return o;
  }
};

TEST_F(LargeSampleTest, SampleLargerThanTheBuffersMakesItsSubscriptionReadyAndItsTakeReportsIt)
{
  // The sizes used below depend on these two values: the nine fragments must fit in the stream's
  // 16 slots and the 4096 bytes must not fit in a buffer. Another configuration fails to compile
  // instead of testing something else.
  static_assert(TELA_DAXCE_MAX_HISTORY == 16 && TELA_DAXCE_SAMPLE_BUFFER_SIZE == 2048,
    "this build's streams and sample buffers");
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * node = tela_create_node(&context, "large", "/");
  ASSERT_NE(nullptr, node);
  tela_subscription_t * subscription = subscription_on(node, "/large");
  tela_publisher_t * publisher = publisher_on(node, "/large");
  ASSERT_NE(nullptr, subscription);
  ASSERT_NE(nullptr, publisher);
  // Reading the take report clears it, so the call below removes any earlier one that could be
  // mistaken for this test's.
  char text[256];
  (void)tela_daxce_get_take_report(text, sizeof text);

  // 4 KB come whole through the streams, in nine fragments, but do not fit a
  // 2 KB buffer: the subscription is woken as if a sample had come.
  const tela_daxwire_testing::HeaderMessage sent(std::string(4096u - 13u, 'x'), 5);
  // The serialised message is 4096 bytes: 8 for the time stamp, 4 for the string length, 4083
  // characters and the terminator.
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &sent.message, nullptr));
  ASSERT_TRUE(ScopedAgent::eventually([&] {
    void * polled[1] = {subscription->data};
    tela_subscriptions_t subscriptions{1u, polled};
    const tela_time_t timeout{0u, 10000000u};
    return tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout) ==
           TELA_RET_OK && polled[0] != nullptr;
  }));
  tela_daxwire_testing::HeaderMessage received = tela_daxwire_testing::HeaderMessage::receiver();
  // Starts as true so that the false expected below must have been written by the take.
  bool taken = true;
  // The error takes the place of the dropped sample. Without it the subscription would have been
  // woken for nothing and the loss would go unnoticed.
  EXPECT_EQ(TELA_RET_ERROR, tela_take(subscription, &received.message, &taken, nullptr));
  EXPECT_FALSE(taken);
  ASSERT_TRUE(tela_daxce_get_take_report(text, sizeof text));
  EXPECT_NE(std::string::npos, std::string(text).find("a sample of 4096 bytes was dropped")) << text;
  EXPECT_NE(std::string::npos, std::string(text).find("TELA_DAXCE_SAMPLE_BUFFER_SIZE")) << text;

  // A sample that fits is taken as ever, and nothing else is pending.
  const tela_daxwire_testing::HeaderMessage small("fits", 6);
  ASSERT_EQ(TELA_RET_OK, tela_publish(publisher, &small.message, nullptr));
  ASSERT_TRUE(ScopedAgent::eventually([&] {
    void * polled[1] = {subscription->data};
    tela_subscriptions_t subscriptions{1u, polled};
    const tela_time_t timeout{0u, 10000000u};
    (void)tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout);
    // Reset before each attempt. The result of the wait is ignored, so the take also runs when
    // nothing has arrived yet, and the attempt then has to count as unsuccessful.
    taken = false;
    return tela_take(subscription, &received.message, &taken, nullptr) == TELA_RET_OK && taken;
  }));
  EXPECT_EQ("fits", received.frame_id());
  // The earlier report was used up when it was read, and the small sample gave no cause for a new
  // one.
  EXPECT_FALSE(tela_daxce_get_take_report(text, sizeof text));
}

struct OtherDataCase
{
  const char * what;
  tela_time_t timeout;
};

TEST_F(LargePoolsTest, DataForAnEntityNotWaitedOnDoesNotEndTheWait)
{
  ASSERT_EQ(TELA_RET_OK, init());
  tela_node_t * node = tela_create_node(&context, "waiter", "/");
  ASSERT_NE(nullptr, node);
  // Best effort: nothing is received while publishing, so both samples
  // arrive during the wait, the other topic's first.
  const int32_t best_effort = TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT;
  tela_subscription_t * waited = subscription_on(node, "/waited", best_effort);
  tela_subscription_t * other = subscription_on(node, "/other", best_effort);
  tela_publisher_t * to_waited = publisher_on(node, "/waited", best_effort);
  tela_publisher_t * to_other = publisher_on(node, "/other", best_effort);
  ASSERT_NE(nullptr, waited);
  ASSERT_NE(nullptr, other);
  ASSERT_NE(nullptr, to_waited);
  ASSERT_NE(nullptr, to_other);

  const OtherDataCase cases[] = {
    {"without a limit", TELA_DURATION_INFINITE},
    {"with a time-out", {3u, 0u}},
  };
  for (const OtherDataCase & c : cases) {
    const tela_daxwire_testing::HeaderMessage sent("wanted", 1);
    // Sent first, so that the wait meets data for a subscription it was not asked about before the
    // data it wants.
    ASSERT_EQ(TELA_RET_OK, tela_publish(to_other, &sent.message, nullptr)) << c.what;
    ASSERT_EQ(TELA_RET_OK, tela_publish(to_waited, &sent.message, nullptr)) << c.what;
    // Set again in each case because tela_wait writes its result into this variable.
    void * entry = waited->data;
    tela_subscriptions_t subscriptions{1u, &entry};
    EXPECT_EQ(TELA_RET_OK,
      tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &c.timeout)) << c.what;
    // Had the other topic's sample ended the wait, this entry would be null.
    EXPECT_EQ(waited->data, entry) << c.what;
    // Both samples are in before the next case.
    ASSERT_TRUE(ScopedAgent::eventually([&] {
      void * both[2] = {waited->data, other->data};
      tela_subscriptions_t all{2u, both};
      const tela_time_t short_wait{0u, 10000000u};
      (void)tela_wait(&all, nullptr, nullptr, nullptr, nullptr, nullptr, &short_wait);
      // Counts the buffered samples without taking them. The wait before it covers both
      // subscriptions and serves to bring in whatever is still on its way.
      return tela_daxce_count_static_input_buffer_for_entity(waited->data) == 1u &&
             tela_daxce_count_static_input_buffer_for_entity(other->data) == 1u;
    })) << c.what;
    // No one takes these samples, so their buffers are released by hand. Left in place, they would
    // make the next case ready before anything was sent, and the counts above would reach two
    // instead of one.
    tela_daxce_release_static_input_buffers_of(waited->data);
    tela_daxce_release_static_input_buffers_of(other->data);
  }
}

}  // namespace
