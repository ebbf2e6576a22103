// The client library over the real middleware, through an in-process test
// agent on an ephemeral port: publish and take, request and reply, the
// take-failed codes of empty takes, and finis after a shutdown.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nex/client.h"
#include "nex/context.h"
#include "nex/guard_condition.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "std_msgs/msg/float64.h"
#include "std_msgs/msg/float64__type_support_daxwire.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zalidl_test_interfaces/srv/query.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"

namespace
{

// Long enough for a loaded machine; a wait returns as soon as data is there.
constexpr uint64_t kWaitSeconds = 3u;

// Runs against a started agent, with context_ and node_ supplied by the base fixture. Takes do not
// wait for data, so tests call wait_for between sending something and taking it.
class EndToEndTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("talker"));
  }

  void TearDown() override
  {
    stop();
  }

  // Runs the session until one of the given entities holds data.
  static bool wait_for(tela_subscription_t * subscription, tela_service_t * service,
    tela_client_t * client)
  {
    // An entity that was not given becomes a null pointer here and a count of 0 below, so the
    // middleware is not asked about it.
    void * subscriber = subscription != nullptr ? subscription->data : nullptr;
    void * server = service != nullptr ? service->data : nullptr;
    void * requester = client != nullptr ? client->data : nullptr;
    // Each list is a single local pointer used as an array of one. The middleware clears the slots
    // of entities that are not ready, and with local slots that leaves the caller's handles
    // untouched.
    tela_subscriptions_t subscriptions{subscriber != nullptr ? 1u : 0u, &subscriber};
    tela_services_t services{server != nullptr ? 1u : 0u, &server};
    tela_clients_t clients{requester != nullptr ? 1u : 0u, &requester};
    const tela_time_t timeout{kWaitSeconds, 0u};
    // A timeout and an error both come back as false. Callers pass a single entity, so true means
    // that this one has data.
    return tela_wait(&subscriptions, nullptr, &services, &clients, nullptr, nullptr, &timeout) ==
           TELA_RET_OK;
  }
};

// The publisher and the subscription of a topic are given this same handle, so both ends agree on
// the type.
const zalidl_message_type_support_t * float64_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Float64();
}

const zalidl_service_type_support_t * query_type()
{
  return zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query();
}

TEST_F(EndToEndTest, PublishedSampleIsTakenOnceThenTheTakeFails)
{
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  const nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
  const nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
  // The subscription is made before anything is published, so the sample sent below has a
  // receiver.
  ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
    &subscription, &node_, float64_type(), "chatter", &subscription_options));
  ASSERT_EQ(NEX_RET_OK,
    nex_publisher_init(&publisher, &node_, float64_type(), "chatter", &publisher_options));
  // The relative name "chatter" is expanded to a full one, and both ends must arrive at the same
  // name to be connected.
  EXPECT_STREQ("/chatter", nex_publisher_get_topic_name(&publisher));
  EXPECT_STREQ("/chatter", nex_subscription_get_topic_name(&subscription));

  std_msgs__msg__Float64 message;
  // A value that is never sent, so any write by the empty take would show.
  message.data = -1.0;
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_TAKE_FAILED, nex_take(&subscription, &message, nullptr, nullptr));
  EXPECT_EQ(-1.0, message.data) << "an empty take leaves the message alone";

  std_msgs__msg__Float64 sent;
  // 2.5 has an exact binary form, so the received value can be compared with EXPECT_EQ without a
  // tolerance.
  sent.data = 2.5;
  ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher, &sent, nullptr));
  // The take itself does not run the session; without this wait the sample might not have arrived
  // yet.
  ASSERT_TRUE(wait_for(nex_subscription_get_tela_handle(&subscription), nullptr, nullptr));
  tela_message_info_t info;
  ASSERT_EQ(NEX_RET_OK, nex_take(&subscription, &message, &info, nullptr));
  EXPECT_EQ(2.5, message.data);
  // The first take removed the only sample, so the subscription is empty again.
  EXPECT_EQ(NEX_RET_SUBSCRIPTION_TAKE_FAILED, nex_take(&subscription, &message, nullptr, nullptr));

  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription, &node_));
}

