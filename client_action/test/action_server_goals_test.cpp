/*
 * Checks how the action server tracks its goals: accepting them, listing their states, selecting
 * them for cancelling, and expiring finished ones by a timer. Time is a number that the tests set
 * in clock_.now, so stamps and deadlines are exact to the nanosecond. A test accepts goals at
 * chosen times, moves them by events and then reads the outcome through the public calls or the
 * server's record. The expiry timer is read after nex_action_notify_goal_done or
 * nex_action_expire_goals, the calls that set it. The result time-out is 900 s except in the
 * overflow test, which rebuilds the server.
 */
#include <gtest/gtest.h>

#include <vector>

#include "server_fixture.hpp"

namespace
{

using nex_action_test::kSecond;

// Sets just the first byte of the id, so a goal can be named by one small number. With 0 for both
// arguments the whole info is zero, which a cancel request takes to mean every goal.
action_msgs__msg__GoalInfo goal_info(uint8_t id, int32_t sec = 0)
{
  action_msgs__msg__GoalInfo info{};
  info.goal_id.uuid[0] = id;
  info.stamp.sec = sec;
  return info;
}

class GoalsTest : public nex_action_test::ActionServerTest
{
protected:
  void SetUp() override
  {
    ActionServerTest::SetUp();
    // Has to come before init_server, because the server is created from these options.
    options_.result_timeout = 900 * kSecond;
    ASSERT_EQ(NEX_RET_OK, init_server());
  }

  // Accepts goal `id` with the clock at `at` nanoseconds.
  nex_action_goal_handle_t * accept(uint8_t id, int64_t at)
  {
    clock_.now = at;
    // The 12345 s are a decoy: the server has to stamp the goal with its own clock, so this value
    // must not turn up later.
    const action_msgs__msg__GoalInfo info = goal_info(id, 12345);
    return nex_action_accept_new_goal(&server_, &info);
  }

  // Stops at the first refused event. The assertion leaves only this helper, so the test goes on
  // with the goal in the state it had reached.
  static void move(nex_action_goal_handle_t * handle, std::vector<nex_action_goal_event_t> events)
  {
    for (nex_action_goal_event_t event : events) {
      ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(handle, event));
    }
  }

  // Takes an accepted goal through execution to a final state. From then on it counts as finished
  // and can expire.
  static void succeed(nex_action_goal_handle_t * handle)
  {
    move(handle, {NEX_ACTION_GOAL_EVENT_EXECUTE, NEX_ACTION_GOAL_EVENT_SUCCEED});
  }

  // The first id byte of every tracked goal, in list order.
  std::vector<int> tracked()
  {
    nex_action_goal_handle_t ** handles = nullptr;
    size_t count = 0;
    // The array stays the server's own: it is read here and not released.
    EXPECT_EQ(NEX_RET_OK, nex_action_server_get_goal_handles(&server_, &handles, &count));
    std::vector<int> ids;
    for (size_t i = 0; i < count; ++i) {
      action_msgs__msg__GoalInfo info{};
      EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_get_info(handles[i], &info));
      ids.push_back(info.goal_id.uuid[0]);
    }
    return ids;
  }

  // The period is the interval the timer was last given and does not move with the clock.
  int64_t timer_period()
  {
    int64_t period = 0;
    EXPECT_EQ(NEX_RET_OK, nex_timer_get_period(&impl()->expire_timer, &period));
    return period;
  }

  bool timer_canceled()
  {
    bool canceled = false;
    EXPECT_EQ(NEX_RET_OK, nex_timer_is_canceled(&impl()->expire_timer, &canceled));
    return canceled;
  }

  // Counts from the clock's present value, so together with the period it shows whether the timer
  // was also restarted when it was aimed.
  int64_t until_next_check()
  {
    int64_t until = 0;
    EXPECT_EQ(NEX_RET_OK, nex_timer_get_time_until_next_call(&impl()->expire_timer, &until));
    return until;
  }
};

