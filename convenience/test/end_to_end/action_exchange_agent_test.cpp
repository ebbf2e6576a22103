// A convenience action server and client in one executor, through the test
// agent: a timer computes each accepted goal one Fibonacci number per tick,
// publishing the numbers so far as feedback, and the client sees its goals
// through to their results, one of them canceled half way; all of it again
// with the agent losing one datagram in five each way.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "daxwire_client/xrce_protocol.h"
#include "end_to_end/action_fixture.hpp"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_client.h"
#include "nexa/action_server.h"

namespace
{

using namespace nexa_action_test;
using Handle = nexa_action_goal_handle_t;

class ActionExchangeTest : public ActionAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ActionAgentTest::SetUp());
    self_ = this;
    ASSERT_EQ(NEX_RET_OK, nexa_action_server_init_default(
      &server_, &server_node_, &support_, &type_support_, "fibonacci"));
    ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(
      &client_, &client_node_, &type_support_, "fibonacci"));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_server(&executor_, &server_, 2u,
      goal_requests_.data(), sizeof(goal_requests_[0]), on_goal_request, on_cancel_request, this));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_client(&executor_, &client_, 2u,
      &mine_.result_response, &mine_.feedback, on_goal_answer, on_feedback, on_result,
      on_cancel_answer, this));
    ASSERT_EQ(NEX_RET_OK, nexa_timer_init_default(&timer_, &support_, 20 * kMillisecond, on_tick));
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_timer(&executor_, &timer_));
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer_));
    EXPECT_EQ(NEX_RET_OK, nexa_action_client_fini(&client_, &client_node_));
    EXPECT_EQ(NEX_RET_OK, nexa_action_server_fini(&server_, &server_node_));
    ActionAgentTest::TearDown();
    self_ = nullptr;
  }

  // The server's side.
  static nex_ret_t on_goal_request(Handle * handle, void *)
  {
    const auto * request =
      static_cast<const example_interfaces__action__Fibonacci_SendGoal_Request *>(
      handle->goal_request);
    self_->steps_[handle] = 0;
    return request->goal.order > 0 && request->goal.order <= static_cast<int32_t>(kRoom) ?
           NEX_RET_ACTION_GOAL_ACCEPTED : NEX_RET_OK;
  }

  static bool on_cancel_request(Handle *, void *) {return true;}

  // Computes the next number of every running goal whose last feedback the
  // client has seen, so that no more samples are on their way than the
  // middleware buffers; a goal that has all its numbers, or is canceling,
  // sends its result once the client asked for it.
  static void on_tick(nex_timer_t *, int64_t)
  {
    ActionExchangeTest & t = *self_;
    for (Handle * h = t.server_.pool.used_goal_handles; h != nullptr; h = h->next) {
      if (h->status < NEX_ACTION_GOAL_STATE_ACCEPTED || h->status > NEX_ACTION_GOAL_STATE_CANCELING) {
        continue;
      }
      const auto * request =
        static_cast<const example_interfaces__action__Fibonacci_SendGoal_Request *>(
        h->goal_request);
      int32_t & steps = t.steps_[h];
      auto & result = t.theirs_.result_response;
      if (h->status == NEX_ACTION_GOAL_STATE_CANCELING || steps == request->goal.order) {
        assign(result.result.sequence, fibonacci(steps));
        const int8_t status = h->status == NEX_ACTION_GOAL_STATE_CANCELING ?
          NEX_ACTION_GOAL_STATE_CANCELED : NEX_ACTION_GOAL_STATE_SUCCEEDED;
        const nex_ret_t ret = nexa_action_send_result(h, status, &result);
        EXPECT_TRUE(ret == NEX_RET_OK || ret == NEXA_RET_ACTION_GOAL_NOT_RUNNING) << ret;
        continue;
      }
      if (t.seen(h->goal_id) < steps) {
        continue;
      }
      auto & feedback = t.theirs_.feedback;
      assign(feedback.feedback.sequence, fibonacci(steps + 1));
      // An unconfirmed feedback is sent again at a later tick.
      if (nexa_action_publish_feedback(h, &feedback) == NEX_RET_OK) {
        ++steps;
      }
    }
  }

  // The client's side.
  struct Goal
  {
    Handle * handle = nullptr;
    int answers = 0;
    bool accepted = false;
    std::vector<std::vector<int32_t>> feedback;
    int8_t status = -1;
    std::vector<int32_t> result;
    std::vector<bool> cancel_answers;
  };

  static Goal & goal_of(const Handle * handle)
  {
    for (auto & entry : self_->goals_) {
      if (entry.second.handle == handle && entry.second.status < 0) {
        return entry.second;
      }
    }
    ADD_FAILURE() << "an answer for no goal in flight";
    return self_->goals_[-1];
  }

  int32_t seen(const unique_identifier_msgs__msg__UUID & id)
  {
    for (auto & entry : goals_) {
      if (entry.second.handle != nullptr && entry.second.status < 0 &&
        same_id(entry.second.handle->goal_id, id))
      {
        return static_cast<int32_t>(entry.second.feedback.size());
      }
    }
    return 0;
  }

  static void on_goal_answer(Handle * handle, bool accepted, void *)
  {
    Goal & goal = goal_of(handle);
    ++goal.answers;
    goal.accepted = accepted;
  }

  static void on_feedback(Handle * handle, void * feedback, void *)
  {
    const auto * message =
      static_cast<const example_interfaces__action__Fibonacci_FeedbackMessage *>(feedback);
    goal_of(handle).feedback.push_back(values(message->feedback.sequence));
  }

  static void on_result(Handle * handle, void * result, void *)
  {
    const auto * response =
      static_cast<const example_interfaces__action__Fibonacci_GetResult_Response *>(result);
    Goal & goal = goal_of(handle);
    goal.result = values(response->result.sequence);
    goal.status = response->status;
  }

  static void on_cancel_answer(Handle * handle, bool cancelled, void *)
  {
    goal_of(handle).cancel_answers.push_back(cancelled);
  }

  Goal & send(int n, int32_t order)
  {
    auto & request = requests_.at(static_cast<size_t>(n));
    request.goal.order = order;
    Goal & goal = goals_[n];
    EXPECT_EQ(NEX_RET_OK, nexa_action_send_goal_request(&client_, &request, &goal.handle));
    return goal;
  }

  // Goal n of `order` runs to its result: every number as feedback, in
  // order, the last feedback the whole sequence.
  void run_goal(int n, int32_t order)
  {
    SCOPED_TRACE("goal " + std::to_string(n));
    Goal & goal = send(n, order);
    ASSERT_TRUE(spin_until([&] {return goal.status >= 0;}));
    EXPECT_EQ(1, goal.answers);
    EXPECT_TRUE(goal.accepted);
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, goal.status);
    EXPECT_EQ(fibonacci(order), goal.result);
    // A feedback the agent did not confirm in time is sent again, so a
    // number may come twice; none is missing or out of order.
    std::vector<std::vector<int32_t>> numbers;
    for (const auto & feedback : goal.feedback) {
      if (numbers.empty() || numbers.back() != feedback) {
        numbers.push_back(feedback);
      }
    }
    ASSERT_EQ(static_cast<size_t>(order), numbers.size());
    for (size_t k = 0; k < numbers.size(); ++k) {
      EXPECT_EQ(fibonacci(static_cast<int32_t>(k + 1)), numbers[k]);
    }
  }

  // Goal n is canceled after half its numbers and ends canceled with them.
  void run_cancel(int n, int32_t order)
  {
    SCOPED_TRACE("cancel of goal " + std::to_string(n));
    Goal & goal = send(n, order);
    ASSERT_TRUE(spin_until([&] {return goal.feedback.size() >= static_cast<size_t>(order / 2);}));
    ASSERT_EQ(NEX_RET_OK, nexa_action_send_cancel_request(goal.handle));
    ASSERT_TRUE(spin_until([&] {return goal.status >= 0;}));
    EXPECT_EQ(std::vector<bool>{true}, goal.cancel_answers);
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELED, goal.status);
    EXPECT_LT(goal.result.size(), static_cast<size_t>(order) + 1u);
    EXPECT_EQ(fibonacci(static_cast<int32_t>(goal.result.size()) - 1), goal.result);
  }

  // A goal the server refuses, then the pool is free for the next.
  void run_rejected(int n)
  {
    Goal & goal = send(n, 0);
    ASSERT_TRUE(spin_until([&] {return goal.answers == 1;}));
    EXPECT_FALSE(goal.accepted);
    goal.status = 0;  // done
  }

  static ActionExchangeTest * self_;
  nexa_action_server_t server_{};
  nexa_action_client_t client_{};
  nex_timer_t timer_ = nex_get_zero_initialized_timer();
  std::array<example_interfaces__action__Fibonacci_SendGoal_Request, 2> goal_requests_{};
  std::array<example_interfaces__action__Fibonacci_SendGoal_Request, 8> requests_{};
  Records mine_;    // the client application's buffers
  Records theirs_;  // the server application's
  std::map<const Handle *, int32_t> steps_;
  std::map<int, Goal> goals_;
};

