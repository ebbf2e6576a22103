// Proof that a spin pass over a subscription, a timer, a service and a
// client, or over an action server and client, makes no heap call once the
// executor and its wait set are built: the calls made on the test's own
// thread are counted while the passes take a message, run the timer, answer
// a request and take the reply, or carry a goal to its result, all through
// the real middleware and the in-process agent (whose thread is not
// counted).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corva/logging.h"
#include "example_interfaces/action/fibonacci.h"
#include "example_interfaces/action/fibonacci__type_support.h"
#include "example_interfaces/msg/float64.h"
#include "example_interfaces/msg/float64__type_support_daxwire.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "nex/subscription.h"
#include "nex/time.h"
#include "nex/timer.h"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_client.h"
#include "nexa/action_server.h"
#include "nexa/entities.h"
#include "nexa/executor.h"
#include "tela/qos_profiles.h"
#include "text_topic.hpp"
#include "zal_testing/counting_heap.hpp"
#include "zal_testing/nex_agent_fixture.hpp"
#include "zal_testing/stream_capture.hpp"

namespace
{

// on_message, on_timer, on_request and on_reply are given no context pointer, so they count in
// globals. Nothing in this file sets these back to zero between tests.
int g_messages = 0;
int g_timer_calls = 0;
int g_requests = 0;
int g_replies = 0;

void on_message(const void *) {++g_messages;}
void on_timer(nex_timer_t *, int64_t) {++g_timer_calls;}
void on_request(const void * request, void * response)
{
  // The pointers come untyped from the executor, so these casts must match the service type used
  // in SetUp. The test's 40 and 2 give 42.
  const auto * r = static_cast<const example_interfaces__srv__AddTwoInts_Request *>(request);
  static_cast<example_interfaces__srv__AddTwoInts_Response *>(response)->int64_value =
    r->int64_value_1 + r->int64_value_2;
  ++g_requests;
}
void on_reply(const void *) {++g_replies;}

// Both ends of each exchange sit on one node, so a single executor can serve the request and also
// take its reply. The context, the node, start() and stop() come from the base fixture.
class NexaNoHeapTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    // A fatal failure inside start() would only leave start(); the wrapper makes SetUp return too,
    // before the node is used.
    ASSERT_NO_FATAL_FAILURE(start("nexa_no_heap"));
    const zalidl_message_type_support_t * message_type =
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__Float64();
    const zalidl_service_type_support_t * service_type =
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts();
    // Publisher and subscription share the topic name and type, so what the test publishes comes
    // back to its own subscription. The service and client are paired by name in the same way.
    ASSERT_EQ(NEX_RET_OK, nexa_publisher_init_default(&publisher_, &node_, message_type, "no_heap"));
    const nex_subscription_options_t options = nex_subscription_get_default_options();
    ASSERT_EQ(NEX_RET_OK,
      nex_subscription_init(&subscription_, &node_, message_type, "no_heap", &options));
    ASSERT_EQ(NEX_RET_OK, nexa_service_init(
        &service_, &node_, service_type, "no_heap_add", &tela_qos_profile_services_default));
    ASSERT_EQ(NEX_RET_OK, nexa_client_init_default(&client_, &node_, service_type, "no_heap_add"));
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock_, &allocator_));
    ASSERT_EQ(NEX_RET_OK,
      nex_timer_init(&timer_, &clock_, &context_, 1000000, on_timer, allocator_));

    // The 4 matches the entities added below: subscription, timer, service and client. The
    // publisher is not added, as it has nothing to wait for. Raise the number when adding another.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 4u, &allocator_));
    // The executor takes samples into message_, which must therefore outlive it; the test reads
    // the value there afterwards.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
        &executor_, &subscription_, &message_, on_message, NEXA_INVOKE_ON_NEW_DATA));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, &timer_));
    ASSERT_EQ(NEX_RET_OK,
      nexa_executor_add_service(&executor_, &service_, &request_, &response_, on_request));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_client(&executor_, &client_, &reply_, on_reply));
    // Done here so that building the wait set falls outside the counted passes.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
  }

  void TearDown() override
  {
    // The executor goes first because it holds pointers to the entities below. The timer goes
    // before the clock it runs on, and the node is needed until the last entity is gone, so stop()
    // comes last.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer_));
    EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock_));
    EXPECT_EQ(NEX_RET_OK, nex_client_fini(&client_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_service_fini(&service_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription_, &node_));
    EXPECT_EQ(NEX_RET_OK, nex_publisher_fini(&publisher_, &node_));
    stop();
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  nex_publisher_t publisher_ = nex_get_zero_initialized_publisher();
  nex_subscription_t subscription_ = nex_get_zero_initialized_subscription();
  nex_service_t service_ = nex_get_zero_initialized_service();
  nex_client_t client_ = nex_get_zero_initialized_client();
  nex_clock_t clock_{};
  nex_timer_t timer_ = nex_get_zero_initialized_timer();
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  example_interfaces__msg__Float64 message_{};
  example_interfaces__srv__AddTwoInts_Request request_{};
  example_interfaces__srv__AddTwoInts_Response response_{};
  // Kept apart from response_, which on_request fills: a 42 found here has really travelled back
  // to the client.
  example_interfaces__srv__AddTwoInts_Response reply_{};
};

