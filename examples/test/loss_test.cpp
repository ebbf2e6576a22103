// The client library over the real middleware and XRCE session, through the
// test agent losing 20 % of the datagrams in each direction: a reliable
// publisher's samples all arrive, in order; every service call gets its reply;
// a best-effort publisher loses samples but never stalls or fails.
//
// Then reliable delivery beyond the middleware's sample buffers, as an
// application's node meets it: bursts larger than the buffers arrive whole
// and in order, without loss and with it; a subscription that is never taken
// does not keep a service's reply out; a sample in more fragments than the
// input stream joins is reported by the take and the stream goes on.
//
// Every test runs one context against its own agent on an ephemeral port.
// The loss is switched on once the entities stand, so the test measures the
// data paths rather than the creation time-outs.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "corva/allocator.h"
#include "daxwire_client/xrce_protocol.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nex/client.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "nex/wait_set.h"
#include "tela/tela.h"
#include "tela_daxwire/config.h"
#include "tela_daxwire/tela_daxwire.h"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zalidl_runtime/string.h"

namespace
{

constexpr int64_t kMillisecond = 1000 * 1000;
// A wait gives up only after this long without progress: far longer than the
// retransmissions that 20 % loss needs, short enough to fail a stalled run.
constexpr int64_t kStallTimeout = 5000 * kMillisecond;
constexpr size_t kTextCapacity = 32u;
// Milliseconds a reliable write or a deletion may wait for the agent's
// confirmation. The default second is tight for a link that loses one
// datagram in five each way (one write in a few dozen needs several
// heartbeat rounds, and a loaded machine stretches each round); an
// application on such a link raises it the same way.
constexpr int32_t kConfirmationTimeoutMs = 5000;

const zalidl_message_type_support_t * string_type()
{
  return zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String();
}

const zalidl_service_type_support_t * add_two_ints_type()
{
  return zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
}

// A String to publish and one to take into with room for "sample N": a take
// reads into the room the record has; it does not allocate.
void init_texts(example_interfaces__msg__String * sent, example_interfaces__msg__String * received)
{
  EXPECT_TRUE(example_interfaces__msg__String__init(sent));
  EXPECT_TRUE(example_interfaces__msg__String__init(received));
  corva_allocator_t allocator = corva_get_default_allocator();
  received->string_value.data = static_cast<char *>(
    corva_reallocf(received->string_value.data, kTextCapacity, &allocator));
  EXPECT_NE(nullptr, received->string_value.data);
  received->string_value.capacity = kTextCapacity;
}

// What a run of publishes gave: the sample numbers in arrival order and the
// number of publishes that reported a failure.
struct Collected
{
  std::vector<int> numbers;
  int failed_publishes = 0;
};

class LossTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("loss_test"));
    ASSERT_EQ(TELA_RET_OK, tela_pixo_set_context_entity_destroy_session_timeout(
      nex_context_get_tela_context(&context_), kConfirmationTimeoutMs));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(
      &wait_set_, 1, 0, 0, 1, 1, 0, &context_, corva_get_default_allocator()));
  }

  void TearDown() override
  {
    agent().clear_faults();  // lets the deletions through at once
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    stop();
  }

  void lose_one_datagram_in_five()
  {
    daxwire_agent_faults_t faults;
    daxwire_agent_faults_init(&faults);
    faults.incoming.drop = 0.2;
    faults.outgoing.drop = 0.2;
    faults.seed = 18u;
    agent().set_faults(faults);
    agent().clear_log();
  }

  // One wait on whichever of the entities are given; true when one of them
  // is ready.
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

  // Takes every sample that waits and appends its number.
  static void take_all(nex_subscription_t * subscription, example_interfaces__msg__String * message,
    std::vector<int> * numbers)
  {
    for (;;) {
      const nex_ret_t ret = nex_take(subscription, message, nullptr, nullptr);
      if (ret == NEX_RET_SUBSCRIPTION_TAKE_FAILED) {
        return;
      }
      ASSERT_EQ(NEX_RET_OK, ret);
      int number = -1;
      ASSERT_EQ(1, std::sscanf(message->string_value.data, "sample %d", &number))
        << message->string_value.data;
      numbers->push_back(number);
    }
  }

  // Publishes "sample 0" to "sample <count - 1>" and takes what arrives,
  // then takes the rest until nothing more comes for `quiet`. After each
  // publish it waits up to `after_each` for a sample; with `in_flight` above
  // 0 it also waits, before a publish, until fewer than that many samples are
  // on their way.
  Collected publish_and_collect(nex_publisher_t * publisher, nex_subscription_t * subscription,
    int count, size_t in_flight, int64_t after_each, int64_t quiet)
  {
    Collected collected;
    example_interfaces__msg__String sent;
    example_interfaces__msg__String received;
    init_texts(&sent, &received);

    for (int i = 0; i < count; ++i) {
      while (in_flight > 0u && static_cast<size_t>(i) - collected.numbers.size() >= in_flight) {
        if (!wait(subscription, nullptr, nullptr, quiet)) {
          ADD_FAILURE() << "nothing arrived for sample " << collected.numbers.size();
          break;
        }
        take_all(subscription, &received, &collected.numbers);
      }
      const std::string text = "sample " + std::to_string(i);
      EXPECT_TRUE(zalidl_runtime_c__String__assign(&sent.string_value, text.c_str()));
      if (nex_publish(publisher, &sent, nullptr) != NEX_RET_OK) {
        ++collected.failed_publishes;
      }
      if (wait(subscription, nullptr, nullptr, after_each)) {
        take_all(subscription, &received, &collected.numbers);
      }
    }
    while (collected.numbers.size() < static_cast<size_t>(count) &&
      wait(subscription, nullptr, nullptr, quiet))
    {
      take_all(subscription, &received, &collected.numbers);
    }
    example_interfaces__msg__String__fini(&sent);
    example_interfaces__msg__String__fini(&received);
    return collected;
  }

  // An add_two_ints service and client on the node, whose replies and
  // requests may wait as long for the agent's confirmation as a publish.
  void make_service_pair(nex_service_t * service, nex_client_t * client)
  {
    const nex_service_options_t service_options = nex_service_get_default_options();
    const nex_client_options_t client_options = nex_client_get_default_options();
    ASSERT_EQ(NEX_RET_OK,
      nex_service_init(service, &node_, add_two_ints_type(), "add_two_ints", &service_options));
    ASSERT_EQ(NEX_RET_OK,
      nex_client_init(client, &node_, add_two_ints_type(), "add_two_ints", &client_options));
    ASSERT_EQ(TELA_RET_OK, tela_pixo_set_service_session_timeout(
      nex_service_get_tela_handle(service), kConfirmationTimeoutMs));
    ASSERT_EQ(TELA_RET_OK, tela_pixo_set_client_session_timeout(
      nex_client_get_tela_handle(client), kConfirmationTimeoutMs));
  }

  // One call of add_two_ints through `client` and `service`: the request is
  // taken and answered with the sum, and the reply taken; `*sum` is its value
  // (a failure of the test when something never came).
  void call(const nex_service_t * service, const nex_client_t * client, int64_t a, int64_t b,
    int64_t * sum)
  {
    example_interfaces__srv__AddTwoInts_Request request;
    example_interfaces__srv__AddTwoInts_Response response;
    ASSERT_TRUE(example_interfaces__srv__AddTwoInts_Request__init(&request));
    ASSERT_TRUE(example_interfaces__srv__AddTwoInts_Response__init(&response));
    request.int64_value_1 = a;
    request.int64_value_2 = b;
    int64_t sequence_number = 0;
    ASSERT_EQ(NEX_RET_OK, nex_send_request(client, &request, &sequence_number));
    ASSERT_TRUE(wait(nullptr, service, nullptr, kStallTimeout)) << "the request never came";
    tela_request_id_t request_id{};
    ASSERT_EQ(NEX_RET_OK, nex_take_request(service, &request_id, &request));
    response.int64_value = request.int64_value_1 + request.int64_value_2;
    ASSERT_EQ(NEX_RET_OK, nex_send_response(service, &request_id, &response));
    ASSERT_TRUE(wait(nullptr, nullptr, client, kStallTimeout)) << "the reply never came";
    tela_request_id_t answered{};
    response.int64_value = -1;
    ASSERT_EQ(NEX_RET_OK, nex_take_response(client, &answered, &response));
    EXPECT_EQ(sequence_number, answered.sequence_number);
    *sum = response.int64_value;
    example_interfaces__srv__AddTwoInts_Request__fini(&request);
    example_interfaces__srv__AddTwoInts_Response__fini(&response);
  }

  // A publisher and a subscription on "chatter" with the given reliability.
  void make_pair(tela_qos_reliability_policy_t reliability, nex_publisher_t * publisher,
    nex_subscription_t * subscription)
  {
    nex_publisher_options_t publisher_options = nex_publisher_get_default_options();
    nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    publisher_options.qos.reliability = reliability;
    subscription_options.qos.reliability = reliability;
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
      subscription, &node_, string_type(), "chatter", &subscription_options));
    ASSERT_EQ(NEX_RET_OK,
      nex_publisher_init(publisher, &node_, string_type(), "chatter", &publisher_options));
    ASSERT_EQ(TELA_RET_OK, tela_pixo_set_publisher_session_timeout(
      nex_publisher_get_tela_handle(publisher), kConfirmationTimeoutMs));
  }

  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
};

