// Reliable delivery through the test agent, as an application's node meets
// it: bursts larger than the middleware's sample buffers arrive whole and in
// order, also when the agent loses one datagram in five; a subscription that
// is never taken does not keep a service's reply out; a sample in more
// fragments than the input stream joins is reported by the take and the
// stream goes on; and an action's result follows a burst of feedback to a
// client that spins now and then.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "corva/allocator.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nex/client.h"
#include "nex/init_options.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "nexa/action_client.h"
#include "nexa/action_server.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "nexa/support.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"
#include "tela_daxwire/tela_daxwire.h"
#include "zal_testing/fibonacci_action.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zalidl_runtime/string.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int64_t kMillisecond = 1000 * 1000;
// A wait gives up only after this long without progress.
constexpr int64_t kStallTimeout = 5000 * kMillisecond;
constexpr size_t kTextCapacity = 32u;
// A publish or reply on a link that loses datagrams may need several
// heartbeat rounds (see loss_test.cpp).
constexpr int32_t kConfirmationTimeoutMs = 5000;

const zalidl_message_type_support_t * string_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
}

const zalidl_service_type_support_t * add_two_ints_type()
{
  return zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
}

// A String to publish and one to take into, with room for "sample N".
struct Texts
{
  Texts()
  {
    EXPECT_TRUE(example_interfaces__msg__String__init(&sent));
    EXPECT_TRUE(example_interfaces__msg__String__init(&received));
    corva_allocator_t allocator = corva_get_default_allocator();
    received.string_value.data = static_cast<char *>(
      corva_reallocf(received.string_value.data, kTextCapacity, &allocator));
    EXPECT_NE(nullptr, received.string_value.data);
    received.string_value.capacity = kTextCapacity;
  }
  ~Texts()
  {
    example_interfaces__msg__String__fini(&sent);
    example_interfaces__msg__String__fini(&received);
  }
  Texts(const Texts &) = delete;
  Texts & operator=(const Texts &) = delete;

  example_interfaces__msg__String sent;
  example_interfaces__msg__String received;
};

class DeliveryTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("delivery_test"));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(
      &wait_set_, 1, 0, 0, 1, 1, 0, &context_, corva_get_default_allocator()));
    nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
    nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    subscription_options.qos.depth = 10u;
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
      &subscription_, &node_, string_type(), "chatter", &subscription_options));
    ASSERT_EQ(NEX_RET_OK,
      nex_publisher_init(&publisher_, &node_, string_type(), "chatter", &publisher_options));
    ASSERT_EQ(TELA_RET_OK, tela_pixo_set_publisher_session_timeout(
      nex_publisher_get_tela_handle(&publisher_), kConfirmationTimeoutMs));
    char stale[8];
    (void)tela_daxce_get_take_report(stale, sizeof stale);
  }

  void TearDown() override
  {
    agent().clear_faults();  // lets the deletions through at once
    EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    stop();
  }

  // One wait on whichever entities are given; true when one is ready.
  bool wait(const nex_subscription_t * subscription, const nex_service_t * service,
    const nex_client_t * client, int64_t timeout)
  {
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set_));
    if (subscription != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, subscription, nullptr));
    }
    if (service != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_service(&wait_set_, service, nullptr));
    }
    if (client != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_client(&wait_set_, client, nullptr));
    }
    const nex_ret_t ret = nex_wait(&wait_set_, timeout);
    EXPECT_TRUE(ret == NEX_RET_OK || ret == NEX_RET_TIMEOUT) << "nex_wait: " << ret;
    return ret == NEX_RET_OK;
  }

  void publish(int number)
  {
    const std::string text = "sample " + std::to_string(number);
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&texts_.sent.string_value, text.c_str()));
    ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher_, &texts_.sent, nullptr)) << text;
  }

  // Takes one sample: its number, kNone when none waits, kReported when the
  // take failed in the place of a dropped one (the report is in `report_`).
  static constexpr int kNone = -1;
  static constexpr int kReported = -2;
  int take_one()
  {
    const nex_ret_t ret = nex_take(&subscription_, &texts_.received, nullptr, nullptr);
    if (ret == NEX_RET_SUBSCRIPTION_TAKE_FAILED) {
      return kNone;
    }
    if (ret == NEX_RET_ERROR) {
      char text[512];
      report_ = tela_daxce_get_take_report(text, sizeof text) ? text : "(no report)";
      return kReported;
    }
    EXPECT_EQ(NEX_RET_OK, ret);
    int number = kNone;
    EXPECT_EQ(1, std::sscanf(texts_.received.string_value.data, "sample %d", &number));
    return number;
  }

  // Takes what waits, up to a take that fails in the place of a dropped
  // sample (its report is recorded as kReported).
  void take_all(std::vector<int> * numbers)
  {
    for (int number = take_one(); number != kNone; number = take_one()) {
      numbers->push_back(number);
      if (number == kReported) {
        return;
      }
    }
  }

  // Waits and takes until `count` samples came or nothing comes for a while.
  void take_until(size_t count, std::vector<int> * numbers)
  {
    take_all(numbers);
    while (numbers->size() < count && wait(&subscription_, nullptr, nullptr, kStallTimeout)) {
      take_all(numbers);
    }
  }

  static std::vector<int> zero_to(int count)
  {
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) {
      numbers.push_back(i);
    }
    return numbers;
  }

  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
  Texts texts_;
  std::string report_;
};

