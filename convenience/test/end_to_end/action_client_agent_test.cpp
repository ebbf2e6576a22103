// The convenience action client in an executor, through the test agent,
// answered by a client-library action server that the test drives by hand.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "end_to_end/action_fixture.hpp"
#include "nex_action/action_server.h"
#include "nex_action/goal_state_machine.h"
#include "nexa/action_client.h"

namespace
{

using namespace nexa_action_test;
using Handle = nexa_action_goal_handle_t;
using Id = std::array<uint8_t, 16>;

// Drives the action client through whole goals, with the peer answering as each test tells it to.
// A test knows its goals by small numbers: send stores the id a goal got in names_, and both the
// client's callbacks and take_requests use that map to file what arrives under the number.
// Spinning runs the executor and take_requests in turn, so a test sends, spins until a map shows
// the message, answers, and spins again. The add_client call has to come before the first send,
// since it makes the pool.
Id id_of(const unique_identifier_msgs__msg__UUID & uuid)
{
  Id id{};
  std::memcpy(id.data(), uuid.uuid, id.size());
  return id;
}

class ActionClientAgentTest : public ActionAgentTest
{
protected:
  // Client and server meet through the same action name and type support. The client is not added
  // to the executor yet, because the tests choose their own pool sizes.
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(ActionAgentTest::SetUp());
    ASSERT_EQ(NEX_RET_OK, nexa_action_client_init_default(
      &client_, &client_node_, &type_support_, "fibonacci"));
    const nex_action_server_options_t options = nex_action_server_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_action_server_init(
      &peer_, &server_node_, &support_.clock, &type_support_, "fibonacci", &options));
  }

  // Both ends are finalised while the base class still has their nodes.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nexa_action_client_fini(&client_, &client_node_));
    EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&peer_, &server_node_));
    ActionAgentTest::TearDown();
  }

  // One result buffer and one feedback buffer serve the whole pool, so a callback has to copy what
  // it wants to keep. The fixture goes along as context for the static callbacks.
  void add_client(size_t goal_handles, bool with_feedback_callback = true)
  {
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_action_client(&executor_, &client_, goal_handles,
      &mine_.result_response, &mine_.feedback, on_goal,
      with_feedback_callback ? on_feedback : nullptr, on_result, on_cancel, this));
  }

  // The goal the application knows as n, by the id its handle got.
  int name_of(const Handle * handle) const
  {
    // An id that send did not record gives -1, so a callback for an unknown goal shows up in the
    // records under that number.
    const auto found = names_.find(id_of(handle->goal_id));
    return found == names_.end() ? -1 : found->second;
  }

  static void on_goal(Handle * handle, bool accepted, void * context)
  {
    auto * self = static_cast<ActionClientAgentTest *>(context);
    self->answers_[self->name_of(handle)] = accepted;
  }

  static void on_feedback(Handle * handle, void * feedback, void * context)
  {
    auto * self = static_cast<ActionClientAgentTest *>(context);
    const auto * message =
      static_cast<const example_interfaces__action__Fibonacci_FeedbackMessage *>(feedback);
    // values copies the sequence out, because the next feedback message is read into the same
    // buffer.
    self->feedback_.emplace_back(self->name_of(handle), values(message->feedback.sequence));
  }

  static void on_result(Handle * handle, void * result, void * context)
  {
    auto * self = static_cast<ActionClientAgentTest *>(context);
    const auto * response =
      static_cast<const example_interfaces__action__Fibonacci_GetResult_Response *>(result);
    self->results_[self->name_of(handle)] = {response->status, values(response->result.sequence)};
  }

  static void on_cancel(Handle * handle, bool cancelled, void * context)
  {
    auto * self = static_cast<ActionClientAgentTest *>(context);
    self->cancelled_.emplace_back(self->name_of(handle), cancelled);
  }

  // The application sends goal n.
  Handle * send(int n, int32_t order = 5)
  {
    // The request lives in the fixture because the handle keeps its address after the send. The
    // array has four entries, so n runs from 0 to 3.
    requests_.at(static_cast<size_t>(n)).goal.order = order;
    Handle * handle = nullptr;
    EXPECT_EQ(NEX_RET_OK,
      nexa_action_send_goal_request(&client_, &requests_.at(static_cast<size_t>(n)), &handle));
    // Recorded before the next spin, so the id is known by the time the peer or a callback looks
    // it up.
    if (handle != nullptr) {
      names_[id_of(handle->goal_id)] = n;
    }
    return handle;
  }

  // The peer takes whatever requests reached it.
  void take_requests()
  {
    // One header and the records in theirs_ are reused for each take, so what is kept is copied
    // into the maps. The lookups rely on send having stored the id already.
    tela_request_id_t header{};
    auto & goal = theirs_.goal_request;
    while (nex_action_take_goal_request(&peer_, &header, &goal) == NEX_RET_OK) {
      goals_[names_[id_of(goal.goal_id)]] = {header, goal};
    }
    auto & result = theirs_.result_request;
    while (nex_action_take_result_request(&peer_, &header, &result) == NEX_RET_OK) {
      result_requests_[names_[id_of(result.goal_id)]] = header;
    }
    auto & cancel = theirs_.cancel_request;
    while (nex_action_take_cancel_request(&peer_, &header, &cancel) == NEX_RET_OK) {
      cancel_requests_[names_[id_of(cancel.goal_info.goal_id)]] = header;
    }
  }

  // Replaces the base version so that the peer takes its requests between passes. It is not in the
  // executor, so nothing else would take them.
  bool spin_until(const std::function<bool()> & done)
  {
    return ActionAgentTest::spin_until(done, [this] {take_requests();});
  }
  void spin_for(int passes)
  {
    ActionAgentTest::spin_for(passes, [this] {take_requests();});
  }

  // The peer answers goal n's request.
  void answer_goal(int n, bool accepted)
  {
    // The answer needs the header of the request, so this waits until the peer has it.
    ASSERT_TRUE(spin_until([&] {return goals_.count(n) != 0u;})) << "goal " << n;
    theirs_.goal_response.accepted = accepted;
    EXPECT_EQ(NEX_RET_OK,
      nex_action_send_goal_response(&peer_, &goals_[n].first, &theirs_.goal_response));
  }

  // Goal n is sent, accepted, and its result asked for.
  void accepted(int n)
  {
    // The test sends just the goal. The client asks for the result by itself once the goal is
    // accepted, so a result request at the peer shows that the acceptance was handled.
    send(n);
    ASSERT_NO_FATAL_FAILURE(answer_goal(n, true));
    ASSERT_TRUE(spin_until([&] {return result_requests_.count(n) != 0u;})) << "goal " << n;
    EXPECT_TRUE(answers_.at(n));
  }

  void send_result(int n, int8_t status, int32_t order)
  {
    // Does not spin: the result request must have arrived, as after accepted(n), or at() throws.
    theirs_.result_response.status = status;
    assign(theirs_.result_response.result.sequence, fibonacci(order));
    EXPECT_EQ(NEX_RET_OK, nex_action_send_result_response(
      &peer_, &result_requests_.at(n), &theirs_.result_response));
  }

  // The peer answers goal n's cancel request, listing `listed`.
  void answer_cancel(int n, int8_t return_code, const std::vector<int> & listed)
  {
    ASSERT_TRUE(spin_until([&] {return cancel_requests_.count(n) != 0u;})) << "goal " << n;
    // Storage for the response's list, which points here until it is sent. It has two entries, so
    // listed may name at most two goals.
    std::array<action_msgs__msg__GoalInfo, 2> goals{};
    action_msgs__srv__CancelGoal_Response response{};
    response.return_code = return_code;
    response.goals_canceling.data = goals.data();
    response.goals_canceling.size = listed.size();
    response.goals_canceling.capacity = goals.size();
    // names_ maps ids to numbers, so finding the id of a number means going through the map.
    for (size_t i = 0; i < listed.size(); ++i) {
      for (const auto & name : names_) {
        if (name.second == listed[i]) {
          std::memcpy(goals[i].goal_id.uuid, name.first.data(), name.first.size());
        }
      }
    }
    EXPECT_EQ(NEX_RET_OK, nex_action_send_cancel_response(&peer_, &cancel_requests_[n], &response));
  }

  void publish_feedback(int n, int32_t order)
  {
    // Feedback answers no request and carries the goal's id instead, which is looked up here from
    // its number.
    for (const auto & name : names_) {
      if (name.second == n) {
        std::memcpy(theirs_.feedback.goal_id.uuid, name.first.data(), name.first.size());
      }
    }
    assign(theirs_.feedback.feedback.sequence, fibonacci(order));
    EXPECT_EQ(NEX_RET_OK, nex_action_publish_feedback(&peer_, &theirs_.feedback));
  }

  bool is_free(const Handle * handle) const
  {
    for (const Handle * h = client_.pool.free_goal_handles; h != nullptr; h = h->next) {
      if (h == handle) {
        return true;
      }
    }
    return false;
  }

  using Feedback = std::pair<int, std::vector<int32_t>>;
  using Result = std::pair<int8_t, std::vector<int32_t>>;

  nexa_action_client_t client_{};
  nex_action_server_t peer_ = nex_action_get_zero_initialized_server();
  Records mine_;    // the application's result and feedback buffers
  Records theirs_;  // the peer's records
  std::array<example_interfaces__action__Fibonacci_SendGoal_Request, 4> requests_{};
  std::map<Id, int> names_;
  std::map<int, bool> answers_;
  std::vector<Feedback> feedback_;
  std::map<int, Result> results_;
  std::vector<std::pair<int, bool>> cancelled_;
  // The header is needed to answer the goal, and the copy of the request lets a test check what
  // arrived.
  std::map<int, std::pair<tela_request_id_t, example_interfaces__action__Fibonacci_SendGoal_Request>>
  goals_;
  std::map<int, tela_request_id_t> result_requests_;
  std::map<int, tela_request_id_t> cancel_requests_;
};

