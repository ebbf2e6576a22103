// Proof that publishing, waiting and taking never touch the heap once the
// entities exist: the heap calls made on the test's own thread are counted
// while the middleware moves data. The agent runs on its own thread and
// allocates as it likes.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include "agent_context.hpp"
#include "test_types.hpp"
#include "zal_testing/counting_heap.hpp"

namespace
{

using zal_testing::heap_calls_during;
using tela_daxwire_testing::HeaderMessage;
using tela_daxwire_testing::header_type;
using tela_daxwire_testing::query_type;

// Sends data through a live agent and back on one thread, and requires that the calls in the
// counted block make no heap call. Entities, messages and wait sets are built before the block,
// and results are kept in locals and checked after it, because an assertion or a string inside
// could allocate and spoil the count. One test first shows that the counter does see allocations;
// without it a count of zero would prove nothing. SetUp gives each test an initialised context and
// a node to hang its entities on.
class NoHeapTest : public tela_daxwire_testing::AgentContextTest
{
protected:
  void SetUp() override
  {
    AgentContextTest::SetUp();
    // The node is created from the context, so init() has to succeed first. A failed ASSERT in
    // SetUp makes gtest skip the test body.
    ASSERT_EQ(TELA_RET_OK, init());
    node = tela_create_node(&context, "no_heap", "/");
    ASSERT_NE(nullptr, node);
  }

  tela_node_t * node = nullptr;
};

TEST_F(NoHeapTest, CountingSeesAnAllocation)
{
  const long calls = heap_calls_during([] {
      // The volatile pointer keeps the compiler from dropping the unused malloc and free as a
      // pair. One call to each gives the expected 2.
      void * volatile block = std::malloc(16u);
      std::free(block);
    });
  EXPECT_EQ(2, calls);
}

TEST_F(NoHeapTest, PublishWaitAndTakeUseNoHeap)
{
  // Both kinds of stream are covered: best effort with a text of 100 characters and reliable with
  // one of 1200.
  for (int32_t reliability :
    {TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, TELA_QOS_POLICY_RELIABILITY_RELIABLE})
  {
    tela_qos_profile_t qos{};
    qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
    qos.depth = 4u;
    qos.reliability = reliability;
    const tela_publisher_options_t pub_options = tela_get_default_publisher_options();
    const tela_subscription_options_t sub_options = tela_get_default_subscription_options();
    tela_publisher_t * publisher =
      tela_create_publisher(node, header_type(), "/no_heap", &qos, &pub_options);
    tela_subscription_t * subscription =
      tela_create_subscription(node, header_type(), "/no_heap", &qos, &sub_options);
    ASSERT_NE(nullptr, publisher);
    ASSERT_NE(nullptr, subscription);
    // Large enough to travel in fragments on the reliable stream.
    const HeaderMessage sent(std::string(reliability == TELA_QOS_POLICY_RELIABILITY_RELIABLE ? 1200u : 100u, 'h'), 3);
    // Prepared before counting starts, so that the room it has for the incoming text is not
    // charged to the take.
    HeaderMessage received = HeaderMessage::receiver();
    void * entry = subscription->data;
    tela_subscriptions_t subscriptions{1u, &entry};
    // An upper bound for the wait, so a lost sample fails the test after 3 s instead of hanging
    // it.
    const tela_time_t timeout{3u, 0u};
    // Starting from an error means that only a call that really succeeded can pass the checks
    // below.
    tela_ret_t published = TELA_RET_ERROR;
    tela_ret_t waited = TELA_RET_ERROR;
    tela_ret_t took = TELA_RET_ERROR;
    bool taken = false;

    // The order matters: the sample has to travel to the agent and back, and the wait is what
    // gives it time to arrive before the take looks for it.
    const long calls = heap_calls_during([&] {
        published = tela_publish(publisher, &sent.message, nullptr);
        waited = tela_wait(&subscriptions, nullptr, nullptr, nullptr, nullptr, nullptr, &timeout);
        took = tela_take(subscription, &received.message, &taken, nullptr);
      });
    EXPECT_EQ(0, calls) << reliability;
    EXPECT_EQ(TELA_RET_OK, published);
    EXPECT_EQ(TELA_RET_OK, waited);
    EXPECT_EQ(TELA_RET_OK, took);
    EXPECT_TRUE(taken);
    EXPECT_EQ(sent.text, received.frame_id());
    // Both entities go before the next pass, which creates new ones on the same topic with the
    // other reliability.
    ASSERT_EQ(TELA_RET_OK, tela_destroy_publisher(node, publisher));
    ASSERT_EQ(TELA_RET_OK, tela_destroy_subscription(node, subscription));
  }
}

TEST_F(NoHeapTest, RequestAndReplyUseNoHeap)
{
  tela_qos_profile_t qos{};
  qos.history = TELA_QOS_POLICY_HISTORY_KEEP_LAST;
  qos.depth = 4u;
  qos.reliability = TELA_QOS_POLICY_RELIABILITY_RELIABLE;
  tela_service_t * service = tela_create_service(node, query_type(), "/no_heap_query", &qos);
  tela_client_t * client = tela_create_client(node, query_type(), "/no_heap_query", &qos);
  ASSERT_NE(nullptr, service);
  ASSERT_NE(nullptr, client);
  // Records with room made before counting starts.
  zalidl_test_interfaces__srv__Query_Request request{};
  zalidl_test_interfaces__srv__Query_Response response;
  zalidl_test_interfaces__srv__Query_Response reply;
  // Initialising a response may allocate for its members, so both are made ready here and released
  // after the count is read.
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&response));
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&reply));
  response.found = true;
  void * service_entry = service->data;
  void * client_entry = client->data;
  tela_services_t services{1u, &service_entry};
  tela_clients_t clients{1u, &client_entry};
  const tela_time_t timeout{3u, 0u};
  tela_service_info_t request_header{};
  tela_service_info_t reply_header{};
  int64_t sequence = 0;
  bool request_taken = false;
  bool reply_taken = false;
  tela_ret_t results[6] = {};

  // One thread plays both sides, so each wait must follow the send it waits for: the service
  // receives and answers before the client starts to wait.
  const long calls = heap_calls_during([&] {
      results[0] = tela_send_request(client, &request, &sequence);
      results[1] = tela_wait(nullptr, nullptr, &services, nullptr, nullptr, nullptr, &timeout);
      // The request just sent is reused to receive. The header filled in here carries the request
      // id that addresses the response in the next step.
      results[2] = tela_take_request(service, &request_header, &request, &request_taken);
      results[3] = tela_send_response(service, &request_header.request_id, &response);
      results[4] = tela_wait(nullptr, nullptr, nullptr, &clients, nullptr, nullptr, &timeout);
      results[5] = tela_take_response(client, &reply_header, &reply, &reply_taken);
    });
  EXPECT_EQ(0, calls);
  for (tela_ret_t result : results) {
    EXPECT_EQ(TELA_RET_OK, result);
  }
  EXPECT_TRUE(request_taken);
  EXPECT_TRUE(reply_taken);
  EXPECT_TRUE(reply.found);
  // The number handed out by the send comes back in the reply header, which is how a client
  // matches a reply to its request.
  EXPECT_EQ(sequence, reply_header.request_id.sequence_number);
  zalidl_test_interfaces__srv__Query_Response__fini(&response);
  zalidl_test_interfaces__srv__Query_Response__fini(&reply);
}

}  // namespace