TEST_F(GoalsTest, AcceptStampsWithTheServerClockAndRefusesADuplicateId)
{
  // 3 s and 250 ns must be split into sec = 3 and nanosec = 250.
  nex_action_goal_handle_t * first = accept(1, 3 * kSecond + 250);
  ASSERT_NE(nullptr, first);
  action_msgs__msg__GoalInfo info{};
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_get_info(first, &info));
  EXPECT_EQ(3, info.stamp.sec) << "the caller's stamp is replaced";
  EXPECT_EQ(250u, info.stamp.nanosec);
  nex_action_goal_state_t state = 0;
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_get_status(first, &state));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, state);

  // The id alone makes a duplicate; the later time does not help.
  EXPECT_EQ(nullptr, accept(1, 4 * kSecond));
  ASSERT_NE(nullptr, accept(2, 4 * kSecond));
  EXPECT_EQ((std::vector<int>{1, 2}), tracked());
  EXPECT_EQ(nullptr, nex_action_accept_new_goal(&server_, nullptr));

  const action_msgs__msg__GoalInfo one = goal_info(1);
  const action_msgs__msg__GoalInfo three = goal_info(3);
  EXPECT_TRUE(nex_action_server_goal_exists(&server_, &one));
  EXPECT_FALSE(nex_action_server_goal_exists(&server_, &three));
  EXPECT_FALSE(nex_action_server_goal_exists(&server_, nullptr));

  nex_action_goal_handle_t ** handles = nullptr;
  size_t count = 0;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_server_get_goal_handles(&server_, nullptr, &count));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_server_get_goal_handles(&server_, &handles, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_action_server_get_goal_handles(&server_, &handles, &count));
  // Accepting goal 2 made the list grow, which may move the array of pointers but not the records
  // they point to. Callers can keep a handle while other goals arrive.
  EXPECT_EQ(first, handles[0]) << "a handle stays where accepting put it";
}

TEST_F(GoalsTest, AFailedAcceptTracksNothingAndLeaksNothing)
{
  ASSERT_NE(nullptr, accept(1, kSecond));
  const long live = counting_.live;
  // Growing the list, the handle record, the handle's own record.
  for (long failing = 0; failing < 3; ++failing) {
    // 0 fails the first allocation of the accept, 1 the second and 2 the third. Whatever an
    // earlier step had allocated must be gone again, which the live count shows.
    counting_.fail_after(failing);
    EXPECT_EQ(nullptr, accept(2, kSecond)) << failing;
    EXPECT_EQ((std::vector<int>{1}), tracked());
    EXPECT_EQ(live, counting_.live) << failing;
  }
  counting_.fail_at = -1;
  // A clock that cannot be read releases the handle record it had made.
  clock_.fail = true;
  EXPECT_EQ(nullptr, accept(3, kSecond));
  clock_.fail = false;
  EXPECT_EQ((std::vector<int>{1}), tracked());
  EXPECT_EQ(live, counting_.live);
  // Id 2 has failed three times by now. Accepting it shows that no attempt left it behind as a
  // duplicate.
  ASSERT_NE(nullptr, accept(2, kSecond));
  EXPECT_EQ((std::vector<int>{1, 2}), tracked());
}