TEST_F(ActionClientAgentTest, AnAcceptedGoalGetsItsResultAndFreesItsHandle)
{
  ASSERT_NO_FATAL_FAILURE(add_client(1u));
  Handle * handle = send(0, 7);
  ASSERT_NE(nullptr, handle);
  ASSERT_NO_FATAL_FAILURE(answer_goal(0, true));
  EXPECT_EQ(7, goals_[0].second.goal.order);
  ASSERT_TRUE(spin_until([&] {return result_requests_.count(0) != 0u;}));
  // The client has taken the acceptance into the handle's status by the time its result request
  // arrives.
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, handle->status);
  send_result(0, NEX_ACTION_GOAL_STATE_SUCCEEDED, 7);
  ASSERT_TRUE(spin_until([&] {return results_.count(0) != 0u;}));
  EXPECT_EQ(Result(NEX_ACTION_GOAL_STATE_SUCCEEDED, fibonacci(7)), results_[0]);
  // The handle can still be compared after its release, because the pool's array stays until the
  // client is finalised.
  EXPECT_TRUE(is_free(handle));

  // The next goal's id is the previous one plus one.
  Handle * next = send(1);
  ASSERT_NO_FATAL_FAILURE(answer_goal(1, true));
  const Id first = id_of(goals_[0].second.goal_id);
  const Id second = id_of(goals_[1].second.goal_id);
  EXPECT_EQ(0, std::memcmp(first.data(), second.data(), 8u)) << "same upper half";
  uint64_t lower_first = 0u, lower_second = 0u;
  std::memcpy(&lower_first, first.data() + 8, 8u);
  std::memcpy(&lower_second, second.data() + 8, 8u);
  EXPECT_EQ(lower_first + 1u, lower_second);
  EXPECT_EQ(second, id_of(next->goal_id));
}

