/*
 * Takes one goal handle per test through init, reads of its info and status, state changes by
 * events, and fini. The tests share the fixture's handle_, whose memory comes from a counting
 * allocator, and TearDown finalises it and demands that no block is left. A test may therefore end
 * with the handle initialised, finalised or never initialised, since fini answers OK in all three
 * cases. After each event the state is read back through the getter, so a refused event is shown
 * to leave it as it was.
 */
#include <gtest/gtest.h>

#include "nex_action/goal_handle.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

action_msgs__msg__GoalInfo goal_info(uint8_t first_byte, int32_t sec)
{
  // Value-initialisation zeroes the uuid bytes that are not set below, so two infos differ only
  // where the arguments do. Marking the last byte and the nanoseconds makes a shortened copy
  // visible: goal_info(9, 1234) has uuid 9, zeros, 0xEE and the stamp 1234 s plus 7 ns.
  action_msgs__msg__GoalInfo info{};
  info.goal_id.uuid[0] = first_byte;
  info.goal_id.uuid[15] = 0xEE;
  info.stamp.sec = sec;
  info.stamp.nanosec = 7u;
  return info;
}

class GoalHandleTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Fini has to come before the count, because an initialised handle still owns its record until
    // then.
    EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_fini(&handle_));
    EXPECT_EQ(0, counting_.live);
  }

  nex_action_goal_state_t status()
  {
    // The start value lies outside the states 0 to 6, so a read that fails or writes nothing also
    // fails the caller's comparison.
    nex_action_goal_state_t state = -1;
    EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_get_status(&handle_, &state));
    return state;
  }

  // The handle keeps this allocator from init to fini, so the counter must live until TearDown has
  // run.
  zal_testing::CountingAllocator counting_;
  nex_action_goal_handle_t handle_ = nex_action_get_zero_initialized_goal_handle();
};

TEST_F(GoalHandleTest, InitRefusesItsArgumentsInOrder)
{
  const action_msgs__msg__GoalInfo info = goal_info(1, 2);
  // A single missing function is enough for the allocator to be refused.
  corva_allocator_t invalid = counting_.allocator();
  invalid.allocate = nullptr;
  // Both null: the goal info is tested first, so not 2300.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_action_goal_handle_init(nullptr, nullptr, counting_.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_action_goal_handle_init(&handle_, nullptr, counting_.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_action_goal_handle_init(nullptr, &info, counting_.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_handle_init(&handle_, &info, invalid));
  // None of the refusals above may leave a trace in the handle, or the next init would answer
  // ALREADY_INIT.
  EXPECT_EQ(nullptr, handle_.impl);

  // No allocation is granted before the failure, so the first one init makes fails.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_action_goal_handle_init(&handle_, &info, counting_.allocator()));
  EXPECT_EQ(nullptr, handle_.impl);
}

TEST_F(GoalHandleTest, InitCopiesTheGoalInfoAndStartsAccepted)
{
  const action_msgs__msg__GoalInfo info = goal_info(9, 1234);
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_init(&handle_, &info, counting_.allocator()));
  EXPECT_TRUE(nex_action_goal_handle_is_valid(&handle_));
  action_msgs__msg__GoalInfo out{};
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_get_info(&handle_, &out));
  EXPECT_TRUE(action_msgs__msg__GoalInfo__are_equal(&info, &out));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, status());
  EXPECT_TRUE(nex_action_goal_handle_is_active(&handle_));
  EXPECT_TRUE(nex_action_goal_handle_is_cancelable(&handle_));

  // A second init changes nothing.
  const action_msgs__msg__GoalInfo other = goal_info(3, 4);
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_action_goal_handle_init(&handle_, &other, counting_.allocator()));
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_get_info(&handle_, &out));
  EXPECT_TRUE(action_msgs__msg__GoalInfo__are_equal(&info, &out));
  // The whole handle costs one block, and the refused second init has not left another.
  EXPECT_EQ(1, counting_.live);
}