TEST_F(GoalsTest, StatusArrayListsEveryGoalWithItsState)
{
  nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_get_goal_status_array(&server_, nullptr));
  // An empty list needs no memory, so its data pointer stays null and the count stays the same.
  const long allocations = counting_.allocations;
  ASSERT_EQ(NEX_RET_OK, nex_action_get_goal_status_array(&server_, &status));
  EXPECT_EQ(0u, status.msg.status_list.size);
  EXPECT_EQ(nullptr, status.msg.status_list.data);
  EXPECT_EQ(allocations, counting_.allocations) << "no goal, nothing allocated";

  accept(1, kSecond);
  succeed(accept(2, 2 * kSecond));
  move(accept(3, 3 * kSecond), {NEX_ACTION_GOAL_EVENT_CANCEL_GOAL});
  ASSERT_EQ(NEX_RET_OK, nex_action_get_goal_status_array(&server_, &status));
  ASSERT_EQ(3u, status.msg.status_list.size);
  const nex_action_goal_state_t states[] = {NEX_ACTION_GOAL_STATE_ACCEPTED,
    NEX_ACTION_GOAL_STATE_SUCCEEDED, NEX_ACTION_GOAL_STATE_CANCELING};
  for (size_t i = 0; i < 3; ++i) {
    // Goal i + 1 was accepted at i + 1 seconds, so its id and stamp both follow from the index:
    // entry 1 is goal 2, stamped at 2 s.
    EXPECT_EQ(i + 1, status.msg.status_list.data[i].goal_info.goal_id.uuid[0]);
    EXPECT_EQ(static_cast<int32_t>(i + 1), status.msg.status_list.data[i].goal_info.stamp.sec);
    EXPECT_EQ(states[i], status.msg.status_list.data[i].status);
  }
  // An array that still holds entries is refused, and left as it was.
  EXPECT_EQ(NEX_RET_ERROR, nex_action_get_goal_status_array(&server_, &status));
  EXPECT_EQ(3u, status.msg.status_list.size);
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_status_array_fini(&status));

  // The array was finished just before, so the call gets as far as its allocation. With entries
  // still in it the answer would be NEX_RET_ERROR instead.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_action_get_goal_status_array(&server_, &status));
  counting_.fail_at = -1;
}

// One cancel request with its expected answer. The id and the whole seconds of the stamp form the
// request; the nanoseconds stay 0.
struct CancelCase
{
  const char * what;
  uint8_t id;
  int32_t sec;
  // The rows expect 0 even when a stamp selects no goal, 2 when no goal has the id, and 3 when the
  // goal exists but cannot be cancelled any more.
  int8_t return_code;
  std::vector<int> listed;
};

TEST_F(GoalsTest, CancelRequestsSelectGoalsByIdAndStamp)
{
  // 1 accepted at 100 s, 2 executing at 200 s, 3 canceling at 300 s, 4
  // succeeded at 400 s, 5 accepted at 500 s.
  accept(1, 100 * kSecond);
  move(accept(2, 200 * kSecond), {NEX_ACTION_GOAL_EVENT_EXECUTE});
  move(accept(3, 300 * kSecond), {NEX_ACTION_GOAL_EVENT_CANCEL_GOAL});
  succeed(accept(4, 400 * kSecond));
  accept(5, 500 * kSecond);

  const CancelCase cases[] = {
    {"zero id and stamp: every cancelable goal", 0, 0, 0, {1, 2, 5}},
    {"zero id, stamp between two goals", 0, 150, 0, {1}},
    {"zero id, stamp exactly at a goal's", 0, 200, 0, {1, 2}},
    {"zero id, stamp before every goal", 0, 50, 0, {}},
    {"an executing goal's id", 2, 0, 0, {2}},
    {"a succeeded goal's id", 4, 0, 3, {}},
    {"a canceling goal's id", 3, 0, 3, {}},
    {"an id no goal has", 9, 0, 2, {}},
    {"an id and a stamp: the earlier ones and that goal", 5, 200, 0, {1, 2, 5}},
    {"an id stamped at or before the stamp is listed once", 1, 100, 0, {1}},
  };
  // For id 5 with stamp 200 s, goals 1 and 2 come in by their stamps and goal 5 by its id,
  // although it was accepted at 500 s. Goals 3 and 4 stay out of every answer, being already
  // canceling and already finished.
  for (const CancelCase & c : cases) {
    SCOPED_TRACE(c.what);
    const action_msgs__srv__CancelGoal_Request request{goal_info(c.id, c.sec)};
    nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
    ASSERT_EQ(NEX_RET_OK, nex_action_process_cancel_request(&server_, &request, &response));
    EXPECT_EQ(c.return_code, response.msg.return_code);
    std::vector<int> listed;
    for (size_t i = 0; i < response.msg.goals_canceling.size; ++i) {
      listed.push_back(response.msg.goals_canceling.data[i].goal_id.uuid[0]);
      // Goal n was accepted at n times 100 s, so the stamp follows from the id. The listed entries
      // carry the goals' own stamps and not the request's.
      EXPECT_EQ(static_cast<int32_t>(100 * listed.back()),
        response.msg.goals_canceling.data[i].stamp.sec);
    }
    EXPECT_EQ(c.listed, listed);
    EXPECT_EQ(NEX_RET_OK, nex_action_cancel_response_fini(&response));
  }
  // Processing changes no state.
  nex_action_goal_handle_t ** handles = nullptr;
  size_t count = 0;
  ASSERT_EQ(NEX_RET_OK, nex_action_server_get_goal_handles(&server_, &handles, &count));
  // Goal 1 was selected by several requests and can still be cancelled. Processing a request only
  // picks goals; moving them to another state is left to the caller.
  EXPECT_TRUE(nex_action_goal_handle_is_cancelable(handles[0]));
}