TEST_F(ActionClientAgentTest, ARejectedGoalFreesAPoolOfOneForTheNextGoal)
{
  ASSERT_NO_FATAL_FAILURE(add_client(1u));
  Handle * handle = send(0);
  ASSERT_NO_FATAL_FAILURE(answer_goal(0, false));
  ASSERT_TRUE(spin_until([&] {return answers_.count(0) != 0u;}));
  EXPECT_FALSE(answers_[0]);
  EXPECT_TRUE(is_free(handle)) << "free right after the goal callback";
  // The second goal runs to its end in the same single handle, which shows that the rejection left
  // it usable.
  ASSERT_NO_FATAL_FAILURE(accepted(1));
  send_result(1, NEX_ACTION_GOAL_STATE_ABORTED, 2);
  ASSERT_TRUE(spin_until([&] {return results_.count(1) != 0u;}));
  EXPECT_EQ(Result(NEX_ACTION_GOAL_STATE_ABORTED, fibonacci(2)), results_[1]);
  EXPECT_EQ(0u, result_requests_.count(0)) << "no result is asked for a rejected goal";
}

TEST_F(ActionClientAgentTest, FeedbackReachesOnlyItsOwnGoal)
{
  ASSERT_NO_FATAL_FAILURE(add_client(2u));
  ASSERT_NO_FATAL_FAILURE(accepted(0));
  ASSERT_NO_FATAL_FAILURE(accepted(1));
  publish_feedback(1, 3);
  // Waiting before the next message keeps the order of the records fixed.
  ASSERT_TRUE(spin_until([&] {return feedback_.size() == 1u;}));
  publish_feedback(0, 4);
  ASSERT_TRUE(spin_until([&] {return feedback_.size() == 2u;}));
  names_[Id{}] = 3;  // a goal that is not this client's
  // Sent ahead of goal 1's message, so if it were delivered it would be an entry of its own in the
  // list compared below.
  publish_feedback(3, 5);
  publish_feedback(1, 6);
  ASSERT_TRUE(spin_until([&] {return feedback_.size() == 3u;}));
  // A few more passes give an unwanted delivery time to show up.
  spin_for(5);
  EXPECT_EQ((std::vector<Feedback>{{1, fibonacci(3)}, {0, fibonacci(4)}, {1, fibonacci(6)}}),
    feedback_);
}