// The path is ACCEPTED, EXECUTING, SUCCEEDED, with one event refused too early and one refused too
// late.
TEST_F(GoalHandleTest, ALifeThroughExecutionEndsNeitherActiveNorCancelable)
{
  const action_msgs__msg__GoalInfo info = goal_info(1, 0);
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_init(&handle_, &info, counting_.allocator()));
  // An accepted goal cannot succeed before it executes; the state stays.
  EXPECT_EQ(NEX_RET_ACTION_GOAL_EVENT_INVALID,
    nex_action_update_goal_state(&handle_, NEX_ACTION_GOAL_EVENT_SUCCEED));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_ACCEPTED, status());

  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(&handle_, NEX_ACTION_GOAL_EVENT_EXECUTE));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_EXECUTING, status());
  EXPECT_TRUE(nex_action_goal_handle_is_cancelable(&handle_));
  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(&handle_, NEX_ACTION_GOAL_EVENT_SUCCEED));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, status());
  EXPECT_FALSE(nex_action_goal_handle_is_active(&handle_));
  EXPECT_FALSE(nex_action_goal_handle_is_cancelable(&handle_));
  // ABORT is valid while executing, but a goal that has succeeded has no way out, so the event is
  // refused and the state kept.
  EXPECT_EQ(NEX_RET_ACTION_GOAL_EVENT_INVALID,
    nex_action_update_goal_state(&handle_, NEX_ACTION_GOAL_EVENT_ABORT));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_SUCCEEDED, status());
}

// Active means that the goal has not reached a final state; cancelable means that CANCEL_GOAL
// would still be accepted. CANCELING is where the two differ, since a second cancel request has no
// transition.
TEST_F(GoalHandleTest, ACancelingGoalIsActiveButNotCancelable)
{
  const action_msgs__msg__GoalInfo info = goal_info(1, 0);
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_init(&handle_, &info, counting_.allocator()));
  // The request is valid straight from ACCEPTED; the goal need not execute first.
  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(&handle_, NEX_ACTION_GOAL_EVENT_CANCEL_GOAL));
  EXPECT_TRUE(nex_action_goal_handle_is_active(&handle_));
  EXPECT_FALSE(nex_action_goal_handle_is_cancelable(&handle_));
  ASSERT_EQ(NEX_RET_OK, nex_action_update_goal_state(&handle_, NEX_ACTION_GOAL_EVENT_CANCELED));
  EXPECT_EQ(NEX_ACTION_GOAL_STATE_CANCELED, status());
}

TEST_F(GoalHandleTest, HandlesWithoutRecordAreRefusedWithTheirCodes)
{
  nex_action_goal_state_t state = 0;
  action_msgs__msg__GoalInfo info{};
  // Both a null pointer and a zero-initialised handle go through the same checks. The cast gives
  // the braced list one element type, which a bare nullptr would prevent.
  for (nex_action_goal_handle_t * handle : {static_cast<nex_action_goal_handle_t *>(nullptr), &handle_}) {
    EXPECT_EQ(NEX_RET_ACTION_GOAL_HANDLE_INVALID,
      nex_action_update_goal_state(handle, NEX_ACTION_GOAL_EVENT_EXECUTE));
    EXPECT_EQ(NEX_RET_ACTION_GOAL_HANDLE_INVALID, nex_action_goal_handle_get_info(handle, &info));
    EXPECT_EQ(NEX_RET_ACTION_GOAL_HANDLE_INVALID, nex_action_goal_handle_get_status(handle, &state));
    // Handle and output are both bad here, and the handle's code wins; with a valid handle the
    // same null output gives INVALID_ARGUMENT further down.
    EXPECT_EQ(NEX_RET_ACTION_GOAL_HANDLE_INVALID, nex_action_goal_handle_get_info(handle, nullptr));
    EXPECT_FALSE(nex_action_goal_handle_is_active(handle));
    EXPECT_FALSE(nex_action_goal_handle_is_cancelable(handle));
    EXPECT_FALSE(nex_action_goal_handle_is_valid(handle));
  }
  // Unlike the calls in the loop, fini tells the two apart: null is an error, while a handle
  // without a record has nothing to free and is OK.
  EXPECT_EQ(NEX_RET_ACTION_GOAL_HANDLE_INVALID, nex_action_goal_handle_fini(nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_fini(&handle_));

  const action_msgs__msg__GoalInfo given = goal_info(1, 0);
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_handle_init(&handle_, &given, counting_.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_handle_get_info(&handle_, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_handle_get_status(&handle_, nullptr));
  // Fini frees through the allocator kept at init, and a second fini is fine.
  EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_fini(&handle_));
  EXPECT_EQ(nullptr, handle_.impl);
  EXPECT_EQ(0, counting_.live);
  EXPECT_EQ(NEX_RET_OK, nex_action_goal_handle_fini(&handle_));
}

}  // namespace
