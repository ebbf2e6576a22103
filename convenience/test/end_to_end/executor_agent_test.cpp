// The executor over the real middleware, against the in-process test agent:
// requests and replies travel through the agent, and a request or sample
// whose record cannot hold it is dropped without stopping the spin, counted
// and said.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nex_interfaces/srv/get_parameters.h"
#include "nex_interfaces/srv/get_parameters__type_support_daxwire.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "tela/qos_profiles.h"
#include "text_topic.hpp"
#include "zal_testing/log_capture.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zalidl_runtime/string.h"

namespace
{

std::vector<int64_t> g_served;    // sequence numbers the server answered
std::vector<int64_t> g_answered;  // sequence numbers of the replies the client got

void serve_parameters(const void *, tela_request_id_t * id, void *)
{
  g_served.push_back(id->sequence_number);
}

void parameters_answered(const void *, tela_request_id_t * id)
{
  g_answered.push_back(id->sequence_number);
}

void add(const void * request, tela_request_id_t * id, void * response)
{
  const auto * r = static_cast<const example_interfaces__srv__AddTwoInts_Request *>(request);
  static_cast<example_interfaces__srv__AddTwoInts_Response *>(response)->int64_value = r->int64_value_1 + r->int64_value_2;
  g_served.push_back(id->sequence_number);
}

int64_t g_sum = 0;
void sum_answered(const void * response, tela_request_id_t * id)
{
  g_sum = static_cast<const example_interfaces__srv__AddTwoInts_Response *>(response)->int64_value;
  g_answered.push_back(id->sequence_number);
}

class ExecutorAgentTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    g_served.clear();
    g_answered.clear();
    ASSERT_NO_FATAL_FAILURE(start("nexa_agent"));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 2u, &allocator_));
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service_, &node_));
    stop();
  }

  // Spins until the slot of `subscription` counted `count` failed takes;
  // every pass must succeed.
  void spin_until_dropped(const nex_subscription_t * subscription, uint32_t count)
  {
    uint32_t dropped = 0u;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dropped < count && std::chrono::steady_clock::now() < deadline) {
      ASSERT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 100000000));
      ASSERT_EQ(NEX_RET_OK, nexa_executor_get_dropped_count(&executor_, subscription, &dropped));
    }
    EXPECT_EQ(count, dropped);
  }

  // Spins until `answers` replies reached the client; every pass must
  // succeed.
  void spin_until_answered(size_t answers)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_answered.size() < answers && std::chrono::steady_clock::now() < deadline) {
      ASSERT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 100000000));
    }
    ASSERT_EQ(answers, g_answered.size());
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  nex_service_t service_ = nex_get_zero_initialized_service();
  nex_client_t client_ = nex_get_zero_initialized_client();
};

TEST_F(ExecutorAgentTest, ServiceAnswersWithTheRequestIdItTook)
{
  const zalidl_service_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
  ASSERT_EQ(NEX_RET_OK, nexa_service_init(
      &service_, &node_, type, "add_two_ints", &tela_qos_profile_services_default));
  ASSERT_EQ(NEX_RET_OK, nexa_client_init_default(&client_, &node_, type, "add_two_ints"));
  example_interfaces__srv__AddTwoInts_Request request{};
  example_interfaces__srv__AddTwoInts_Response response{};
  example_interfaces__srv__AddTwoInts_Response reply{};
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service_with_request_id(
      &executor_, &service_, &request, &response, add));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_client_with_request_id(&executor_, &client_, &reply, sum_answered));

  example_interfaces__srv__AddTwoInts_Request sent{40, 2};
  int64_t first = 0, second = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &sent, &first));
  ASSERT_NO_FATAL_FAILURE(spin_until_answered(1u));
  EXPECT_EQ(42, g_sum);
  sent.int64_value_1 = 5;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &sent, &second));
  ASSERT_NO_FATAL_FAILURE(spin_until_answered(2u));
  EXPECT_EQ(7, g_sum);
  // Each reply carries the number of the request it answers.
  EXPECT_EQ((std::vector<int64_t>{first, second}), g_answered);
  EXPECT_NE(first, second);
}