// Checks the counter itself, since a count of 0 in the other tests would mean nothing if the
// counter saw no calls. The expected 2 is one malloc and one free, so releases count as well.
TEST_F(NexaNoHeapTest, CountingSeesAnAllocation)
{
  EXPECT_EQ(2, zal_testing::heap_calls_during([] {
      // The volatile pointer keeps the compiler from removing the unused malloc and free pair.
      void * volatile block = std::malloc(16u);
      std::free(block);
    }));
}

TEST_F(NexaNoHeapTest, PassesOverEveryKindMakeNoHeapCall)
{
  const example_interfaces__msg__Float64 sent{2.5};
  // The sample and the request are sent before counting starts, so only the spin passes are
  // measured in this test.
  ASSERT_EQ(NEX_RET_OK, nex_publish(&publisher_, &sent, nullptr));
  const example_interfaces__srv__AddTwoInts_Request question{40, 2};
  int64_t sequence_number = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&client_, &question, &sequence_number));

  // Bounds the loop, so a lost message ends in failed checks after about 20 seconds and not in a
  // hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Holds the last return code that was not OK, so a later good pass cannot hide an earlier
  // failure.
  nex_ret_t worst = NEX_RET_OK;
  const long calls = zal_testing::heap_calls_during([&] {
      // One pass need not serve everything: the reply can only arrive after on_request has run.
      // The loop therefore goes on until all four counters have left zero.
      while ((g_messages == 0 || g_timer_calls == 0 || g_requests == 0 || g_replies == 0) &&
        std::chrono::steady_clock::now() < deadline)
      {
        const nex_ret_t ret = nexa_executor_spin_some(&executor_, 100000000);
        if (ret != NEX_RET_OK) {
          worst = ret;
        }
      }
    });
  EXPECT_EQ(NEX_RET_OK, worst);
  // One sample and one request were sent, so exactly one of each is expected, while the timer may
  // fire again as long as the loop runs.
  EXPECT_EQ(1, g_messages);
  EXPECT_GE(g_timer_calls, 1);
  EXPECT_EQ(1, g_requests);
  EXPECT_EQ(1, g_replies);
  EXPECT_DOUBLE_EQ(2.5, message_.float64_value);
  EXPECT_EQ(42, reply_.int64_value);
  // The checks above give this zero its meaning: they fail if the passes ran without doing the
  // work.
  EXPECT_EQ(0, calls);
}

// The stream corva's console handler prints to.
std::FILE * console_stream()
{
  // Only the exact value "1" selects stdout; unset, empty or anything else gives stderr. The
  // capture has to be put on the right stream, or the printed text would be missed.
  const char * use_stdout = std::getenv("CORVA_LOGGING_USE_STDOUT");
  return use_stdout != nullptr && std::strcmp(use_stdout, "1") == 0 ? stdout : stderr;
}