TEST_F(LossTest, ReliablePublisherDeliversEverySampleInOrder)
{
  constexpr int kSamples = 200;
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  make_pair(TELA_QOS_POLICY_RELIABILITY_RELIABLE, &publisher, &subscription);
  lose_one_datagram_in_five();

  // A steady stream: the publisher keeps no more samples on their way than
  // the middleware's pool of sample buffers holds (a burst beyond it is
  // BurstTest's, below).
  const Collected collected = publish_and_collect(
    &publisher, &subscription, kSamples, TELA_DAXCE_MAX_SAMPLE_BUFFERS, 0, kStallTimeout);

  EXPECT_EQ(0, collected.failed_publishes) << "a reliable publish timed out";
  std::vector<int> expected(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    expected[static_cast<size_t>(i)] = i;
  }
  EXPECT_EQ(expected, collected.numbers);
  EXPECT_GT(agent().count(DAX_SUBMSG_ID_HEARTBEAT), 0u) << "the loss made the client resend";

  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription, &node_));
}

TEST_F(LossTest, EveryServiceCallGetsItsReply)
{
  constexpr int kCalls = 50;
  nex_service_t service = nex_get_zero_initialized_service();
  nex_client_t client = nex_get_zero_initialized_client();
  ASSERT_NO_FATAL_FAILURE(make_service_pair(&service, &client));
  lose_one_datagram_in_five();

  int replies = 0;
  for (int n = 0; n < kCalls; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    int64_t sum = -1;
    ASSERT_NO_FATAL_FAILURE(call(&service, &client, n, 1000 * n, &sum));
    EXPECT_EQ(1001 * n, sum);
    ++replies;
  }
  EXPECT_EQ(kCalls, replies);

  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service, &node_));
}

