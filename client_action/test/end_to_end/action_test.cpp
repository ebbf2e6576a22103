// An action client and an action server on two nodes of one context, through
// the test agent: goals run to their results with feedback and status,
// cancels, results asked for unknown goals, and all of it again with the
// agent losing one datagram in five each way.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "action_client_impl.hpp"
#include "action_server_impl.hpp"
#include "daxwire_client/xrce_protocol.h"
#include "nex/graph.h"
#include "nex/time.h"
#include "nex/wait_set.h"
#include "nex_action/action_client.h"
#include "nex_action/action_server.h"
#include "nex_action/graph.h"
#include "zal_testing/fibonacci_action.hpp"
#include "zal_testing/nex_agent_fixture.hpp"

namespace
{

using namespace fibonacci_test;

// Runs both ends of the action in one thread, turn by turn. Each spin_once waits on a shared wait
// set, lets FibonacciServer answer what came, moves what the client received into ClientLog, and
// then advances the computing goals. The run_ scenarios send a request and spin until the log
// holds the matching entry, found by sequence number or goal number, before checking it. Goals are
// told apart by the first byte of their id, so a number must not be reused within a test. The
// lossy test runs the same scenarios after raising time-outs and turning on the faults.
constexpr int64_t kMillisecond = 1000 * 1000;
// A scenario gives up after this long without reaching its end.
constexpr auto kPatience = std::chrono::seconds(20);

// The server side: accepts every goal, answers cancels and result requests,
// and computes each goal one number per step, publishing the numbers so far
// as feedback.
class FibonacciServer
{
public:
  // Only keeps the pointer and does not own the server, so it may be built before the server is
  // initialized.
  explicit FibonacciServer(nex_action_server_t * server) : server_(server) {}

  // Takes and answers what the wait found ready.
  void serve(bool goal, bool cancel, bool result, bool expired)
  {
    // Goals go first: when a goal and a cancel or result request for it are found by the same
    // wait, the goal is already in goals_ when the later handlers look it up.
    if (goal) {
      take_goals();
    }
    if (cancel) {
      take_cancels();
    }
    if (result) {
      take_result_requests();
    }
    if (expired) {
      EXPECT_EQ(NEX_RET_OK, nex_action_expire_goals(server_, nullptr, 0u, nullptr));
    }
  }

  // Goal `n` computes its next number; the last one succeeds it.
  void step(uint8_t n)
  {
    // at() throws for a number that was never accepted; spin_once passes only numbers it got from
    // executing().
    Goal & goal = goals_.at(n);
    ++goal.steps;
    records_.feedback.goal_id = goal_id(n);
    assign(records_.feedback.feedback.sequence, fibonacci(goal.steps));
    EXPECT_EQ(NEX_RET_OK, nex_action_publish_feedback(server_, &records_.feedback));
    // Counted before the check, so an order must be at least 1. With order 6, steps 1 to 5 only
    // publish, and the sixth publishes all six numbers and then ends the goal.
    if (goal.steps == goal.order) {
      finish(n, NEX_ACTION_GOAL_EVENT_SUCCEED);
    }
  }

  // Every canceling goal ends canceled.
  void finish_canceling()
  {
    // finish changes a goal's state but neither adds nor removes map entries, so calling it inside
    // this loop is valid.
    for (auto & entry : goals_) {
      if (state(entry.first) == NEX_ACTION_GOAL_STATE_CANCELING) {
        finish(entry.first, NEX_ACTION_GOAL_EVENT_CANCELED);
      }
    }
  }

  nex_action_goal_state_t state(uint8_t n) const
  {
    // Asked of the handle each time rather than kept in Goal, so it cannot drift from the server's
    // view. If the call fails the caller gets UNKNOWN and not a stray value.
    nex_action_goal_state_t state = NEX_ACTION_GOAL_STATE_UNKNOWN;
    EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_get_status(goals_.at(n).handle, &state));
    return state;
  }