TEST_F(ActionClientAgentTest, TheCancelCallbackTellsWhetherTheGoalWasListed)
{
  ASSERT_NO_FATAL_FAILURE(add_client(2u));
  ASSERT_NO_FATAL_FAILURE(accepted(0));
  ASSERT_NO_FATAL_FAILURE(accepted(1));
  // The head of the used list is the goal sent last, so this is goal 1 and its next is goal 0.
  Handle * handle = client_.pool.used_goal_handles;
  ASSERT_EQ(1, name_of(handle));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nexa_action_send_cancel_request(nullptr));
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_cancel_request(handle));
  // Code 0 with goal 1 in the list makes the callback say true. The answer to goal 0 below has
  // code 1 and an empty list, and gives false.
  ASSERT_NO_FATAL_FAILURE(answer_cancel(1, 0, {1}));
  ASSERT_TRUE(spin_until([&] {return cancelled_.size() == 1u;}));
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_cancel_request(handle->next));
  ASSERT_NO_FATAL_FAILURE(answer_cancel(0, 1, {}));
  ASSERT_TRUE(spin_until([&] {return cancelled_.size() == 2u;}));
  EXPECT_EQ((std::vector<std::pair<int, bool>>{{1, true}, {0, false}}), cancelled_);
}

// The goal that asked for a cancel got its result (and left) before the
// answer came; the answer lists another goal of this client. Nobody is told,
// and nothing is touched.
TEST_F(ActionClientAgentTest, ACancelAnswerForAGoalThatLeftTouchesNothing)
{
  ASSERT_NO_FATAL_FAILURE(add_client(2u));
  ASSERT_NO_FATAL_FAILURE(accepted(0));
  ASSERT_NO_FATAL_FAILURE(accepted(1));
  Handle * first = client_.pool.used_goal_handles->next;
  ASSERT_EQ(0, name_of(first));
  ASSERT_EQ(NEX_RET_OK, nexa_action_send_cancel_request(first));
  // The peer must hold the cancel request before the result goes out, so that it can still answer
  // once the goal has left.
  ASSERT_TRUE(spin_until([&] {return cancel_requests_.count(0) != 0u;}));
  send_result(0, NEX_ACTION_GOAL_STATE_SUCCEEDED, 3);
  ASSERT_TRUE(spin_until([&] {return results_.count(0) != 0u;}));
  // The answer belongs to goal 0's request but lists goal 1. A client that went by the listed ids
  // would call back for goal 1.
  ASSERT_NO_FATAL_FAILURE(answer_cancel(0, 0, {1}));
  // That nothing happens cannot be waited for, so a fixed number of passes stands in.
  spin_for(20);
  EXPECT_TRUE(cancelled_.empty());
  // Goal 1 still gets its result, so its handle was not disturbed.
  send_result(1, NEX_ACTION_GOAL_STATE_SUCCEEDED, 4);
  ASSERT_TRUE(spin_until([&] {return results_.count(1) != 0u;}));
  EXPECT_EQ(Result(NEX_ACTION_GOAL_STATE_SUCCEEDED, fibonacci(4)), results_[1]);
}

// Status messages, and feedback when no callback wants it, are taken and
// dropped in the pass they arrive: they leave the executor idle and the
// middleware's sample buffers free for the result.
TEST_F(ActionClientAgentTest, StatusAndUnwantedFeedbackAreDroppedAtOnce)
{
  // The false leaves out the feedback callback; the buffer for feedback is still passed.
  ASSERT_NO_FATAL_FAILURE(add_client(1u, false));
  ASSERT_NO_FATAL_FAILURE(accepted(0));
  action_msgs__msg__GoalStatusArray & status = theirs_.status;
  status.status_list.size = 1u;
  status.status_list.data[0].status = NEX_ACTION_GOAL_STATE_EXECUTING;
  for (int32_t order = 1; order <= 3; ++order) {
    publish_feedback(0, order);
    EXPECT_EQ(NEX_RET_OK, nex_action_publish_status(&peer_, &status));
    spin_for(3);
  }
  // A status message with an empty list has to be taken like the others.
  status.status_list.size = 0u;
  EXPECT_EQ(NEX_RET_OK, nex_action_publish_status(&peer_, &status));
  spin_for(3);
  spin_once(0);
  // The flags show that the messages were really taken. An empty feedback_ alone would also fit
  // messages still waiting.
  EXPECT_FALSE(client_.feedback_ready);
  EXPECT_FALSE(client_.status_ready);
  EXPECT_TRUE(feedback_.empty());

  send_result(0, NEX_ACTION_GOAL_STATE_SUCCEEDED, 3);
  ASSERT_TRUE(spin_until([&] {return results_.count(0) != 0u;}));
}

}  // namespace