TEST_F(LossTest, BestEffortPublisherLosesSamplesButNeverStallsOrFails)
{
  constexpr int kSamples = 200;
  nex_publisher_t publisher = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription = nex_get_zero_initialized_subscription();
  make_pair(TELA_QOS_POLICY_RELIABILITY_BEST_EFFORT, &publisher, &subscription);
  lose_one_datagram_in_five();

  // A best-effort publish only sends; the short wait after it lets the
  // sample come back through the agent before the next one goes out.
  const Collected collected =
    publish_and_collect(&publisher, &subscription, kSamples, 0u, 20 * kMillisecond, 200 * kMillisecond);

  EXPECT_EQ(0, collected.failed_publishes) << "a best-effort publish failed";
  EXPECT_GT(collected.numbers.size(), 0u);
  EXPECT_LT(collected.numbers.size(), static_cast<size_t>(kSamples)) << "nothing was lost";
  for (size_t i = 1; i < collected.numbers.size(); ++i) {
    EXPECT_LT(collected.numbers[i - 1], collected.numbers[i]) << "arrival " << i << " out of order";
  }
  EXPECT_EQ(0u, agent().count(DAX_SUBMSG_ID_HEARTBEAT)) << "best effort has nothing to confirm";

  EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription, &node_));
}

using Clock = std::chrono::steady_clock;

// A publisher and a depth-10 subscription of "chatter", reliable.
class DeliveryTest : public LossTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(LossTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(
      make_pair(TELA_QOS_POLICY_RELIABILITY_RELIABLE, &publisher_, &subscription_));
    init_texts(&sent_, &received_);
    char stale[8];
    (void)tela_daxce_get_take_report(stale, sizeof stale);
  }

  void TearDown() override
  {
    example_interfaces__msg__String__fini(&sent_);
    example_interfaces__msg__String__fini(&received_);
    agent().clear_faults();  // lets the deletions through at once
    EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
    LossTest::TearDown();
  }

  void publish(int number)
  {
    const std::string text = "sample " + std::to_string(number);
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent_.string_value, text.c_str()));
    ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher_, &sent_, nullptr)) << text;
  }

  // Takes one sample: its number, kNone when none waits, kReported when the
  // take failed in the place of a dropped one (the report is in `report_`).
  static constexpr int kNone = -1;
  static constexpr int kReported = -2;
  int take_one()
  {
    const nex_ret_t ret = nex_take(&subscription_, &received_, nullptr, nullptr);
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
    EXPECT_EQ(1, std::sscanf(received_.string_value.data, "sample %d", &number));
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

  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
  example_interfaces__msg__String sent_{};
  example_interfaces__msg__String received_{};
  std::string report_;
};