TEST_F(GoalsTest, CancelWithoutGoalsListsNothingAndAllocatesNothing)
{
  const long allocations = counting_.allocations;
  for (uint8_t id : {0, 7}) {
    const action_msgs__srv__CancelGoal_Request request{goal_info(id)};
    nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
    ASSERT_EQ(NEX_RET_OK, nex_action_process_cancel_request(&server_, &request, &response));
    // Asking for every goal is fulfilled when there are none, but naming one that does not exist
    // gives 2.
    EXPECT_EQ(id == 0 ? 0 : 2, response.msg.return_code);
    EXPECT_EQ(0u, response.msg.goals_canceling.size);
    EXPECT_EQ(nullptr, response.msg.goals_canceling.data);
  }
  EXPECT_EQ(allocations, counting_.allocations);
}

TEST_F(GoalsTest, CancelRefusesItsArgumentsAndReportsFailedAllocations)
{
  const action_msgs__srv__CancelGoal_Request request{goal_info(0)};
  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_process_cancel_request(&server_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_process_cancel_request(&server_, nullptr, &response));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_process_cancel_request(&server_, &request, nullptr));
  accept(1, kSecond);
  // Read after the accept, whose own allocations stay alive and would otherwise look like a leak.
  const long live = counting_.live;
  // The selection, then the response's list.
  for (long failing = 0; failing < 2; ++failing) {
    counting_.fail_after(failing);
    response = nex_action_get_zero_initialized_cancel_response();
    EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_action_process_cancel_request(&server_, &request, &response));
    EXPECT_EQ(live, counting_.live);
  }
  counting_.fail_at = -1;
  // A response that still holds a list cannot take another.
  response = nex_action_get_zero_initialized_cancel_response();
  ASSERT_EQ(NEX_RET_OK, nex_action_process_cancel_request(&server_, &request, &response));
  // The second call finds the list of the first and refuses. That list still belongs to the
  // response, so one fini has to bring the live count back.
  EXPECT_EQ(NEX_RET_ERROR, nex_action_process_cancel_request(&server_, &request, &response));
  EXPECT_EQ(NEX_RET_OK, nex_action_cancel_response_fini(&response));
  EXPECT_EQ(live, counting_.live);
}

// Both goals are accepted at 0 and just one finishes. The pair separates the two conditions for
// expiry: a final state, and an age above 900 s.
TEST_F(GoalsTest, FinishedGoalsExpireStrictlyAfterTheResultTimeout)
{
  succeed(accept(1, 0));
  move(accept(2, 0), {NEX_ACTION_GOAL_EVENT_EXECUTE});
  clock_.now = 900 * kSecond;
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_EQ((std::vector<int>{1, 2}), tracked()) << "exactly the time-out: stays";

  clock_.now = 900 * kSecond + 1;
  action_msgs__msg__GoalInfo expired[4]{};
  // Starts at 9 to show that the count is written. The later call has to overwrite the 1 with 0 as
  // well.
  size_t num_expired = 9;
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, expired, 4u, &num_expired));
  EXPECT_EQ(1u, num_expired);
  EXPECT_EQ(1, expired[0].goal_id.uuid[0]);
  EXPECT_EQ((std::vector<int>{2}), tracked()) << "an executing goal never expires";

  clock_.now = 3600 * kSecond;
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, expired, 4u, &num_expired));
  EXPECT_EQ(0u, num_expired);
  EXPECT_EQ((std::vector<int>{2}), tracked());
}