TEST_F(EndToEndTest, RequestIsAnsweredWithItsSequenceNumberThenTakesFail)
{
  nex_service_t service = nex_get_zero_initialized_service();
  nex_client_t client = nex_get_zero_initialized_client();
  const nex_service_options_t service_options = nex_service_get_default_options();
  const nex_client_options_t client_options = nex_client_get_default_options();
  ASSERT_EQ(NEX_RET_OK, nex_service_init(&service, &node_, query_type(), "query", &service_options));
  ASSERT_EQ(NEX_RET_OK, nex_client_init(&client, &node_, query_type(), "query", &client_options));
  EXPECT_STREQ("/query", nex_client_get_service_name(&client));

  zalidl_test_interfaces__srv__Query_Request request;
  // The generated types are set up before first use and finalised at the end of the test, also
  // when their contents are not looked at.
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Request__init(&request));
  zalidl_test_interfaces__srv__Query_Response response;
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&response));
  tela_request_id_t request_id{};

  // Nothing has been sent yet. Each side reports an empty take with a code of its own, which keeps
  // it apart from a real error.
  EXPECT_EQ(NEX_RET_SERVICE_TAKE_FAILED, nex_take_request(&service, &request_id, &request));
  EXPECT_EQ(NEX_RET_CLIENT_TAKE_FAILED, nex_take_response(&client, &request_id, &response));

  int64_t sequence = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client, &request, &sequence));
  ASSERT_TRUE(wait_for(nullptr, nex_service_get_tela_handle(&service), nullptr));
  // Fills request_id, which the service must hand back in nex_send_response so that the answer
  // reaches the right request.
  ASSERT_EQ(NEX_RET_OK, nex_take_request(&service, &request_id, &request));
  EXPECT_EQ(NEX_RET_SERVICE_TAKE_FAILED, nex_take_request(&service, &request_id, &request));

  response.found = true;
  ASSERT_EQ(NEX_RET_OK, nex_send_response(&service, &request_id, &response));
  // Cleared after sending, because the same record receives the answer: found can be true again
  // only if it came over the wire.
  response.found = false;
  ASSERT_TRUE(wait_for(nullptr, nullptr, nex_client_get_tela_handle(&client)));
  // A fresh id, not the service's request_id, so that the number compared below can only come from
  // the response.
  tela_request_id_t answered{};
  ASSERT_EQ(NEX_RET_OK, nex_take_response(&client, &answered, &response));
  EXPECT_TRUE(response.found);
  EXPECT_EQ(sequence, answered.sequence_number);
  EXPECT_EQ(NEX_RET_CLIENT_TAKE_FAILED, nex_take_response(&client, &answered, &response));

  zalidl_test_interfaces__srv__Query_Request__fini(&request);
  zalidl_test_interfaces__srv__Query_Response__fini(&response);
  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service, &node_));
}

TEST_F(EndToEndTest, TriggeredGuardConditionWakesOneWait)
{
  nex_guard_condition_t guard = nex_get_zero_initialized_guard_condition();
  ASSERT_EQ(NEX_RET_OK,
    nex_guard_condition_init(&guard, &context_, nex_guard_condition_get_default_options()));
  // The wait writes to this slot, so it works on a local copy of the pointer and the guard
  // condition keeps its own.
  void * entry = nex_guard_condition_get_tela_handle(&guard)->data;
  tela_guard_conditions_t guards{1u, &entry};
  // A zero timeout only polls. The first wait still succeeds, because a trigger made before the
  // wait is remembered until a wait reports it.
  const tela_time_t no_wait{0u, 0u};
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(&guard));
  EXPECT_EQ(TELA_RET_OK, tela_wait(nullptr, &guards, nullptr, nullptr, nullptr, nullptr, &no_wait));
  // The slot is still filled, so the second wait asks about the same guard condition again without
  // it being set anew.
  EXPECT_NE(nullptr, entry);
  EXPECT_EQ(TELA_RET_TIMEOUT,
    tela_wait(nullptr, &guards, nullptr, nullptr, nullptr, nullptr, &no_wait));
  EXPECT_EQ(nullptr, entry) << "the trigger was reported once";

  // The node's graph guard condition is borrowed and cannot be triggered.
  nex_guard_condition_t * graph =
    const_cast<nex_guard_condition_t *>(nex_node_get_graph_guard_condition(&node_));
  EXPECT_EQ(NEX_RET_ERROR, nex_trigger_guard_condition(graph));
  EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&guard));
}

TEST_F(EndToEndTest, EntitiesFinalisedAfterShutdownLeaveThePoolsUsable)
{
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  const nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
  ASSERT_EQ(NEX_RET_OK,
    nex_publisher_init(&publisher, &node_, float64_type(), "chatter", &publisher_options));
  // Shut down on purpose while the publisher and the node still exist, so that their finis run
  // after the middleware has dropped its side.
  ASSERT_EQ(NEX_RET_OK, nex_shutdown(&context_));
  // The shutdown destroyed the middleware node and publisher; the finis
  // free only the client library's records.
  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher, &node_));
  // The client library's records go in the order publisher, node, context, since each one was made
  // from the next.
  EXPECT_EQ(NEX_RET_OK, nex_node_fini(&node_));
  ASSERT_EQ(NEX_RET_OK, nex_context_fini(&context_));

  // Records handed back twice would show here: a record that sits twice in
  // its pool's free list would be handed out twice.
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, corva_get_default_allocator()));
  const std::string port = agent().port_text();
  // The agent listens on a port chosen at run time, so the new options must be pointed at it
  // before nex_init opens the session.
  ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address(
    "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)));
  ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options, &context_));
  EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
  const nex_node_options_t node_options = nex_node_get_default_options();
  // Starts again in the fixture's own context_ and node_, which are left up for stop() in
  // TearDown.
  ASSERT_EQ(NEX_RET_OK, nex_node_init(&node_, "again", "/", &context_, &node_options));
  ASSERT_EQ(NEX_RET_OK,
    nex_publisher_init(&publisher, &node_, float64_type(), "chatter", &publisher_options));
#if TELA_DAXCE_MAX_PUBLISHERS == 1
  // The first publisher holds the pool's only record, so a second must be refused. If that record
  // were in the free list twice, this init would succeed. After the failed init, second has
  // nothing to finalise.
  nex_publisher_t second = nex_get_zero_initialized_publisher();
  EXPECT_EQ(NEX_RET_ERROR,
    nex_publisher_init(&second, &node_, float64_type(), "other", &publisher_options))
    << "the pool has exactly one publisher record";
#endif
  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher, &node_));
}

}  // namespace
