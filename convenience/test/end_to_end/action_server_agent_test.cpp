// The convenience action server in an executor, through the test agent,
// asked by a client-library action client that the test drives by hand.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "end_to_end/action_fixture.hpp"
#include "nex_action/action_client.h"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_server.h"

namespace
{

using namespace nexa_action_test;
using Handle = nexa_action_goal_handle_t;

// The server under test runs inside executor_, while peer_ is a plain client that no executor
// serves, so its answers only show up when take_answers polls for them after a pass. The server's
// callbacks and take_answers fill the maps below, and the tests compare these with the handles'
// own state. Goals are told apart by the first byte of their id, so a test must give each goal a
// different number. Each test calls add_server before it sends anything, because the pool size
// differs between tests.
class ActionServerAgentTest : public ActionAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ActionAgentTest::SetUp());
    ASSERT_EQ(NEX_RET_OK, nexa_action_server_init_default(
      &server_, &server_node_, &support_, &type_support_, "fibonacci"));
    const nex_action_client_options_t options = nex_action_client_get_default_options();
    ASSERT_EQ(NEX_RET_OK,
      nex_action_client_init(&peer_, &client_node_, &type_support_, "fibonacci", &options));
  }

  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_action_server_fini(&server_, &server_node_));
    // impl is still null when SetUp stopped before the client was created; there is nothing to
    // finish then.
    if (peer_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_action_client_fini(&peer_, &client_node_));
    }
    ActionAgentTest::TearDown();
  }

  void add_server(size_t goal_handles)
  {
    // The executor receives a bare pointer and a count, so the count must not exceed the three
    // request buffers behind it.
    ASSERT_LE(goal_handles, goal_requests_.size());
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_server(&executor_, &server_, goal_handles,
      goal_requests_.data(), sizeof(goal_requests_[0]), on_goal, on_cancel, this));
  }

  // Notes the order of the offers and which handle serves the goal. The answer depends on accept_
  // at the moment of the call; NEX_RET_OK here means the goal is refused, not that it is accepted.
  static nex_ret_t on_goal(Handle * handle, void * context)
  {
    auto * self = static_cast<ActionServerAgentTest *>(context);
    const uint8_t n = handle->goal_id.uuid[0];
    self->offered_.push_back(n);
    self->handles_[n] = handle;
    return self->accept_ ? NEX_RET_ACTION_GOAL_ACCEPTED : NEX_RET_OK;
  }

  // Counts the offer before answering, so rejected cancels are counted too.
  static bool on_cancel(Handle * handle, void * context)
  {
    auto * self = static_cast<ActionServerAgentTest *>(context);
    ++self->cancels_offered_[handle->goal_id.uuid[0]];
    return self->accept_cancel_;
  }

  // The peer's sends; each gives the request's sequence number.
  int64_t send_goal(uint8_t n, int32_t order = 5)
  {
    records_.goal_request.goal_id = goal_id(n);
    records_.goal_request.goal.order = order;
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK, nex_action_send_goal_request(&peer_, &records_.goal_request, &sequence));
    return sequence;
  }

  // Only sends the request. Use result_asked to wait until the server has it as well.
  int64_t ask_result(uint8_t n)
  {
    records_.result_request.goal_id = goal_id(n);
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK,
      nex_action_send_result_request(&peer_, &records_.result_request, &sequence));
    return sequence;
  }

  int64_t cancel(uint8_t n)
  {
    // Starting from the zero request keeps the stamp at zero, so the goal is named by its id
    // alone.
    records_.cancel_request = nex_action_get_zero_initialized_cancel_request();
    records_.cancel_request.goal_info.goal_id = goal_id(n);
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK,
      nex_action_send_cancel_request(&peer_, &records_.cancel_request, &sequence));
    return sequence;
  }

  // Takes whatever reached the peer.
  void take_answers()
  {
    // Each loop drains its queue until a take returns something other than NEX_RET_OK. Responses
    // are filed under the sequence number of their request, which lets a test tell the answers to
    // two requests for the same goal apart.
    tela_request_id_t header{};
    while (nex_action_take_goal_response(&peer_, &header, &records_.goal_response) == NEX_RET_OK) {
      accepted_[header.sequence_number] = records_.goal_response.accepted;
    }
    while (nex_action_take_cancel_response(&peer_, &header, &records_.cancel_response) ==
      NEX_RET_OK)
    {
      // Creates the entry if it is new, which is what ends the wait in cancel_answered, even when
      // the answer lists no goals.
      Cancel & c = cancels_[header.sequence_number];
      c.return_code = records_.cancel_response.return_code;
      for (size_t i = 0; i < records_.cancel_response.goals_canceling.size; ++i) {
        const action_msgs__msg__GoalInfo & goal = records_.cancel_response.goals_canceling.data[i];
        c.goals.push_back(goal.goal_id.uuid[0]);
        EXPECT_EQ(0, goal.stamp.sec);
        EXPECT_EQ(0u, goal.stamp.nanosec);
      }
    }
    while (nex_action_take_result_response(&peer_, &header, &records_.result_response) ==
      NEX_RET_OK)
    {
      results_[header.sequence_number] =
        Result{records_.result_response.status, values(records_.result_response.result.sequence)};
    }
    // Feedback answers no request and has no sequence number, so only the goal's number is kept,
    // in order of arrival.
    while (nex_action_take_feedback(&peer_, &records_.feedback) == NEX_RET_OK) {
      feedback_.push_back(records_.feedback.goal_id.uuid[0]);
    }
    // Status messages are taken and dropped; no test here looks at them.
    while (nex_action_take_status(&peer_, &records_.status) == NEX_RET_OK) {}
  }

  // Hides the base version of the same name, hence the qualified call. The condition is checked
  // before each pass, and the answers are taken after it, so the next check already sees what the
  // last pass delivered.
  bool spin_until(const std::function<bool()> & done)
  {
    return ActionAgentTest::spin_until(done, [this] {take_answers();});
  }
  void spin_for(int passes)
  {
    ActionAgentTest::spin_for(passes, [this] {take_answers();});
  }

  // Sends goal n and waits until the server answered it.
  void goal_answered(uint8_t n, bool accepted = true)
  {
    // Waiting for this very sequence number keeps an earlier goal's answer from ending the wait.
    const int64_t sequence = send_goal(n);
    ASSERT_TRUE(spin_until([&] {return accepted_.count(sequence) != 0u;})) << "goal " << int{n};
    ASSERT_EQ(accepted, accepted_[sequence]) << "goal " << int{n};
  }

  // Asks for goal n's result and waits until the server took the request.
  void result_asked(uint8_t n, int64_t * sequence = nullptr)
  {
    const int64_t sent = ask_result(n);
    if (sequence != nullptr) {
      *sequence = sent;
    }
    // Watches the server's own flag, because the peer gets no answer until the result is sent.
    // Goal n must have been offered before, or there is no handle to look at.
    ASSERT_TRUE(spin_until([&] {return handles_[n]->result_requested;})) << "goal " << int{n};
  }

  // Sends a result for goal n with `status`; its code.
  nex_ret_t finish(uint8_t n, int8_t status = NEX_ACTION_GOAL_STATE_SUCCEEDED)
  {
    // The result is a fixed sequence, unrelated to the order the goal asked for; tests compare
    // with fibonacci(4).
    assign(result_.result.sequence, fibonacci(4));
    // The map keeps the handle after its goal ended, so a test can also try to finish a goal whose
    // handle was released.
    return nexa_action_send_result(handles_.at(n), status, &result_);
  }

  // Cancels goal n and waits for the answer.
  struct Cancel
  {
    // No answer in these tests carries -1, so a cancel that was never answered fails the caller's
    // check of the code.
    int8_t return_code = -1;
    std::vector<uint8_t> goals;
  };
  // timeout_ns holds for the first pass only; later passes wait at most 10 ms. A long first pass
  // lets the cancel arrive while the server is still in the state the test prepared.
  Cancel cancel_answered(uint8_t n, int64_t timeout_ns = 10 * kMillisecond)
  {
    const int64_t sequence = cancel(n);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cancels_.count(sequence) == 0u && std::chrono::steady_clock::now() < deadline) {
      spin_once(timeout_ns);
      take_answers();
      timeout_ns = 10 * kMillisecond;
    }
    EXPECT_EQ(1u, cancels_.count(sequence)) << "cancel of goal " << int{n};
    // After a timeout this inserts and returns an empty Cancel with code -1.
    return cancels_[sequence];
  }

  // Looks for the handle, not the goal, in the server's used list: once goal 2 has taken over goal
  // 1's handle, in_use(1) is true again. The cast is needed because the method is const and the
  // list function takes a non-const pointer.
  bool in_use(uint8_t n) const
  {
    Handle * handle = handles_.at(n);
    return nexa_action_check_handle_in_list(
      const_cast<Handle **>(&server_.pool.used_goal_handles), handle);
  }

  struct Result
  {
    int8_t status;
    std::vector<int32_t> sequence;
  };

  nexa_action_server_t server_{};
  // Storage for the goals being served, lent to the executor; its size is the largest pool
  // add_server allows.
  std::array<example_interfaces__action__Fibonacci_SendGoal_Request, 3> goal_requests_{};
  nex_action_client_t peer_ = nex_action_get_zero_initialized_client();
  Records records_;
  // Kept apart from records_, so that a message the peer takes does not overwrite what the server
  // side prepared.
  Records server_records_;
  // An alias into server_records_, not a buffer of its own.
  example_interfaces__action__Fibonacci_GetResult_Response & result_ =
    server_records_.result_response;
  // Both switches are read at each callback, so a test can change them between goals.
  bool accept_ = true;
  bool accept_cancel_ = true;
  std::vector<uint8_t> offered_;
  // Entries outlive their goals; tests use the old pointers to see whether a handle was reused.
  std::map<uint8_t, Handle *> handles_;
  std::map<uint8_t, int> cancels_offered_;
  std::map<int64_t, bool> accepted_;
  std::map<int64_t, Cancel> cancels_;
  std::map<int64_t, Result> results_;
  std::vector<uint8_t> feedback_;
};