  // The goals that still compute, with the feedback published for each.
  std::map<uint8_t, int32_t> executing() const
  {
    // Returns a copy, so the caller can step goals, and thereby end them, while walking the
    // result.
    std::map<uint8_t, int32_t> running;
    for (const auto & entry : goals_) {
      if (state(entry.first) == NEX_ACTION_GOAL_STATE_EXECUTING) {
        running[entry.first] = entry.second.steps;
      }
    }
    return running;
  }

private:
  // What is kept for each accepted goal. `steps` counts the feedback messages published so far and
  // also sets the length of the result.
  struct Goal
  {
    nex_action_goal_handle_t * handle = nullptr;
    int32_t order = 0;
    int32_t steps = 0;
    // True from the arrival of a result request until its answer. While it is true, result_header
    // says whom to answer when the goal ends.
    bool result_asked = false;
    tela_request_id_t result_header{};
  };

  void publish_status()
  {
    nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
    // A failure here returns to a caller that carries on; it is spin_until that notices the fatal
    // failure and stops the scenario.
    ASSERT_EQ(NEX_RET_OK, nex_action_get_goal_status_array(server_, &status));
    EXPECT_EQ(NEX_RET_OK, nex_action_publish_status(server_, &status.msg));
    EXPECT_EQ(NEX_RET_OK, nex_action_goal_status_array_fini(&status));
  }

  void take_goals()
  {
    tela_request_id_t header{};
    // One ready flag can stand for several requests, so it takes until none is left.
    while (nex_action_take_goal_request(server_, &header, &records_.goal_request) == NEX_RET_OK) {
      action_msgs__msg__GoalInfo info = nex_action_get_zero_initialized_goal_info();
      info.goal_id = records_.goal_request.goal_id;
      nex_action_goal_handle_t * handle = nex_action_accept_new_goal(server_, &info);
      // A null handle means the server refused the goal. The client is answered either way, or it
      // would wait for nothing.
      records_.goal_response.accepted = handle != nullptr;
      if (handle != nullptr) {
        // Goes to executing before any status is published, so clients never see the accepted
        // state. run_goal and run_cancel rely on this when they expect executing as the first
        // state.
        EXPECT_EQ(NEX_RET_OK, nex_action_update_goal_state(handle, NEX_ACTION_GOAL_EVENT_EXECUTE));
        // `info` held only the id until now; this fetches the stamp that the response passes on
        // and that run_cancel later compares.
        EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_get_info(handle, &info));
        records_.goal_response.stamp = info.stamp;
        Goal & goal = goals_[info.goal_id.uuid[0]];
        goal.handle = handle;
        goal.order = records_.goal_request.goal.order;
      }
      EXPECT_EQ(NEX_RET_OK, nex_action_send_goal_response(server_, &header, &records_.goal_response));
      publish_status();
    }
  }

  void take_cancels()
  {
    tela_request_id_t header{};
    while (nex_action_take_cancel_request(server_, &header, &records_.cancel_request) == NEX_RET_OK) {
      nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
      EXPECT_EQ(NEX_RET_OK,
        nex_action_process_cancel_request(server_, &records_.cancel_request, &response));
      // Each listed goal is moved to canceling before the answer and the status go out, so both
      // describe a state that already holds.
      for (size_t i = 0; i < response.msg.goals_canceling.size; ++i) {
        const uint8_t n = response.msg.goals_canceling.data[i].goal_id.uuid[0];
        EXPECT_EQ(NEX_RET_OK,
          nex_action_update_goal_state(goals_.at(n).handle, NEX_ACTION_GOAL_EVENT_CANCEL_GOAL));
      }
      EXPECT_EQ(NEX_RET_OK, nex_action_send_cancel_response(server_, &header, &response.msg));
      EXPECT_EQ(NEX_RET_OK, nex_action_cancel_response_fini(&response));
      publish_status();
    }
  }

  void take_result_requests()
  {
    tela_request_id_t header{};
    while (nex_action_take_result_request(server_, &header, &records_.result_request) == NEX_RET_OK) {
      action_msgs__msg__GoalInfo info = nex_action_get_zero_initialized_goal_info();
      info.goal_id = records_.result_request.goal_id;
      // Checked before the goals_ lookup below, which would throw for a goal that was never
      // accepted.
      if (!nex_action_server_goal_exists(server_, &info)) {
        // Nothing to wait for: an unknown goal is answered at once.
        records_.result_response.status = NEX_ACTION_GOAL_STATE_UNKNOWN;
        // Only the length is cleared; the buffer from an earlier answer stays with records_ for
        // the next one.
        records_.result_response.result.sequence.size = 0u;
        EXPECT_EQ(NEX_RET_OK,
          nex_action_send_result_response(server_, &header, &records_.result_response));
        continue;
      }
      Goal & goal = goals_.at(info.goal_id.uuid[0]);
      // Kept before the check below because answer_result reads the header and then clears the
      // flag.
      goal.result_asked = true;
      goal.result_header = header;
      // An ended goal will not pass through finish again, so its answer has to go out now. For an
      // active goal finish sends it later.
      if (!nex_action_goal_handle_is_active(goal.handle)) {
        answer_result(info.goal_id.uuid[0]);
      }
    }
  }

  void answer_result(uint8_t n)
  {
    Goal & goal = goals_.at(n);
    // The state is sent as it is at this moment, so callers come here only once the goal has
    // ended.
    records_.result_response.status = state(n);
    // The numbers computed so far: all of them after a success, where steps equals order, and none
    // for a goal canceled before its first step.
    assign(records_.result_response.result.sequence, fibonacci(goal.steps));
    EXPECT_EQ(NEX_RET_OK,
      nex_action_send_result_response(server_, &goal.result_header, &records_.result_response));
    goal.result_asked = false;
  }

  void finish(uint8_t n, nex_action_goal_event_t event)
  {
    // The state changes first, because the published status and the result answer below both read
    // it back from the server.
    EXPECT_EQ(NEX_RET_OK, nex_action_update_goal_state(goals_.at(n).handle, event));
    EXPECT_EQ(NEX_RET_OK, nex_action_notify_goal_done(server_));
    publish_status();
    if (goals_.at(n).result_asked) {
      answer_result(n);
    }
  }

  // Not owned; the fixture initializes and finalizes it.
  nex_action_server_t * server_;
  // Scratch messages, overwritten by each take and send. Anything needed later is copied into
  // goals_.
  Records records_;
  std::map<uint8_t, Goal> goals_;
};