TEST_F(DeliveryTest, EightSamplesToASubscriberTakingEveryFiftyMillisecondsAllArriveInOrder)
{
  for (int i = 0; i < 8; ++i) {
    ASSERT_NO_FATAL_FAILURE(publish(i));
  }
  std::vector<int> numbers;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (numbers.size() < 8u && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)wait(&subscription_, nullptr, nullptr, 10 * kMillisecond);
    const int number = take_one();
    if (number >= 0) {
      numbers.push_back(number);
    }
  }
  EXPECT_EQ(zero_to(8), numbers);
}

// Without loss, and with the agent losing one datagram in five each way.
class BurstTest : public DeliveryTest, public ::testing::WithParamInterface<double>
{
};

TEST_P(BurstTest, OneHundredTwentyEightBackToBackArriveWholeAndInOrder)
{
  if (GetParam() > 0.0) {
    daxwire_agent_faults_t faults;
    daxwire_agent_faults_init(&faults);
    faults.incoming.drop = GetParam();
    faults.outgoing.drop = GetParam();
    faults.seed = 37u;
    agent().set_faults(faults);
  }
  // None is taken until the last went out: the sample buffers fill at once
  // and the rest waits in the reliable stream and in the agent.
  for (int i = 0; i < 128; ++i) {
    ASSERT_NO_FATAL_FAILURE(publish(i));
  }
  std::vector<int> numbers;
  take_until(128u, &numbers);
  EXPECT_EQ(zero_to(128), numbers) << report_;
}

INSTANTIATE_TEST_SUITE_P(Loss, BurstTest, ::testing::Values(0.0, 0.2));

TEST_F(DeliveryTest, ReplyArrivesWithinASecondWhileASubscriptionHoldsUnreadSamples)
{
  nex_service_t service = nex_get_zero_initialized_service();
  nex_client_t client = nex_get_zero_initialized_client();
  const nex_service_options_t service_options = nex_service_get_default_options();
  const nex_client_options_t client_options = nex_client_get_default_options();
  ASSERT_EQ(NEX_RET_OK,
    nex_service_init(&service, &node_, add_two_ints_type(), "add_two_ints", &service_options));
  ASSERT_EQ(NEX_RET_OK,
    nex_client_init(&client, &node_, add_two_ints_type(), "add_two_ints", &client_options));

  // More samples than the buffers hold, none of them ever taken.
  for (int i = 0; i < 8; ++i) {
    ASSERT_NO_FATAL_FAILURE(publish(i));
  }
  ASSERT_TRUE(wait(&subscription_, nullptr, nullptr, kStallTimeout));

  example_interfaces__srv__AddTwoInts_Request request;
  example_interfaces__srv__AddTwoInts_Response response;
  ASSERT_TRUE(example_interfaces__srv__AddTwoInts_Request__init(&request));
  ASSERT_TRUE(example_interfaces__srv__AddTwoInts_Response__init(&response));
  request.int64_value_1 = 2;
  request.int64_value_2 = 3;
  const auto start = Clock::now();
  int64_t sequence_number = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client, &request, &sequence_number));
  ASSERT_TRUE(wait(nullptr, &service, nullptr, kStallTimeout)) << "the request never came";
  tela_request_id_t request_id{};
  ASSERT_EQ(NEX_RET_OK, nex_take_request(&service, &request_id, &request));
  response.int64_value = request.int64_value_1 + request.int64_value_2;
  ASSERT_EQ(NEX_RET_OK, nex_send_response(&service, &request_id, &response));
  ASSERT_TRUE(wait(nullptr, nullptr, &client, kStallTimeout)) << "the reply never came";
  tela_request_id_t answered{};
  response.int64_value = -1;
  ASSERT_EQ(NEX_RET_OK, nex_take_response(&client, &answered, &response));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(sequence_number, answered.sequence_number);
  EXPECT_EQ(5, response.int64_value);

  // The subscription's next take says that it gave samples up.
  EXPECT_EQ(NEX_RET_ERROR, nex_take(&subscription_, &texts_.received, nullptr, nullptr));
  char text[512];
  ASSERT_TRUE(tela_daxce_get_take_report(text, sizeof text));
  EXPECT_NE(std::string::npos, std::string(text).find("left untaken")) << text;

  example_interfaces__srv__AddTwoInts_Request__fini(&request);
  example_interfaces__srv__AddTwoInts_Response__fini(&response);
  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service, &node_));
}

