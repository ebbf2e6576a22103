// A convenience action server and client in one executor, through the test
// agent: the server sends a burst of feedback messages, more than the
// middleware buffers, then the result, to a client that spins only now and
// then; the result arrives every time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/action_fixture.hpp"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_client.h"
#include "nexa/action_server.h"

namespace
{

using namespace nexa_action_test;
using Handle = nexa_action_goal_handle_t;

class ActionDeliveryTest : public ActionAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ActionAgentTest::SetUp());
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
    ActionAgentTest::TearDown();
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

  // Passes of the executor 50 ms apart until `done` holds.
  bool spin_every_fifty_milliseconds_until(const std::function<bool()> & done)
  {
    return spin_until(done, [] {std::this_thread::sleep_for(std::chrono::milliseconds(50));});
  }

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