ActionExchangeTest * ActionExchangeTest::self_ = nullptr;

TEST_F(ActionExchangeTest, GoalsRunToTheirResultsAndACancelEndsOneHalfWay)
{
  ASSERT_NO_FATAL_FAILURE(run_goal(0, 10));
  ASSERT_NO_FATAL_FAILURE(run_cancel(1, 10));
  ASSERT_NO_FATAL_FAILURE(run_rejected(2));
  ASSERT_NO_FATAL_FAILURE(run_goal(3, 3));
}

TEST_F(ActionExchangeTest, TheExchangeCompletesWhenTheAgentDropsOneDatagramInFive)
{
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.incoming.drop = 0.2;
  faults.outgoing.drop = 0.2;
  faults.seed = 25u;
  agent().set_faults(faults);
  agent().clear_log();
  ASSERT_NO_FATAL_FAILURE(run_goal(0, 6));
  ASSERT_NO_FATAL_FAILURE(run_cancel(1, 8));
  ASSERT_NO_FATAL_FAILURE(run_rejected(2));
  ASSERT_NO_FATAL_FAILURE(run_goal(3, 5));
  EXPECT_GT(agent().count(DAX_SUBMSG_ID_HEARTBEAT), 0u) << "the loss made the client resend";
}

}  // namespace