// Samples dropped, one too long for its room (no middleware report) and one
// larger than the middleware's buffers (its report read and quoted), are
// counted and said through the console handler, also without a heap call,
// once the application's logging is up.
TEST_F(NexaNoHeapTest, DroppedSamplesAreCountedAndSaidWithoutAHeapCall)
{
  // Logging is brought up before the counted passes, so its own set-up is not part of the count.
  ASSERT_EQ(CORVA_RET_OK, corva_logging_initialize());
  // The test looks for the messages in the captured console stream, so the console handler must be
  // the one in use.
  ASSERT_EQ(corva_logging_get_output_handler(), &corva_logging_console_output_handler);
  nexa_test::TextTopic text;
  nexa_test::TextTopic large;
  ASSERT_TRUE(text.make(&node_, "no_heap_text"));
  ASSERT_TRUE(large.make(&node_, "no_heap_large"));
  // A separate executor with room for the two text subscriptions; the fixture's own executor_ is
  // prepared but not spun in this test.
  nexa_executor_t executor = nexa_executor_get_zero_initialized_executor();
  ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor, &context_, 2u, &allocator_));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
      &executor, &text.subscription, &text.received, on_message, NEXA_INVOKE_ON_NEW_DATA));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
      &executor, &large.subscription, &large.received, on_message, NEXA_INVOKE_ON_NEW_DATA));
  ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor));
  // Each topic gets one sample, after its subscription exists, which is why each dropped count
  // must end at exactly 1.
  ASSERT_EQ(NEX_RET_OK, text.publish_too_long());
  ASSERT_EQ(NEX_RET_OK, large.publish_larger_than_buffers());

  // An earlier test in the same process may already have raised g_messages, so the later check
  // compares with this value and not with zero.
  const int heard_before = g_messages;
  uint32_t dropped = 0u;
  uint32_t dropped_large = 0u;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  zal_testing::StreamCapture console(console_stream());
  ASSERT_TRUE(console.ok());
  const long calls = zal_testing::heap_calls_during([&] {
      while ((dropped == 0u || dropped_large == 0u) && std::chrono::steady_clock::now() < deadline)
      {
        // A dropped sample is not an error of the pass: NEX_RET_OK is expected even from the pass
        // that drops it, and the loss shows only in the counts read next.
        EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_some(&executor, 100000000));
        EXPECT_EQ(NEX_RET_OK,
          nexa_executor_get_dropped_count(&executor, &text.subscription, &dropped));
        EXPECT_EQ(NEX_RET_OK,
          nexa_executor_get_dropped_count(&executor, &large.subscription, &dropped_large));
      }
    });
  // Collected before the checks, which quote the text when they fail.
  const std::string printed = console.finish();
  EXPECT_EQ(1u, dropped);
  EXPECT_EQ(1u, dropped_large);
  // The topic was made as "no_heap_text"; the message gives the full name, with its leading slash.
  EXPECT_NE(std::string::npos, printed.find("topic '/no_heap_text': dropped a sample")) << printed;
  EXPECT_NE(std::string::npos, printed.find("a sample of 4101 bytes was dropped")) << printed;
  // The callback must not run for a dropped sample, although both subscriptions use on_message.
  EXPECT_EQ(heard_before, g_messages);
  EXPECT_EQ(0, calls);
  // The executor points at both subscriptions, so it is ended before they are.
  EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor));
  large.finish(&node_);
  text.finish(&node_);
}

}  // namespace

namespace
{

// The same for an action server and client in one executor: a goal is sent,
// accepted, given feedback and its result, all inside counted passes.
class NexaActionNoHeapTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("nexa_no_heap_actions"));
    const zalidl_action_type_support_t * type =
      zalidl_typesupport_c__get_action_type_support_handle__example_interfaces__action__Fibonacci();
    // The server is given support_ on the next line, so the clock inside it must be ready by then.
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&support_.clock, &allocator_));
    ASSERT_EQ(NEX_RET_OK,
      nexa_action_server_init_default(&server_, &node_, &support_, type, "fibonacci"));
    ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(&client_, &node_, type, "fibonacci"));
    // Room for four numbers is made up front, in this sequence and the next. The test sends three,
    // so taking them does not need a larger block during the counted passes.
    ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&feedback_.feedback.sequence, 4u));
    ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&result_.result.sequence, 4u));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_init(&executor_, &context_, 2u, &allocator_));
    // Passing `this` as the context lets the static callbacks reach the fixture, so these tests
    // count in members and not in globals.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_server(&executor_, &server_, 1u,
        &goal_request_, sizeof(goal_request_), on_goal_request, on_cancel, this));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_client(&executor_, &client_, 1u, &result_,
        &feedback_, on_goal_answer, on_feedback, on_result, nullptr, this));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_prepare(&executor_));
  }

  void TearDown() override
  {
    // The executor takes messages into feedback_ and result_ and points at the client and server,
    // so it ends before any of them. The clock outlives the server that was given it.
    EXPECT_EQ(NEX_RET_OK, nexa_executor_fini(&executor_));
    EXPECT_EQ(NEX_RET_OK, nexa_action_client_fini(&client_, &node_));
    EXPECT_EQ(NEX_RET_OK, nexa_action_server_fini(&server_, &node_));
    zalidl_runtime_c__int32__Sequence__fini(&feedback_.feedback.sequence);
    zalidl_runtime_c__int32__Sequence__fini(&result_.result.sequence);
    EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&support_.clock));
    stop();
  }

  static nex_ret_t on_goal_request(nexa_action_goal_handle_t * handle, void * context)
  {
    // Only keeps the handle and accepts; the test body later uses the handle to publish feedback
    // and send the result.
    static_cast<NexaActionNoHeapTest *>(context)->served_ = handle;
    return NEX_RET_ACTION_GOAL_ACCEPTED;
  }
  // Refuses any cancel request; the test sends none.
  static bool on_cancel(nexa_action_goal_handle_t *, void *) {return false;}
  static void on_goal_answer(nexa_action_goal_handle_t *, bool accepted, void * context)
  {
    // A refusal also lands here and leaves the flag false, so the test's first wait would then run
    // to the deadline.
    static_cast<NexaActionNoHeapTest *>(context)->accepted_ = accepted;
  }
  static void on_feedback(nexa_action_goal_handle_t *, void *, void * context)
  {
    ++static_cast<NexaActionNoHeapTest *>(context)->feedback_count_;
  }
  static void on_result(nexa_action_goal_handle_t *, void *, void * context)
  {
    static_cast<NexaActionNoHeapTest *>(context)->done_ = true;
  }

  corva_allocator_t allocator_ = corva_get_default_allocator();
  // Only its clock is used: the context is the fixture's.
  nexa_support_t support_{};
  nexa_action_server_t server_{};
  nexa_action_client_t client_{};
  nexa_executor_t executor_ = nexa_executor_get_zero_initialized_executor();
  // Where the server side takes the request. The client sends from sent_, so the two ends do not
  // share a message.
  example_interfaces__action__Fibonacci_SendGoal_Request goal_request_{};
  example_interfaces__action__Fibonacci_SendGoal_Request sent_{};
  example_interfaces__action__Fibonacci_FeedbackMessage feedback_{};
  example_interfaces__action__Fibonacci_GetResult_Response result_{};
  // Null until on_goal_request has run, so it may be followed only once a request has been served.
  nexa_action_goal_handle_t * served_ = nullptr;
  bool accepted_ = false;
  int feedback_count_ = 0;
  bool done_ = false;
};