TEST_F(DeliveryTest, EightSamplesToASubscriberTakingEveryFiftyMillisecondsAllArriveInOrder)
{
  // A subscription left untaken for longer than the middleware's limit gives
  // up its oldest sample when another finds no buffer. Taking every 50 ms
  // never comes near it, unless the machine stalls this thread: then, and
  // only then, a reported loss is the right outcome.
  const auto untaken_limit = std::chrono::milliseconds(TELA_DAXCE_UNTAKEN_LIMIT);
  auto last_take = Clock::now();
  bool stalled = false;
  for (int i = 0; i < 8; ++i) {
    ASSERT_NO_FATAL_FAILURE(publish(i));
  }
  std::vector<int> numbers;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while ((numbers.empty() || numbers.back() != 7) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)wait(&subscription_, nullptr, nullptr, 10 * kMillisecond);
    stalled = stalled || Clock::now() - last_take > untaken_limit;
    const int number = take_one();
    last_take = Clock::now();
    if (number != kNone) {
      numbers.push_back(number);
    }
  }
  if (!stalled) {
    EXPECT_EQ(zero_to(8), numbers) << report_;
    return;
  }
  // Stalled: every sample up to the last arrived in order, but for the ones
  // given up, whose place a take reported.
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(7, numbers.back());
  int previous = -1;
  size_t arrived = 0u;
  for (const int number : numbers) {
    if (number == kReported) {
      EXPECT_NE(std::string::npos, report_.find("left untaken")) << report_;
    } else {
      EXPECT_LT(previous, number);
      previous = number;
      ++arrived;
    }
  }
  EXPECT_TRUE(arrived == 8u || arrived < numbers.size()) << "a sample was lost without a report";
}

// Without loss, and with the agent losing one datagram in five each way.
class BurstTest : public DeliveryTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BurstTest, OneHundredTwentyEightBackToBackArriveWholeAndInOrder)
{
  if (GetParam()) {
    lose_one_datagram_in_five();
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

INSTANTIATE_TEST_SUITE_P(Loss, BurstTest, ::testing::Bool(),
  [](const ::testing::TestParamInfo<bool> & info) {return info.param ? "Lossy" : "Lossless";});

TEST_F(DeliveryTest, ReplyArrivesSoonWhileASubscriptionHoldsUnreadSamples)
{
  nex_service_t service = nex_get_zero_initialized_service();
  nex_client_t client = nex_get_zero_initialized_client();
  ASSERT_NO_FATAL_FAILURE(make_service_pair(&service, &client));

  // More samples than the buffers hold, none of them ever taken.
  for (int i = 0; i < 8; ++i) {
    ASSERT_NO_FATAL_FAILURE(publish(i));
  }
  ASSERT_TRUE(wait(&subscription_, nullptr, nullptr, kStallTimeout));

  // The request finds a sample buffer once the middleware gives up the
  // samples left untaken longer than TELA_DAXCE_UNTAKEN_LIMIT (500 ms), so
  // the call takes that long and a little more on an idle machine; without
  // giving up it never ends (the call's waits of 5 s fail). Four times the
  // limit tells the two apart and leaves a loaded machine room.
  const auto start = Clock::now();
  int64_t sum = -1;
  ASSERT_NO_FATAL_FAILURE(call(&service, &client, 2, 3, &sum));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(4 * TELA_DAXCE_UNTAKEN_LIMIT));
  EXPECT_EQ(5, sum);

  // The subscription's next take says that it gave samples up.
  EXPECT_EQ(NEX_RET_ERROR, nex_take(&subscription_, &received_, nullptr, nullptr));
  char text[512];
  ASSERT_TRUE(tela_daxce_get_take_report(text, sizeof text));
  EXPECT_NE(std::string::npos, std::string(text).find("left untaken")) << text;

  EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client, &node_));
  EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service, &node_));
}

TEST_F(DeliveryTest, SampleInMoreFragmentsThanTheStreamJoinsIsReportedAndTheStreamGoesOn)
{
  static_assert(TELA_DAXCE_MTU == 512 && TELA_DAXCE_INPUT_HISTORY == 4,
    "the default streams join about 2 KB");
  ASSERT_NO_FATAL_FAILURE(publish(0));
  const std::string large(4096u, 'x');
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent_.string_value, large.c_str()));
  ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher_, &sent_, nullptr));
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

}  // namespace