// The client side: what arrived, by sequence number or goal.
struct ClientLog
{
  // Plain copies of one cancel answer. `goals` and `stamps` run in parallel: stamps[i] belongs to
  // goals[i].
  struct Cancel
  {
    int8_t return_code;
    std::vector<uint8_t> goals;
    std::vector<int32_t> stamps;
  };
  // A copy as well, because the received sequence belongs to the fixture's records_ and the next
  // take overwrites it.
  struct Result
  {
    int8_t status;
    std::vector<int32_t> sequence;
  };
  std::map<int64_t, example_interfaces__action__Fibonacci_SendGoal_Response> goal_responses;
  std::map<int64_t, Cancel> cancel_responses;
  std::map<int64_t, Result> result_responses;
  // One inner vector per message, so the outer size is the number of feedback messages seen.
  // spin_once compares it with the server's count.
  std::map<uint8_t, std::vector<std::vector<int32_t>>> feedback;
  // Each goal's states in the order the status arrays showed them, repeats
  // left out.
  std::map<uint8_t, std::vector<int8_t>> states;
};

class ActionEndToEndTest : public zal_testing::NexAgentTest
{
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(start("fibonacci_server"));
    const nex_node_options_t node_options = nex_node_get_default_options();
    // A second node on the base fixture's context, so client and server share a context but not a
    // node.
    ASSERT_EQ(NEX_RET_OK,
      nex_node_init(&client_node_, "fibonacci_client", "", &context_, &node_options));
    corva_allocator_t allocator = corva_get_default_allocator();
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock_, &allocator));
    const nex_action_server_options_t server_options = nex_action_server_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_action_server_init(
      &server_, &node_, &clock_, &type_support_, "fibonacci", &server_options));
    const nex_action_client_options_t client_options = nex_action_client_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_action_client_init(
      &client_, &client_node_, &type_support_, "fibonacci", &client_options));

    // One wait set for both, sized by what each says it needs.
    size_t server_needs[5] = {};
    size_t client_needs[5] = {};
    ASSERT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_num_entities(&server_, &server_needs[0],
      &server_needs[1], &server_needs[2], &server_needs[3], &server_needs[4]));
    ASSERT_EQ(NEX_RET_OK, nex_action_client_wait_set_get_num_entities(&client_, &client_needs[0],
      &client_needs[1], &client_needs[2], &client_needs[3], &client_needs[4]));
    // The counts are added kind by kind, in the order the calls above wrote them: subscriptions,
    // guard conditions, timers, clients, services. The extra zero is for events, which neither
    // side uses.
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&wait_set_, server_needs[0] + client_needs[0],
      server_needs[1] + client_needs[1], server_needs[2] + client_needs[2],
      server_needs[3] + client_needs[3], server_needs[4] + client_needs[4], 0u, &context_,
      corva_get_default_allocator()));
  }

  void TearDown() override
  {
    agent().clear_faults();  // lets the deletions through at once
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    // Null when SetUp stopped before the client was made. The client goes before its node.
    if (client_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_action_client_fini(&client_, &client_node_));
    }
    EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_));
    if (client_node_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_node_fini(&client_node_));
    }
    if (clock_.type != NEX_CLOCK_TYPE_UNINITIALIZED) {
      EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock_));
    }
    stop();
  }

  // One pass: wait on both, let the server serve and the client take, then
  // step each computing goal whose last feedback the client has seen (so no
  // more samples are on their way than the middleware's pool holds).
  void spin_once()
  {
    // Cleared and refilled on each pass, because a wait drops the entries that were not ready.
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set_));
    ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_server(&wait_set_, &server_, nullptr));
    ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_client(&wait_set_, &client_, nullptr, nullptr));
    const nex_ret_t ret = nex_wait(&wait_set_, 50 * kMillisecond);
    // A time-out does not end the pass. A newly accepted goal may have to be stepped although
    // nothing has arrived.
    ASSERT_TRUE(ret == NEX_RET_OK || ret == NEX_RET_TIMEOUT) << ret;
    bool goal = false, cancel = false, result = false, expired = false;
    ASSERT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_entities_ready(
      &wait_set_, &server_, &goal, &cancel, &result, &expired));
    fibonacci_server_.serve(goal, cancel, result, expired);
    bool feedback = false, status = false, goal_response = false, cancel_response = false,
      result_response = false;
    // These flags come from the same wait as the server's. Replies that serve has just sent are
    // seen by a later pass.
    ASSERT_EQ(NEX_RET_OK, nex_action_client_wait_set_get_entities_ready(&wait_set_, &client_,
      &feedback, &status, &goal_response, &cancel_response, &result_response));
    take(feedback, status, goal_response, cancel_response, result_response);
    // run_cancel turns this off, so that its goal stays put while the cancel is on its way.
    if (run_goals_) {
      for (const auto & running : fibonacci_server_.executing()) {
        // A new goal has 0 messages seen and 0 steps, so it steps at once; then steps is 1 and it
        // holds until one message is logged. Each goal thus has at most one feedback under way. A
        // feedback that never came would stall its goal until spin_until gives up.
        if (static_cast<int32_t>(log_.feedback[running.first].size()) >= running.second) {
          fibonacci_server_.step(running.first);
        }
      }
    }
  }

  // Spins until `done` holds; false when it never did.
  bool spin_until(const std::function<bool()> & done)
  {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Tested before the first pass, so a condition that already holds costs no wait.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return false;
      }
      spin_once();
      // A failed ASSERT in spin_once leaves only that function. Without this check the loop would
      // go on failing until patience ran out.
      if (::testing::Test::HasFatalFailure()) {
        return false;
      }
    }
    return true;
  }

  void take(bool feedback, bool status, bool goal, bool cancel, bool result)
  {
    // Shared by the three response loops, each of which uses it right after its own take.
    tela_request_id_t header{};
    // The flag comes first in the condition, so an entity that was not ready is not touched. A
    // ready one is emptied.
    while (feedback && nex_action_take_feedback(&client_, &records_.feedback) == NEX_RET_OK) {
      log_.feedback[records_.feedback.goal_id.uuid[0]].push_back(
        values(records_.feedback.feedback.sequence));
    }
    while (status && nex_action_take_status(&client_, &records_.status) == NEX_RET_OK) {
      for (size_t i = 0; i < records_.status.status_list.size; ++i) {
        const action_msgs__msg__GoalStatus & entry = records_.status.status_list.data[i];
        std::vector<int8_t> & states = log_.states[entry.goal_info.goal_id.uuid[0]];
        // Each array lists the goals the server knows, so a goal turns up again whenever another
        // one changes. Executing, executing, succeeded is logged as executing, succeeded.
        if (states.empty() || states.back() != entry.status) {
          states.push_back(entry.status);
        }
      }
    }
    while (goal &&
      nex_action_take_goal_response(&client_, &header, &records_.goal_response) == NEX_RET_OK)
    {
      log_.goal_responses[header.sequence_number] = records_.goal_response;
    }
    while (cancel &&
      nex_action_take_cancel_response(&client_, &header, &records_.cancel_response) == NEX_RET_OK)
    {
      ClientLog::Cancel & logged = log_.cancel_responses[header.sequence_number];
      logged.return_code = records_.cancel_response.return_code;
      for (size_t i = 0; i < records_.cancel_response.goals_canceling.size; ++i) {
        // Appended rather than replaced, so an answer delivered twice would show as a doubled list
        // and fail the comparison in run_cancel.
        logged.goals.push_back(records_.cancel_response.goals_canceling.data[i].goal_id.uuid[0]);
        logged.stamps.push_back(records_.cancel_response.goals_canceling.data[i].stamp.sec);
      }
    }
    while (result &&
      nex_action_take_result_response(&client_, &header, &records_.result_response) == NEX_RET_OK)
    {
      log_.result_responses[header.sequence_number] =
        ClientLog::Result{records_.result_response.status, values(records_.result_response.result.sequence)};
    }
  }

  // Sends goal `n` and waits for its answer; the stamp it was accepted with.
  builtin_interfaces__msg__Time send_goal(uint8_t n, int32_t order)
  {
    records_.goal_request.goal_id = goal_id(n);
    records_.goal_request.goal.order = order;
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK, nex_action_send_goal_request(&client_, &records_.goal_request, &sequence));
    // Keyed by the sequence number the send returned, so an answer to another request cannot end
    // the wait.
    EXPECT_TRUE(spin_until([&] { return log_.goal_responses.count(sequence) != 0u; }))
      << "goal " << int{n} << " got no answer";
    // Without an answer, operator[] makes a zeroed response here, so this check fails as well and
    // the returned stamp is zero.
    EXPECT_TRUE(log_.goal_responses[sequence].accepted);
    return log_.goal_responses[sequence].stamp;
  }

  // Asks for goal `n`'s result and waits for it.
  ClientLog::Result get_result(uint8_t n)
  {
    records_.result_request.goal_id = goal_id(n);
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK,
      nex_action_send_result_request(&client_, &records_.result_request, &sequence));
    EXPECT_TRUE(spin_until([&] { return log_.result_responses.count(sequence) != 0u; }))
      << "goal " << int{n} << " got no result";
    // If nothing came this is a zeroed Result, but the failure has been recorded by then.
    return log_.result_responses[sequence];
  }

  bool status_shows(uint8_t n, nex_action_goal_state_t state)
  {
    // Looks at the latest state only; a goal that has already moved on no longer shows the earlier
    // one. operator[] makes an empty list for a goal not seen yet.
    const std::vector<int8_t> & states = log_.states[n];
    return !states.empty() && states.back() == state;
  }

  // A goal from its acceptance to its result, with feedback and status.
  void run_goal(uint8_t n, int32_t order)
  {
    SCOPED_TRACE("goal " + std::to_string(n));
    send_goal(n, order);
    // Asked without waiting for the goal to end, so the server may have to hold the request until
    // finish answers it.
    const ClientLog::Result result = get_result(n);
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, result.status);
    EXPECT_EQ(fibonacci(order), result.sequence);
    // One feedback per number, the last with all of them.
    ASSERT_EQ(static_cast<size_t>(order), log_.feedback[n].size());
    EXPECT_EQ(fibonacci(order), log_.feedback[n].back());
    // The final status travels apart from the result and may arrive after it, hence more spinning
    // instead of a direct check.
    EXPECT_TRUE(spin_until([&] { return status_shows(n, NEX_ACTION_GOAL_STATE_SUCCEEDED); }));
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_EXECUTING, log_.states[n].front());
  }

  // A goal canceled while it computes: listed in the cancel answer, then
  // canceling, then canceled.
  void run_cancel(uint8_t n)
  {
    SCOPED_TRACE("cancel of goal " + std::to_string(n));
    // Set before the goal is sent, so no pass can step it. It keeps 0 steps and its order of 10 is
    // never reached.
    run_goals_ = false;
    const builtin_interfaces__msg__Time stamp = send_goal(n, 10);
    // Each state is waited for before the next one is brought about. The comparison of the whole
    // state list below depends on that.
    EXPECT_TRUE(spin_until([&] { return status_shows(n, NEX_ACTION_GOAL_STATE_EXECUTING); }));

    // Starts from zero so that nothing of an earlier cancel request is carried over; only the id
    // is set.
    records_.cancel_request = nex_action_get_zero_initialized_cancel_request();
    records_.cancel_request.goal_info.goal_id = goal_id(n);
    int64_t sequence = 0;
    EXPECT_EQ(NEX_RET_OK,
      nex_action_send_cancel_request(&client_, &records_.cancel_request, &sequence));
    EXPECT_TRUE(spin_until([&] { return log_.cancel_responses.count(sequence) != 0u; }));
    const ClientLog::Cancel & cancel = log_.cancel_responses[sequence];
    EXPECT_EQ(0, cancel.return_code);
    // The braces make a list holding the single value n, not a vector of n elements.
    EXPECT_EQ(std::vector<uint8_t>{n}, cancel.goals);
    EXPECT_EQ(std::vector<int32_t>{stamp.sec}, cancel.stamps);

    EXPECT_TRUE(spin_until([&] { return status_shows(n, NEX_ACTION_GOAL_STATE_CANCELING); }));
    // Calls the server object directly: the goal stays canceling until this line, which leaves
    // time for that status to be seen.
    fibonacci_server_.finish_canceling();
    EXPECT_TRUE(spin_until([&] { return status_shows(n, NEX_ACTION_GOAL_STATE_CANCELED); }));
    const std::vector<int8_t> expected{NEX_ACTION_GOAL_STATE_EXECUTING,
      NEX_ACTION_GOAL_STATE_CANCELING, NEX_ACTION_GOAL_STATE_CANCELED};
    EXPECT_EQ(expected, log_.states[n]);
    // Asked after the goal has ended, so this goes through the immediate answer in
    // take_result_requests, where run_goal can meet the held one.
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELED, get_result(n).status);
    // Steps are needed again by any goal run later in the same test. Nothing above returns early,
    // so this line is reached even after failed checks.
    run_goals_ = true;
  }

  // A result asked for a goal the server never had.
  void run_unknown_result(uint8_t n)
  {
    const ClientLog::Result result = get_result(n);
    // The answer comes at once from the branch for goals that do not exist, with an empty
    // sequence.
    EXPECT_EQ(NEX_ACTION_GOAL_STATE_UNKNOWN, result.status);
    EXPECT_TRUE(result.sequence.empty());
  }

  // Raises the confirmation time-outs of every entity that sends, as an
  // application on a lossy link would.
  void allow_for_loss()
  {
    // Five seconds per confirmation leaves time for lost messages to be sent again, and is still
    // well below the twenty seconds a scenario may take.
    constexpr int32_t kConfirmationTimeoutMs = 5000;
    // The entities to adjust sit inside the implementation structs, so both ends must be
    // initialized before this is called.
    nex_action_server_impl_t * s = server_.impl;
    nex_action_client_impl_t * c = client_.impl;
    ASSERT_EQ(TELA_RET_OK, tela_pixo_set_context_entity_destroy_session_timeout(
      nex_context_get_tela_context(&context_), kConfirmationTimeoutMs));
    // Pointers to the entities in place, so the setting reaches the ones in use and not copies.
    for (const nex_service_t * service : {&s->goal_service, &s->cancel_service, &s->result_service}) {
      ASSERT_EQ(TELA_RET_OK, tela_pixo_set_service_session_timeout(
        nex_service_get_tela_handle(service), kConfirmationTimeoutMs));
    }
    for (const nex_publisher_t * publisher : {&s->feedback_publisher, &s->status_publisher}) {
      ASSERT_EQ(TELA_RET_OK, tela_pixo_set_publisher_session_timeout(
        nex_publisher_get_tela_handle(publisher), kConfirmationTimeoutMs));
    }
    for (const nex_client_t * client : {&c->goal_client, &c->cancel_client, &c->result_client}) {
      ASSERT_EQ(TELA_RET_OK, tela_pixo_set_client_session_timeout(
        nex_client_get_tela_handle(client), kConfirmationTimeoutMs));
    }
  }

  nex_node_t client_node_ = nex_get_zero_initialized_node();
  nex_clock_t clock_{};
  const zalidl_action_type_support_t type_support_ = action_type_support();
  nex_action_server_t server_ = nex_action_get_zero_initialized_server();
  nex_action_client_t client_ = nex_action_get_zero_initialized_client();
  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
  // Takes the address of server_, declared above it; SetUp initializes the server at that same
  // address later.
  FibonacciServer fibonacci_server_{&server_};
  // The client side's scratch messages, separate from the server object's own, so neither side
  // overwrites what the other is working on.
  Records records_;
  ClientLog log_;
  bool run_goals_ = true;
};

