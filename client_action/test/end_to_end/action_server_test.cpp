// An action server on a real node, through the test agent, driven by plain
// service clients and subscriptions of the action's types on a second node:
// what a peer that speaks the action's wire form sees of the server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "nex/client.h"
#include "nex/subscription.h"
#include "nex/time.h"
#include "nex/wait_set.h"
#include "nex_action/action_server.h"
#include "zal_testing/fibonacci_action.hpp"
#include "zal_testing/nex_agent_fixture.hpp"

namespace
{

using namespace fibonacci_test;

// Plays both ends of one action in a single thread. A test body sends a raw request from the peer,
// blocks in wait_server until the server has it, takes and answers it through the action API, then
// blocks in wait_peer until the reply can be taken. Each end has its own wait set, so a wait looks
// at one side alone. The fixture builds both ends before each test and takes them down in reverse
// dependency order. A request must be sent before its wait starts, since nothing runs in the
// background here to send it later.
constexpr int64_t kMillisecond = 1000 * 1000;
// A wait gives up after this long; generous for a loaded machine.
constexpr auto kPatience = std::chrono::seconds(10);

class ActionServerEndToEndTest : public zal_testing::NexAgentTest
{
protected:
  // An ASSERT returns at the first failure and leaves the later members zero-initialized.
  // GoogleTest then skips the test body but still runs TearDown, which therefore has to cope with
  // a half-built fixture.
  void SetUp() override
  {
    // An ASSERT inside a called function returns from that function only, so the wrapper is what
    // stops SetUp when start fails.
    ASSERT_NO_FATAL_FAILURE(start("fibonacci_server"));
    const nex_node_options_t node_options = nex_node_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_node_init(&peer_, "fibonacci_peer", "", &context_, &node_options));
    corva_allocator_t allocator = corva_get_default_allocator();
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock_, &allocator));
    const nex_action_server_options_t options = nex_action_server_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_action_server_init(
      &server_, &node_, &clock_, &type_support_, "fibonacci", &options));

    // The peer: the action's five entities, made one by one.
    const nex_client_options_t client_options = nex_client_get_default_options();
    // The peer knows nothing of the action but these names and types. They have to match what the
    // server derives from "fibonacci", or requests never meet their service and the waits run out.
    ASSERT_EQ(NEX_RET_OK, nex_client_init(
      &goal_client_, &peer_, send_goal_type(), "fibonacci/_action/send_goal", &client_options));
    ASSERT_EQ(NEX_RET_OK, nex_client_init(
      &cancel_client_, &peer_, cancel_goal_type(), "fibonacci/_action/cancel_goal", &client_options));
    ASSERT_EQ(NEX_RET_OK, nex_client_init(
      &result_client_, &peer_, get_result_type(), "fibonacci/_action/get_result", &client_options));
    nex_subscription_options_t subscription_options = nex_subscription_get_default_options();
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
      &feedback_, &peer_, feedback_type(), "fibonacci/_action/feedback", &subscription_options));
    // Status is read with the very profile the server publishes it with, so the two ends agree.
    // Feedback above keeps the subscription defaults.
    subscription_options.qos = options.status_topic_qos;
    ASSERT_EQ(NEX_RET_OK, nex_subscription_init(
      &status_, &peer_, status_type(), "fibonacci/_action/status", &subscription_options));

    // Nonzero starting values, so that a zero found here later was written by the call.
    size_t subscriptions = 9, guard_conditions = 9, timers = 9, clients = 9, services = 9;
    ASSERT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_num_entities(
      &server_, &subscriptions, &guard_conditions, &timers, &clients, &services));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&server_wait_set_, subscriptions, guard_conditions,
      timers, clients, services, 0u, &context_, corva_get_default_allocator()));
    // Two subscriptions and three clients, exactly what wait_peer adds on each pass. Another peer
    // entity needs a larger number here as well.
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(
      &peer_wait_set_, 2u, 0u, 0u, 3u, 0u, 0u, &context_, corva_get_default_allocator()));
  }

  // EXPECT rather than ASSERT, so that one failed step does not keep the rest from being released.
  // Entities go before the node they were made on, and both nodes before the context they share.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&server_wait_set_));
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&peer_wait_set_));
    EXPECT_EQ(NEX_RET_OK, nex_client_fini(&goal_client_, &peer_));
    EXPECT_EQ(NEX_RET_OK, nex_client_fini(&cancel_client_, &peer_));
    EXPECT_EQ(NEX_RET_OK, nex_client_fini(&result_client_, &peer_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&feedback_, &peer_));
    EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&status_, &peer_));
    EXPECT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_));
    // A null impl means SetUp stopped before this node was made, so there is nothing to finalize.
    if (peer_.impl != nullptr) {
      EXPECT_EQ(NEX_RET_OK, nex_node_fini(&peer_));
    }
    if (clock_.type != NEX_CLOCK_TYPE_UNINITIALIZED) {
      EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock_));
    }
    // Comes last because the calls above still use the base fixture's node and context.
    stop();
  }

  // What one wait found. Several flags can be true together, so a test also checks that those it
  // did not cause are false.
  struct ServerReady
  {
    bool goal = false;
    bool cancel = false;
    bool result = false;
    bool expired = false;
    bool any() const { return goal || cancel || result || expired; }
  };

  // Waits on the server alone until one of its entities is ready.
  ServerReady wait_server()
  {
    ServerReady ready;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Ends at the first pass that finds anything. When patience runs out all flags are still
    // false, and the caller's ASSERT on the flag it expects reports it.
    while (!ready.any() && std::chrono::steady_clock::now() < deadline) {
      // Waiting nulls the entries that are not ready, so the set has to be emptied and filled
      // again before each wait.
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_clear(&server_wait_set_));
      size_t goal_slot = 9;
      EXPECT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_server(&server_wait_set_, &server_, &goal_slot));
      // The set was just cleared and holds this server alone, so the reported index must be the
      // first one.
      EXPECT_EQ(0u, goal_slot);
      // The time-out is in nanoseconds: 100 * 1,000,000 is a tenth of a second, so ten seconds of
      // patience give about a hundred passes. A time-out is a normal outcome here and only leads
      // to the next pass.
      const nex_ret_t ret = nex_wait(&server_wait_set_, 100 * kMillisecond);
      EXPECT_TRUE(ret == NEX_RET_OK || ret == NEX_RET_TIMEOUT) << ret;
      EXPECT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_entities_ready(
        &server_wait_set_, &server_, &ready.goal, &ready.cancel, &ready.result, &ready.expired));
    }
    return ready;
  }

  // Waits on the peer's entities until `ready` holds of the waited set.
  bool wait_peer(const std::function<bool(const nex_wait_set_t &)> & ready)
  {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_clear(&peer_wait_set_));
      // The order of these calls fixes the slots the tests ask for: goal client 0, cancel client
      // 1, result client 2. Subscriptions count on their own: feedback 0, status 1. Reordering
      // them silently changes what wait_client and wait_subscription wait for.
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_client(&peer_wait_set_, &goal_client_, nullptr));
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_client(&peer_wait_set_, &cancel_client_, nullptr));
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_client(&peer_wait_set_, &result_client_, nullptr));
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&peer_wait_set_, &feedback_, nullptr));
      EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&peer_wait_set_, &status_, nullptr));
      // The predicate sees the set only after a successful wait, while the surviving entries still
      // mark what is ready. Any other return counts as not ready, so a lasting error shows up as
      // false once patience runs out.
      if (nex_wait(&peer_wait_set_, 100 * kMillisecond) == NEX_RET_OK && ready(peer_wait_set_)) {
        return true;
      }
    }
    return false;
  }

  bool wait_client(size_t slot)
  {
    return wait_peer([slot](const nex_wait_set_t & w) { return w.clients[slot] != nullptr; });
  }

  bool wait_subscription(size_t slot)
  {
    return wait_peer([slot](const nex_wait_set_t & w) { return w.subscriptions[slot] != nullptr; });
  }

  // Publishes the server's goal status array as it is now.
  void publish_status()
  {
    // The array is filled by the call below and released by fini. Publishing is only an EXPECT, so
    // a failed publish still reaches the release.
    nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
    ASSERT_EQ(NEX_RET_OK, nex_action_get_goal_status_array(&server_, &status));
    EXPECT_EQ(NEX_RET_OK, nex_action_publish_status(&server_, &status.msg));
    EXPECT_EQ(NEX_RET_OK, nex_action_goal_status_array_fini(&status));
  }

  // Takes status arrays until one arrives whose first goal is in `state`.
  void expect_status(nex_action_goal_state_t state)
  {
    Records records;
    // Older arrays may arrive before the wanted one, so arrays with another state are skipped.
    // Each of the ten rounds needs new data; a wait that gets none ends the search at once.
    for (int attempt = 0; attempt < 10; ++attempt) {
      ASSERT_TRUE(wait_subscription(1)) << "no status array came";
      // Takes everything queued, as one ready wait can stand for several arrays. Returning on a
      // match leaves later arrays for the next call.
      while (nex_take(&status_, &records.status, nullptr, nullptr) == NEX_RET_OK) {
        // The test accepts a single goal, so an array with more or fewer entries is wrong whatever
        // state it shows.
        ASSERT_EQ(1u, records.status.status_list.size);
        EXPECT_TRUE(same_id(goal_id(1), records.status.status_list.data[0].goal_info.goal_id));
        if (records.status.status_list.data[0].status == state) {
          return;
        }
      }
    }
    ADD_FAILURE() << "the status never became " << goal_state_descriptions[state];
  }

  // The zero-initialized values matter: TearDown reads them to tell what SetUp got round to
  // making.
  nex_node_t peer_ = nex_get_zero_initialized_node();
  nex_clock_t clock_{};
  // A member rather than a local of SetUp, because the server is given its address and this way it
  // outlives the server.
  const zalidl_action_type_support_t type_support_ = action_type_support();
  nex_action_server_t server_ = nex_action_get_zero_initialized_server();
  nex_client_t goal_client_ = nex_get_zero_initialized_client();
  nex_client_t cancel_client_ = nex_get_zero_initialized_client();
  nex_client_t result_client_ = nex_get_zero_initialized_client();
  nex_subscription_t feedback_ = nex_get_zero_initialized_subscription();
  nex_subscription_t status_ = nex_get_zero_initialized_subscription();
  nex_wait_set_t server_wait_set_ = nex_get_zero_initialized_wait_set();
  nex_wait_set_t peer_wait_set_ = nex_get_zero_initialized_wait_set();
};