TEST_F(ActionServerAgentTest, APoolOfTwoOffersTwoGoalsAndTheThirdWaitsForAFreeHandle)
{
  ASSERT_NO_FATAL_FAILURE(add_server(2u));
  const int64_t first = send_goal(1);
  const int64_t second = send_goal(2);
  const int64_t third = send_goal(3);
  ASSERT_TRUE(spin_until([&] {return accepted_.count(first) + accepted_.count(second) == 2u;}));
  // Twenty more passes give the third goal the chance to be offered too early.
  spin_for(20);
  EXPECT_EQ((std::vector<uint8_t>{1, 2}), offered_);
  EXPECT_EQ(0u, accepted_.count(third)) << "the third goal waits";

  // Goal 1 ends; its handle is free after the next pass, and goal 3 comes.
  ASSERT_NO_FATAL_FAILURE(result_asked(1));
  ASSERT_EQ(NEX_RET_OK, finish(1));
  ASSERT_TRUE(spin_until([&] {return accepted_.count(third) != 0u;}));
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), offered_);
  EXPECT_TRUE(accepted_[third]);
  EXPECT_EQ(handles_[1], handles_[3]) << "goal 3 took the handle goal 1 left";
  ASSERT_TRUE(spin_until([&] {return results_.size() == 1u;}));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, results_.begin()->second.status);
  EXPECT_EQ(fibonacci(4), results_.begin()->second.sequence);
}