TEST_F(GoalsTest, ExpiryInOutputModeStopsAtTheCapacity)
{
  succeed(accept(1, 0));
  succeed(accept(2, kSecond));
  succeed(accept(3, 2 * kSecond));
  clock_.now = 2000 * kSecond;
  // Room for one goal while three are overdue: a call removes only what it can report, and the
  // others stay tracked for the next call. A caller using outputs has to ask again when the array
  // comes back full.
  action_msgs__msg__GoalInfo expired[1]{};
  size_t num_expired = 0;
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, expired, 1u, &num_expired));
  EXPECT_EQ(1u, num_expired);
  EXPECT_EQ(1, expired[0].goal_id.uuid[0]);
  EXPECT_EQ((std::vector<int>{2, 3}), tracked());
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, expired, 1u, &num_expired));
  EXPECT_EQ(2, expired[0].goal_id.uuid[0]);
  // Without outputs every expired goal goes, the array with the last one.
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_TRUE(tracked().empty());
  EXPECT_EQ(nullptr, impl()->goal_handles);
}

TEST_F(GoalsTest, ExpiryRefusesPartialOutputsAndAnUnreadableClock)
{
  succeed(accept(1, 0));
  action_msgs__msg__GoalInfo expired[2]{};
  size_t num_expired = 0;
  clock_.now = 1000 * kSecond;
  // The array, its capacity and the count are given together or left out together. These four
  // calls each break that in another way.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_expire_goals(&server_, nullptr, 5u, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_expire_goals(&server_, expired, 0u, &num_expired));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_expire_goals(&server_, nullptr, 0u, &num_expired));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_expire_goals(&server_, expired, 2u, nullptr));
  clock_.fail = true;
  EXPECT_EQ(NEX_RET_ERROR, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_EQ(NEX_RET_ERROR, nex_action_notify_goal_done(&server_));
  clock_.fail = false;
  // Goal 1 was overdue at 1000 s in all of these calls and is still there, so a refused call or an
  // unreadable clock expires nothing.
  EXPECT_EQ((std::vector<int>{1}), tracked());
}

TEST_F(GoalsTest, ExpiryShrinksTheListAndReportsAFailedShrink)
{
  succeed(accept(1, 0));
  accept(2, 0);
  clock_.now = 1000 * kSecond;
  // Makes the shrinking of the list fail after goal 1 has been taken out. NEX_RET_ERROR then does
  // not mean that nothing expired: goal 1 is gone and only goal 2 remains.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_ERROR, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  counting_.fail_at = -1;
  EXPECT_EQ((std::vector<int>{2}), tracked()) << "the remaining goal stays tracked once";
}

// An unfinished goal has no deadline, so there is nothing to aim the timer at. Both the
// notification and the expiry have to leave it cancelled.
TEST_F(GoalsTest, TheTimerIsCancelledWhileNoGoalHasFinished)
{
  accept(1, 0);
  ASSERT_EQ(NEX_RET_OK, nex_action_notify_goal_done(&server_));
  EXPECT_TRUE(timer_canceled());
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_TRUE(timer_canceled());
}

TEST_F(GoalsTest, TheNextExpiryCheckComesAtTheEarliestFinishedGoalsDeadline)
{
  succeed(accept(1, 100 * kSecond));
  succeed(accept(2, 300 * kSecond));
  clock_.now = 500 * kSecond;
  // Goal 1 is due at 100 + 900 = 1000 s and goal 2 at 1200 s. The earlier one decides, and seen
  // from 500 s it is 500 s away.
  ASSERT_EQ(NEX_RET_OK, nex_action_notify_goal_done(&server_));
  EXPECT_FALSE(timer_canceled());
  EXPECT_EQ(500 * kSecond, timer_period());
  // At 1000 s, when goal 1 is due; not one old period (900 s) on.
  EXPECT_EQ(500 * kSecond, until_next_check());

  // The check at the deadline, and one just past it, as the wait set sees it.
  clock_.now = 1000 * kSecond + 1;
  nex_wait_set_t wait_set = nex_get_zero_initialized_wait_set();
  // Room for one timer and three services, and none for the other kinds of entity; the server's
  // add has to fit into that.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(&wait_set, 0u, 0u, 1u, 0u, 3u, 0u, &context_, allocator()));
  ASSERT_EQ(NEX_RET_OK, nex_action_wait_set_add_action_server(&wait_set, &server_, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait(&wait_set, 0));
  bool goal = true, cancel = true, result = true, expired = false;
  ASSERT_EQ(NEX_RET_OK, nex_action_server_wait_set_get_entities_ready(
    &wait_set, &server_, &goal, &cancel, &result, &expired));
  EXPECT_TRUE(expired);
  EXPECT_FALSE(goal);
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set));

  // Removes goal 1 and aims the timer anew at goal 2. From 1 ns past 1000 s to 1200 s there are
  // 200 s less 1 ns, counted from now and not from the previous deadline.
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_EQ((std::vector<int>{2}), tracked());
  EXPECT_EQ(200 * kSecond - 1, timer_period()) << "goal 2 is due at 1200 s";
  EXPECT_EQ(200 * kSecond - 1, until_next_check());
}