TEST_F(DeliveryTest, SampleInMoreFragmentsThanTheStreamJoinsIsReportedAndTheStreamGoesOn)
{
  static_assert(TELA_DAXCE_MTU == 512 && TELA_DAXCE_INPUT_HISTORY == 4,
    "the default streams join about 2 KB");
  ASSERT_NO_FATAL_FAILURE(publish(0));
  const std::string large(4096u, 'x');
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&texts_.sent.string_value, large.c_str()));
  ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher_, &texts_.sent, nullptr));
  ASSERT_NO_FATAL_FAILURE(publish(2));

  // In the large sample's place a failed take with the report: its size
  // (length, characters and NUL), the limit and the settings that raise it.
  // Later samples still arrive.
  std::vector<int> numbers;
  take_until(2u, &numbers);
  take_until(3u, &numbers);
  EXPECT_EQ((std::vector<int>{0, kReported, 2}), numbers);
  EXPECT_NE(std::string::npos, report_.find("a sample of 4101 bytes was dropped")) << report_;
  EXPECT_NE(std::string::npos, report_.find("TELA_DAXCE_INPUT_HISTORY")) << report_;
  EXPECT_NE(std::string::npos, report_.find("TELA_DAXCE_SAMPLE_BUFFER_SIZE")) << report_;
}

// ---- An action's result after a burst of feedback ---------------------------

using namespace fibonacci_test;
using Handle = nexa_action_goal_handle_t;