TEST_F(ActionEndToEndTest, AGoalRunsToItsResultWithFeedbackAndStatus)
{
  // Six steps, hence six feedback messages, the last equal to the result.
  run_goal(1, 6);
}

TEST_F(ActionEndToEndTest, ACanceledGoalIsListedAndMovesThroughCancelingToCanceled)
{
  run_cancel(1);
}

TEST_F(ActionEndToEndTest, AResultForAnUnknownGoalIsAnsweredUnknown)
{
  // No goal is sent in this test, so no number is known to the server.
  run_unknown_result(9);
}

TEST_F(ActionEndToEndTest, EveryGoalCompletesWhenTheAgentDropsOneDatagramInFive)
{
  // Done before the faults are set, so that no send runs under loss with the shorter time-outs.
  ASSERT_NO_FATAL_FAILURE(allow_for_loss());
  daxwire_agent_faults_t faults;
  daxwire_agent_faults_init(&faults);
  faults.incoming.drop = 0.2;
  faults.outgoing.drop = 0.2;
  // A fixed seed, so the random choices start from the same point on each run.
  faults.seed = 21u;
  agent().set_faults(faults);
  // Forgets the traffic of the loss-free SetUp, so the count at the end covers only what passed
  // under the faults.
  agent().clear_log();

  for (uint8_t n = 1; n <= 4; ++n) {
    // Orders 5, 6, 7 and 8, one goal after the other. Each has its own number, since the log keeps
    // feedback and states by number for the whole test.
    ASSERT_NO_FATAL_FAILURE(run_goal(n, 4 + n));
  }
  // 5 is the next unused number, and 9 below is never sent as a goal.
  ASSERT_NO_FATAL_FAILURE(run_cancel(5));
  ASSERT_NO_FATAL_FAILURE(run_unknown_result(9));
  // In the XRCE protocol a heartbeat tells the receiver which reliable messages are available and
  // prompts it to report gaps. A zero count would mean that recovery was never exercised.
  EXPECT_GT(agent().count(DAX_SUBMSG_ID_HEARTBEAT), 0u) << "the loss made the client resend";
}

TEST_F(ActionEndToEndTest, ThisMiddlewaresGraphAnswerReachesTheCallerUnchanged)
{
  bool available = true;
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_server_is_available(&client_node_, &client_, &available));
  corva_allocator_t allocator = corva_get_default_allocator();
  // Shared by the three queries below and checked after the last one, so a write by any of them
  // that stayed behind would show.
  tela_names_and_types_t actions = tela_get_zero_initialized_names_and_types();
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_get_names_and_types(&node_, &allocator, &actions));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_get_server_names_and_types_by_node(
    &node_, &allocator, "fibonacci_server", "/", &actions));
  EXPECT_EQ(NEX_RET_UNSUPPORTED, nex_action_get_client_names_and_types_by_node(
    &node_, &allocator, "fibonacci_client", "/", &actions));
  // An unsupported query must leave its output empty, so there is nothing to release here.
  EXPECT_EQ(0u, actions.names.size);
  EXPECT_EQ(nullptr, actions.types);
}

}  // namespace