TEST_F(ActionServerAgentTest, ARejectedGoalIsAnsweredAndItsHandleFreedInTheSamePass)
{
  ASSERT_NO_FATAL_FAILURE(add_server(1u));
  accept_ = false;
  send_goal(1);
  ASSERT_TRUE(spin_until([&] {return !offered_.empty();}));
  // The wait ends right after the pass that ran the goal callback, with no other pass in between,
  // so the handle was freed within that pass.
  EXPECT_EQ(nullptr, server_.pool.used_goal_handles) << "free right after the goal callback";
  ASSERT_TRUE(spin_until([&] {return accepted_.size() == 1u;}));
  EXPECT_FALSE(accepted_.begin()->second);

  // The pool has one handle, so goal 2 can only be accepted if goal 1 gave it back.
  accept_ = true;
  ASSERT_NO_FATAL_FAILURE(goal_answered(2));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, handles_[2]->status);
}

TEST_F(ActionServerAgentTest, AResultIsSentOnlyOnceItsRequestArrived)
{
  ASSERT_NO_FATAL_FAILURE(add_server(1u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  EXPECT_EQ(NEXA_RET_ACTION_GOAL_NOT_RUNNING, finish(1));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, handles_[1]->status) << "nothing changed";

  ASSERT_NO_FATAL_FAILURE(result_asked(1));
  // The arrival of the result request is what moves the goal from accepted to executing.
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_EXECUTING, handles_[1]->status);
  ASSERT_EQ(NEX_RET_OK, finish(1, NEX_ACTION_GOAL_STATE_ABORTED));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ABORTED, handles_[1]->status);
  EXPECT_TRUE(in_use(1)) << "released by the next pass";
  EXPECT_EQ(NEXA_RET_ACTION_GOAL_NOT_RUNNING, finish(1)) << "a goal ends once";
  ASSERT_TRUE(spin_until([&] {return !results_.empty() && !in_use(1);}));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ABORTED, results_.begin()->second.status);
  // An ended goal whose handle is still in the used list gives NEXA_RET_ACTION_GOAL_NOT_RUNNING;
  // once the handle is released, the argument itself is invalid.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, finish(1)) << "the handle is no longer the goal's";
  records_.feedback.goal_id = goal_id(1);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_publish_feedback(handles_[1], &records_.feedback));
}