TEST_F(ExecutorAgentTest, RequestTheServerCannotHoldIsDroppedAndSpinGoesOn)
{
  const zalidl_service_type_support_t * type =
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__nex_interfaces__srv__GetParameters();
  ASSERT_EQ(NEX_RET_OK, nexa_service_init(
      &service_, &node_, type, "get_parameters", &tela_qos_profile_services_default));
  ASSERT_EQ(NEX_RET_OK, nexa_client_init_default(&client_, &node_, type, "get_parameters"));
  // The server's request record holds no name: a take never allocates, so a
  // request that carries names cannot be read into it.
  nex_interfaces__srv__GetParameters_Request request;
  nex_interfaces__srv__GetParameters_Response response;
  nex_interfaces__srv__GetParameters_Response reply;
  ASSERT_TRUE(nex_interfaces__srv__GetParameters_Request__init(&request));
  ASSERT_TRUE(nex_interfaces__srv__GetParameters_Response__init(&response));
  ASSERT_TRUE(nex_interfaces__srv__GetParameters_Response__init(&reply));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_service_with_request_id(
      &executor_, &service_, &request, &response, serve_parameters));
  ASSERT_EQ(NEX_RET_OK,
    nexa_executor_add_client_with_request_id(&executor_, &client_, &reply, parameters_answered));

  nex_interfaces__srv__GetParameters_Request too_many;
  nex_interfaces__srv__GetParameters_Request none;
  ASSERT_TRUE(nex_interfaces__srv__GetParameters_Request__init(&too_many));
  ASSERT_TRUE(nex_interfaces__srv__GetParameters_Request__init(&none));
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&too_many.names, 2u));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&too_many.names.data[0], "one"));
  int64_t dropped = 0, answered = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &too_many, &dropped));
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &none, &answered));

  zal_testing::LogCapture said;
  ASSERT_NO_FATAL_FAILURE(spin_until_answered(1u));
  EXPECT_EQ(std::vector<int64_t>{answered}, g_served);
  EXPECT_EQ(std::vector<int64_t>{answered}, g_answered);
  // A few more passes: the dropped request never comes back.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor_, 10000000));
  }
  EXPECT_EQ(1u, g_served.size());
  // The server's side knows, and says why its client waits in vain.
  uint32_t dropped_requests = 0u;
  ASSERT_EQ(NEX_RET_OK, nexa_executor_get_dropped_count(&executor_, &service_, &dropped_requests));
  EXPECT_EQ(1u, dropped_requests);
  const std::vector<std::string> lines = said.texts_of("nexa.executor");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("service '/get_parameters': dropped a request"))
    << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("a dropped request gets no reply")) << lines[0];

  nex_interfaces__srv__GetParameters_Request__fini(&too_many);
  nex_interfaces__srv__GetParameters_Request__fini(&none);
  nex_interfaces__srv__GetParameters_Request__fini(&request);
  nex_interfaces__srv__GetParameters_Response__fini(&response);
  nex_interfaces__srv__GetParameters_Response__fini(&reply);
}

int g_heard = 0;
void heard(const void *) {++g_heard;}

// A subscriber that gave its text 3 bytes of room hears nothing of a longer
// text, but is told so, with the topic's name.
TEST_F(ExecutorAgentTest, SampleTooLongForItsRoomIsCountedAndSaid)
{
  nexa_test::TextTopic chatter;
  ASSERT_TRUE(chatter.make(&node_, "chatter"));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
      &executor_, &chatter.subscription, &chatter.received, heard, NEXA_INVOKE_ON_NEW_DATA));
  zal_testing::LogCapture said;
  g_heard = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(NEX_RET_OK, chatter.publish_too_long());
  }
  ASSERT_NO_FATAL_FAILURE(spin_until_dropped(&chatter.subscription, 3u));
  EXPECT_EQ(0, g_heard);
  // Said at least once (and at most once a second, which the unit tests
  // pin with a clock of their own).
  const std::vector<std::string> lines = said.texts_of("nexa.executor");
  ASSERT_GE(lines.size(), 1u);
  EXPECT_LE(lines.size(), 3u);
  EXPECT_NE(std::string::npos, lines[0].find("topic '/chatter': dropped a sample")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("longer than its room")) << lines[0];
  EXPECT_EQ(NEX_RET_OK, nexa_executor_remove_subscription(&executor_, &chatter.subscription));
  chatter.finish(&node_);
}

// A sample larger than the middleware's buffers never reaches the executor:
// the take that stands in for it fails, and the line says the middleware's
// report of it (its size and the settings that raise the limit), no guess.
TEST_F(ExecutorAgentTest, SampleTheMiddlewareDroppedIsSaidWithItsReport)
{
  nexa_test::TextTopic large;
  ASSERT_TRUE(large.make(&node_, "large"));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
      &executor_, &large.subscription, &large.received, heard, NEXA_INVOKE_ON_NEW_DATA));
  zal_testing::LogCapture said;
  g_heard = 0;
  ASSERT_EQ(NEX_RET_OK, large.publish_larger_than_buffers());
  ASSERT_NO_FATAL_FAILURE(spin_until_dropped(&large.subscription, 1u));
  EXPECT_EQ(0, g_heard);
  const std::vector<std::string> lines = said.texts_of("nexa.executor");
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos,
    lines[0].find("topic '/large': a take failed in place of data the middleware dropped"))
    << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("a sample of 4101 bytes was dropped")) << lines[0];
  EXPECT_NE(std::string::npos, lines[0].find("TELA_DAXCE_SAMPLE_BUFFER_SIZE")) << lines[0];
  EXPECT_EQ(std::string::npos, lines[0].find("longer than its room")) << lines[0];
  EXPECT_EQ(NEX_RET_OK, nexa_executor_remove_subscription(&executor_, &large.subscription));
  large.finish(&node_);
}

}  // namespace