TEST_F(GoalsTest, ATimerThatCannotBeAimedGivesItsOwnCode)
{
  // Only a damaged server lacks its timer: the test takes it away.
  ASSERT_EQ(NEX_RET_OK, nex_timer_fini(&impl()->expire_timer));
  accept(1, 0);
  // Goal 1 is unfinished, so the server tries to cancel the timer. Once goal 2 has succeeded it
  // tries to aim it instead, and both paths must hand on the timer's code.
  EXPECT_EQ(NEX_RET_TIMER_INVALID, nex_action_notify_goal_done(&server_)) << "cancelling";
  EXPECT_EQ(NEX_RET_TIMER_INVALID, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  succeed(accept(2, 0));
  EXPECT_EQ(NEX_RET_TIMER_INVALID, nex_action_notify_goal_done(&server_)) << "aiming";
  clock_.now = 1000 * kSecond;
  // Goal 2, due at 900 s, is removed before the timer is touched. The error therefore concerns the
  // timer alone and does not undo the expiry.
  EXPECT_EQ(NEX_RET_TIMER_INVALID, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_EQ((std::vector<int>{1}), tracked()) << "the expiry itself took place";
}

TEST_F(GoalsTest, AHugeResultTimeoutNeverOverflows)
{
  // The time-out is taken over when the server is created, so a new value needs a new server.
  ASSERT_EQ(NEX_RET_OK, nex_action_server_fini(&server_, &node_));
  options_.result_timeout = INT64_MAX;
  ASSERT_EQ(NEX_RET_OK, init_server());
  succeed(accept(1, kSecond));
  clock_.now = 2 * kSecond;
  ASSERT_EQ(NEX_RET_OK, nex_action_notify_goal_done(&server_));
  // Adding the time-out to the 1 s stamp would exceed int64_t. Working from the age gives the same
  // deadline without that: at 2 s the goal is 1 s old, which leaves INT64_MAX less 1 s.
  EXPECT_EQ(INT64_MAX - kSecond, timer_period());
  // Even at the last time the clock can show, the goal's age is 1 s short of the time-out, so it
  // has to stay.
  clock_.now = INT64_MAX;
  ASSERT_EQ(NEX_RET_OK, nex_action_expire_goals(&server_, nullptr, 0u, nullptr));
  EXPECT_EQ((std::vector<int>{1}), tracked());
}

}  // namespace