TEST_F(ActionServerAgentTest, SendResultRefusesEveryStatusButTheThreeEnds)
{
  ASSERT_NO_FATAL_FAILURE(add_server(1u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  ASSERT_NO_FATAL_FAILURE(result_asked(1));
  // The list leaves out 4, 5 and 6, the succeeded, canceled and aborted states.
  for (int8_t status : {-1, 0, 1, 2, 3, 7, 100}) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, finish(1, status)) << int{status};
  }
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_EXECUTING, handles_[1]->status);
  // Status 4 is valid, so only the null pointer can be the cause of the refusal.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_send_result(nullptr, 4, &result_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_send_result(handles_[1], 4, nullptr));
  // Works because the refused calls left the goal executing; canceled is accepted as an end
  // although no cancel was requested.
  EXPECT_EQ(NEX_RET_OK, finish(1, NEX_ACTION_GOAL_STATE_CANCELED));
}

TEST_F(ActionServerAgentTest, FeedbackCarriesTheGoalsId)
{
  ASSERT_NO_FATAL_FAILURE(add_server(2u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  ASSERT_NO_FATAL_FAILURE(goal_answered(2));
  assign(server_records_.feedback.feedback.sequence, fibonacci(3));
  // A wrong id on purpose: publishing must replace it with the id of the handle's goal, so the
  // peer sees 2 and not 9.
  server_records_.feedback.goal_id = goal_id(9);
  ASSERT_EQ(NEX_RET_OK, nexa_action_publish_feedback(handles_[2], &server_records_.feedback));
  ASSERT_TRUE(spin_until([&] {return !feedback_.empty();}));
  EXPECT_EQ(std::vector<uint8_t>{2}, feedback_);
}

// The answer to a cancel follows the goal's state: unknown, finished (still
// in use before its release), or cancelable.
TEST_F(ActionServerAgentTest, ACancelIsAnsweredByTheStateOfItsGoal)
{
  ASSERT_NO_FATAL_FAILURE(add_server(2u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  ASSERT_NO_FATAL_FAILURE(goal_answered(2));

  const Cancel unknown = cancel_answered(7);
  // The codes as these tests meet them: 0 accepted, 1 rejected by the application, 2 unknown goal,
  // 3 a goal that can no longer be canceled.
  EXPECT_EQ(2, unknown.return_code);
  EXPECT_TRUE(unknown.goals.empty());

  ASSERT_NO_FATAL_FAILURE(result_asked(1));
  ASSERT_EQ(NEX_RET_OK, finish(1));
  // The first pass waits for the cancel, and takes it before it releases
  // the finished goal.
  const Cancel finished = cancel_answered(1, 5000 * kMillisecond);
  EXPECT_EQ(3, finished.return_code);
  EXPECT_TRUE(finished.goals.empty());

  // Goal 2 is still only accepted, with no result request; it can be canceled from there.
  const Cancel accepted = cancel_answered(2);
  EXPECT_EQ(0, accepted.return_code);
  EXPECT_EQ(std::vector<uint8_t>{2}, accepted.goals);
  EXPECT_EQ(1, cancels_offered_[2]);
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELING, handles_[2]->status);
  EXPECT_TRUE(handles_[2]->goal_cancelled);
}

// Each cancel is offered once; a goal that stays canceling is not offered
// again at every later pass with a cancel request.
TEST_F(ActionServerAgentTest, EachCancelIsOfferedToTheApplicationOnce)
{
  ASSERT_NO_FATAL_FAILURE(add_server(2u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  ASSERT_EQ(0, cancel_answered(1).return_code);
  // Goal 8 does not exist; its cancel only brings another pass with a cancel request while goal 1
  // is canceling. Were goal 1 offered again, the count below would be above 1.
  EXPECT_EQ(2, cancel_answered(8).return_code);
  EXPECT_EQ(3, cancel_answered(1).return_code) << "a canceling goal cannot be canceled again";
  EXPECT_EQ(1, cancels_offered_[1]);
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELING, handles_[1]->status);

  // The canceling goal ends through its result like any other.
  ASSERT_NO_FATAL_FAILURE(result_asked(1));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELING, handles_[1]->status) << "the cancel is kept";
  ASSERT_EQ(NEX_RET_OK, finish(1, NEX_ACTION_GOAL_STATE_CANCELED));
  ASSERT_TRUE(spin_until([&] {return !results_.empty();}));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELED, results_.begin()->second.status);
}

// A rejected cancel puts the goal back where it was. On a handle that served
// a goal before, a result is then still refused until this goal's own result
// request arrived: it never goes to the earlier goal's request.
TEST_F(ActionServerAgentTest, ARejectedCancelPutsTheGoalBackWhereItWas)
{
  ASSERT_NO_FATAL_FAILURE(add_server(1u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  int64_t first = 0;
  ASSERT_NO_FATAL_FAILURE(result_asked(1, &first));
  ASSERT_EQ(NEX_RET_OK, finish(1));
  // Waits for the release too, because the pool's only handle must be free for goal 2.
  ASSERT_TRUE(spin_until([&] {return results_.count(first) != 0u && !in_use(1);}));

  accept_cancel_ = false;
  ASSERT_NO_FATAL_FAILURE(goal_answered(2));
  // The rest of the test means something only if goal 2 really sits on the handle that goal 1
  // used.
  ASSERT_EQ(handles_[1], handles_[2]);
  const Cancel rejected = cancel_answered(2);
  EXPECT_EQ(1, rejected.return_code);
  EXPECT_TRUE(rejected.goals.empty());
  EXPECT_FALSE(handles_[2]->goal_cancelled);
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, handles_[2]->status);
  // Goal 1's result request came in on this same handle, and it must not count for goal 2.
  EXPECT_EQ(NEXA_RET_ACTION_GOAL_NOT_RUNNING, finish(2));

  int64_t second = 0;
  ASSERT_NO_FATAL_FAILURE(result_asked(2, &second));
  EXPECT_EQ(1, cancel_answered(2).return_code);
  // The same rejection now leads back to executing, since the goal was executing when the cancel
  // came.
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_EXECUTING, handles_[2]->status);
  // A rejected cancel does not use up the offer: two requests, two offers.
  EXPECT_EQ(2, cancels_offered_[2]);
  ASSERT_EQ(NEX_RET_OK, finish(2));
  ASSERT_TRUE(spin_until([&] {return results_.count(second) != 0u;}));
  // Had goal 2's result gone to the first request, it would have overwritten that entry and left
  // only one.
  EXPECT_EQ(2u, results_.size()) << "each result went to its own goal's request";
}

// A result request for a goal that ended (and waits for its release) changes
// nothing: the handle is released and serves the next goal.
TEST_F(ActionServerAgentTest, AResultRequestForAnEndedGoalDoesNotHoldItsHandle)
{
  ASSERT_NO_FATAL_FAILURE(add_server(1u));
  ASSERT_NO_FATAL_FAILURE(goal_answered(1));
  ASSERT_NO_FATAL_FAILURE(result_asked(1));
  ASSERT_EQ(NEX_RET_OK, finish(1));
  // result_asked would be no use here: the flag is already set from the first request, so it would
  // return without waiting.
  ask_result(1);
  // Waits up to five seconds for the late request, so that it can be taken while the ended goal
  // still has its handle.
  spin_once(5000 * kMillisecond);
  ASSERT_TRUE(spin_until([&] {return !in_use(1);}));
  ASSERT_NO_FATAL_FAILURE(goal_answered(2));
}

}  // namespace