// Follows one goal through executing, canceling and canceled, with the result asked for while it
// is still canceling. Each block depends on the state the previous one left, so the blocks cannot
// be reordered.
TEST_F(ActionServerEndToEndTest, ServesAGoalItsCancelAndItsResultToPlainClients)
{
  // One set of messages per side. What is checked in `peer` can then only have come over the wire,
  // not from the server's own copy.
  Records peer;
  Records server;

  // The goal.
  peer.goal_request.goal_id = goal_id(1);
  peer.goal_request.goal.order = 5;
  int64_t goal_sequence = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&goal_client_, &peer.goal_request, &goal_sequence));
  ServerReady ready = wait_server();
  ASSERT_TRUE(ready.goal) << "the goal request never came";
  // No other request has been sent yet, so any other flag would be a false report.
  EXPECT_FALSE(ready.cancel);
  EXPECT_FALSE(ready.result);
  EXPECT_FALSE(ready.expired);
  // Filled by the take and handed back with the response; it is what ties the answer to this
  // request and its sender.
  tela_request_id_t goal_header{};
  ASSERT_EQ(NEX_RET_OK, nex_action_take_goal_request(&server_, &goal_header, &server.goal_request));
  EXPECT_EQ(5, server.goal_request.goal.order);
  // One request was sent and it is already taken, so a second take must find the queue empty
  // instead of returning the same request again.
  EXPECT_EQ(NEX_RET_ACTION_SERVER_TAKE_FAILED,
    nex_action_take_goal_request(&server_, &goal_header, &server.goal_request));

  action_msgs__msg__GoalInfo info = nex_action_get_zero_initialized_goal_info();
  info.goal_id = server.goal_request.goal_id;
  nex_action_goal_handle_t * goal = nex_action_accept_new_goal(&server_, &info);
  ASSERT_NE(nullptr, goal);
  // The goal has to be executing before feedback is sent and before the status check below looks
  // for that state.
  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(goal, NEX_ACTION_GOAL_EVENT_EXECUTE));
  // `info` went in with an id only. Reading it back gives the stamp the server holds for the goal,
  // which the response and the later cancel answer must both carry.
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_get_info(goal, &info));
  server.goal_response.accepted = true;
  server.goal_response.stamp = info.stamp;
  ASSERT_EQ(NEX_RET_OK, nex_action_send_goal_response(&server_, &goal_header, &server.goal_response));

  ASSERT_TRUE(wait_client(0)) << "the goal response never came";
  tela_request_id_t answered{};
  ASSERT_EQ(NEX_RET_OK, nex_take_response(&goal_client_, &answered, &peer.goal_response));
  // Ties the reply to the request sent above. `answered` is reused for all three replies, each
  // compared with the sequence number of its own request.
  EXPECT_EQ(goal_sequence, answered.sequence_number);
  EXPECT_TRUE(peer.goal_response.accepted);
  EXPECT_EQ(info.stamp.sec, peer.goal_response.stamp.sec);
  EXPECT_EQ(info.stamp.nanosec, peer.goal_response.stamp.nanosec);

  // Feedback and status.
  server.feedback.goal_id = info.goal_id;
  // No goal is really computed; the test makes up the numbers. Three here and two in the result,
  // so that one cannot pass for the other.
  assign(server.feedback.feedback.sequence, fibonacci(3));
  ASSERT_EQ(NEX_RET_OK, nex_action_publish_feedback(&server_, &server.feedback));
  ASSERT_TRUE(wait_subscription(0)) << "the feedback never came";
  ASSERT_EQ(NEX_RET_OK, nex_take(&feedback_, &peer.feedback, nullptr, nullptr));
  EXPECT_TRUE(same_id(goal_id(1), peer.feedback.goal_id));
  EXPECT_EQ(fibonacci(3), values(peer.feedback.feedback.sequence));
  ASSERT_NO_FATAL_FAILURE(publish_status());
  ASSERT_NO_FATAL_FAILURE(expect_status(NEX_ACTION_GOAL_STATE_EXECUTING));

  // The cancel.
  peer.cancel_request.goal_info.goal_id = goal_id(1);
  int64_t cancel_sequence = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&cancel_client_, &peer.cancel_request, &cancel_sequence));
  // A fresh ServerReady replaces the old one, so the goal flag from the first wait does not
  // linger.
  ready = wait_server();
  ASSERT_TRUE(ready.cancel) << "the cancel request never came";
  EXPECT_FALSE(ready.goal);
  EXPECT_FALSE(ready.result);
  tela_request_id_t cancel_header{};
  ASSERT_EQ(NEX_RET_OK,
    nex_action_take_cancel_request(&server_, &cancel_header, &server.cancel_request));
  nex_action_cancel_response_t cancel = nex_action_get_zero_initialized_cancel_response();
  // Works out which goals the request covers. Moving the goal to canceling is a separate step,
  // done before the answer goes out.
  ASSERT_EQ(NEX_RET_OK, nex_action_process_cancel_request(&server_, &server.cancel_request, &cancel));
  ASSERT_EQ(1u, cancel.msg.goals_canceling.size);
  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(goal, NEX_ACTION_GOAL_EVENT_CANCEL_GOAL));
  ASSERT_EQ(NEX_RET_OK, nex_action_send_cancel_response(&server_, &cancel_header, &cancel.msg));
  // Released only after the response has been sent from its message.
  EXPECT_EQ(NEX_RET_OK, nex_action_cancel_response_fini(&cancel));

  ASSERT_TRUE(wait_client(1)) << "the cancel response never came";
  ASSERT_EQ(NEX_RET_OK, nex_take_response(&cancel_client_, &answered, &peer.cancel_response));
  EXPECT_EQ(cancel_sequence, answered.sequence_number);
  EXPECT_EQ(0, peer.cancel_response.return_code);
  ASSERT_EQ(1u, peer.cancel_response.goals_canceling.size);
  EXPECT_TRUE(same_id(goal_id(1), peer.cancel_response.goals_canceling.data[0].goal_id));
  // The listed goal carries its acceptance stamp, not the time of the cancel.
  EXPECT_EQ(info.stamp.sec, peer.cancel_response.goals_canceling.data[0].stamp.sec);

  // The result.
  peer.result_request.goal_id = goal_id(1);
  int64_t result_sequence = 0;
  ASSERT_EQ(NEX_RET_OK, nex_send_request(&result_client_, &peer.result_request, &result_sequence));
  ready = wait_server();
  ASSERT_TRUE(ready.result) << "the result request never came";
  tela_request_id_t result_header{};
  ASSERT_EQ(NEX_RET_OK,
    nex_action_take_result_request(&server_, &result_header, &server.result_request));
  EXPECT_TRUE(same_id(goal_id(1), server.result_request.goal_id));
  // The request was taken while the goal was still canceling. The goal ends only now, and
  // result_header has kept the way back to the asker.
  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(goal, NEX_ACTION_GOAL_EVENT_CANCELED));
  // Called after the state change, as it reports a goal that has already ended.
  ASSERT_EQ(NEX_RET_OK, nex_action_notify_goal_done(&server_));
  server.result_response.status = NEX_ACTION_GOAL_STATE_CANCELED;
  assign(server.result_response.result.sequence, fibonacci(2));
  ASSERT_EQ(NEX_RET_OK,
    nex_action_send_result_response(&server_, &result_header, &server.result_response));

  ASSERT_TRUE(wait_client(2)) << "the result response never came";
  ASSERT_EQ(NEX_RET_OK, nex_take_response(&result_client_, &answered, &peer.result_response));
  EXPECT_EQ(result_sequence, answered.sequence_number);
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELED, peer.result_response.status);
  EXPECT_EQ(fibonacci(2), values(peer.result_response.result.sequence));
  // An ended goal is still listed, so the array again has one entry, now canceled.
  ASSERT_NO_FATAL_FAILURE(publish_status());
  ASSERT_NO_FATAL_FAILURE(expect_status(NEX_ACTION_GOAL_STATE_CANCELED));
}

}  // namespace