TEST_F(NexaActionNoHeapTest, AGoalFromItsRequestToItsResultMakesNoHeapCall)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  nex_ret_t worst = NEX_RET_OK;
  // Spins until the given condition holds or the time is up. All three waits share one deadline,
  // so the 20 seconds cover the whole goal. Taking the condition as `auto` avoids a std::function,
  // which could itself use the heap.
  const auto spin_until = [&](const auto & done) {
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        const nex_ret_t ret = nexa_executor_spin_some(&executor_, 100000000);
        if (ret != NEX_RET_OK) {
          worst = ret;
        }
      }
    };
  example_interfaces__action__Fibonacci_FeedbackMessage feedback{};
  example_interfaces__action__Fibonacci_GetResult_Response result{};
  int32_t numbers[3] = {0, 1, 1};
  // Both sequences borrow the local array, with size and capacity 3. They do not own it, so they
  // must not be given to the sequence fini function.
  feedback.feedback.sequence = {numbers, 3u, 3u};
  result.result.sequence = {numbers, 3u, 3u};
  const long calls = zal_testing::heap_calls_during([&] {
      sent_.goal.order = 2;
      // Sending is counted here too. On failure the lambda ends early, done_ stays false and the
      // check on it fails.
      if (nexa_action_send_goal_request(&client_, &sent_, nullptr) != NEX_RET_OK) {
        return;
      }
      // The order of the operands matters: accepted_ becomes true only after on_goal_request has
      // stored served_, so the pointer is not read while null. The wait goes on until the client's
      // request for the result has reached the server.
      spin_until([&] {return accepted_ && served_->result_requested;});
      // An earlier failure is kept and the call is skipped, so its code is not overwritten by a
      // success.
      worst = worst != NEX_RET_OK ? worst : nexa_action_publish_feedback(served_, &feedback);
      spin_until([&] {return feedback_count_ == 1;});
      // Sent once the feedback has been seen, so the goal is still running when its feedback
      // arrives.
      worst = worst != NEX_RET_OK ? worst :
        nexa_action_send_result(served_, NEX_ACTION_GOAL_STATE_SUCCEEDED, &result);
      spin_until([&] {return done_;});
    });
  EXPECT_EQ(NEX_RET_OK, worst);
  EXPECT_TRUE(done_);
  EXPECT_EQ(1, feedback_count_);
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, result_.status);
  // SetUp made this sequence with 4 elements, so a size of 3 shows that the sent result was taken
  // into it.
  EXPECT_EQ(3u, result_.result.sequence.size);
  EXPECT_EQ(0, calls);
}

}  // namespace