class ActionDeliveryTest : public daxwire_agent_testing::AgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(AgentTest::SetUp());
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, allocator_));
    const std::string port = agent().port_text();
    ASSERT_EQ(TELA_RET_OK, tela_pixo_options_set_udp_address(
      "127.0.0.1", port.c_str(), nex_init_options_get_tela_init_options(&options)));
    const nex_ret_t ret = nexa_support_init_with_options(&support_, 0, nullptr, &options, &allocator_);
    EXPECT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
    ASSERT_EQ(NEX_RET_OK, ret);
    started_ = true;
    ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&server_node_, "fibonacci_server", "", &support_));
    ASSERT_EQ(NEX_RET_OK, nexa_node_init_default(&client_node_, "fibonacci_client", "", &support_));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &support_.context, 2u, &allocator_));
    ASSERT_EQ(NEX_RET_OK, nexa_action_server_init_default(
      &server_, &server_node_, &support_, &type_support_, "fibonacci"));
    ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(
      &client_, &client_node_, &type_support_, "fibonacci"));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_server(&executor_, &server_, 1u,
      &goal_request_, sizeof(goal_request_), accept, refuse_cancel, this));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_client(&executor_, &client_, 1u,
      &mine_.result_response, &mine_.feedback, on_goal_answer, on_feedback, on_result,
      on_cancel_answer, this));
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_action_client_fini(&client_, &client_node_));
    EXPECT_EQ(NEX_RET_OK, nexa_action_server_fini(&server_, &server_node_));
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    for (nex_node_t * node : {&client_node_, &server_node_}) {
      if (node->impl != nullptr) {
        EXPECT_EQ(NEX_RET_OK, nex_node_fini(node));
      }
    }
    if (started_) {
      EXPECT_EQ(NEX_RET_OK, nexa_support_fini(&support_));
    }
    AgentTest::TearDown();
  }

  static nex_ret_t accept(Handle *, void *) {return NEX_RET_ACTION_GOAL_ACCEPTED;}
  static bool refuse_cancel(Handle *, void *) {return false;}
  static void on_goal_answer(Handle *, bool accepted, void * self)
  {
    static_cast<ActionDeliveryTest *>(self)->accepted_ = accepted;
  }
  static void on_feedback(Handle *, void *, void * self)
  {
    ++static_cast<ActionDeliveryTest *>(self)->feedback_;
  }
  static void on_result(Handle *, void * result, void * self)
  {
    auto * response = static_cast<const example_interfaces__action__Fibonacci_GetResult_Response *>(result);
    auto & t = *static_cast<ActionDeliveryTest *>(self);
    t.status_ = response->status;
    t.result_ = values(response->result.sequence);
  }
  static void on_cancel_answer(Handle *, bool, void *) {}

  // The server's goal once its result was asked for, or null.
  Handle * goal_asking_for_its_result()
  {
    for (Handle * h = server_.pool.used_goal_handles; h != nullptr; h = h->next) {
      if (h->result_requested) {
        return h;
      }
    }
    return nullptr;
  }

  // Passes of the executor, 50 ms apart, until `done` holds (up to 10 s).
  template<typename Done>
  bool spin_every_fifty_milliseconds_until(const Done & done)
  {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (Clock::now() >= deadline) {
        return false;
      }
      const nex_ret_t ret = nexa_executor_spin_some(&executor_, 10 * kMillisecond);
      EXPECT_TRUE(ret == NEX_RET_OK || ret == NEX_RET_TIMEOUT) << ret;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nexa_support_t support_{};
  bool started_ = false;
  nex_node_t server_node_ = nex_get_zero_initialized_node();
  nex_node_t client_node_ = nex_get_zero_initialized_node();
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  const zalidl_action_type_support_t type_support_ = action_type_support();
  nexa_action_server_t server_{};
  nexa_action_client_t client_{};
  example_interfaces__action__Fibonacci_SendGoal_Request goal_request_{};
  Records mine_;    // the client application's buffers
  Records theirs_;  // the server application's
  bool accepted_ = false;
  int feedback_ = 0;
  int8_t status_ = -1;
  std::vector<int32_t> result_;
};

TEST_F(ActionDeliveryTest, ResultAfterEightFeedbackMessagesReachesAClientSpinningEveryFiftyMs)
{
  int results = 0;
  for (int goal = 0; goal < 10; ++goal) {
    SCOPED_TRACE("goal " + std::to_string(goal));
    accepted_ = false;
    feedback_ = 0;
    status_ = -1;
    auto & request = theirs_.goal_request;
    request.goal.order = 8;
    ASSERT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&client_, &request, nullptr));
    ASSERT_TRUE(spin_every_fifty_milliseconds_until([this] {
      return goal_asking_for_its_result() != nullptr;
    }));
    Handle * handle = goal_asking_for_its_result();
    // Eight feedback messages back to back, then the result.
    for (int32_t step = 1; step <= 8; ++step) {
      assign(theirs_.feedback.feedback.sequence, fibonacci(step));
      ASSERT_EQ(NEX_RET_OK, nexa_action_publish_feedback(handle, &theirs_.feedback));
    }
    assign(theirs_.result_response.result.sequence, fibonacci(8));
    ASSERT_EQ(NEX_RET_OK, nexa_action_send_result(
      handle, NEX_ACTION_GOAL_STATE_SUCCEEDED, &theirs_.result_response));
    if (spin_every_fifty_milliseconds_until([this] {return status_ >= 0;})) {
      ++results;
    }
    EXPECT_TRUE(accepted_);
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, status_);
    EXPECT_EQ(fibonacci(8), result_);
    // Feedback that comes after the result has no goal any more.
    EXPECT_GT(feedback_, 0);
  }
  EXPECT_EQ(10, results);
}

}  // namespace
