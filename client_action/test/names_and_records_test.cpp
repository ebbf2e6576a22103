/*
 * Checks the functions that build the names of an action's services and topics, and the plain
 * records for goal status lists and cancel responses. The name functions share one signature, so
 * the tests run them from tables and expect the same refusals of each. The records go through zero
 * value, init and fini, with init refusing a record that is already in use. A counting allocator
 * shows in both halves that what was allocated is freed and that a refusal allocates nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nex_action/names.h"
#include "nex_action/types.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using NameFunction = nex_ret_t (*)(const char *, corva_allocator_t, char **);

struct NameCase
{
  NameFunction function;
  const char * action_name;
  const char * expected;
};

// Each function appears with a plain name; the last two rows show that a leading slash, a tilde
// and braces are copied as they are, without being expanded.
const NameCase kNameCases[] = {
  {&nex_action_get_goal_service_name, "my_action", "my_action/_action/send_goal"},
  {&nex_action_get_cancel_service_name, "my_action", "my_action/_action/cancel_goal"},
  {&nex_action_get_result_service_name, "my_action", "my_action/_action/get_result"},
  {&nex_action_get_feedback_topic_name, "my_action", "my_action/_action/feedback"},
  {&nex_action_get_status_topic_name, "my_action", "my_action/_action/status"},
  {&nex_action_get_status_topic_name, "/ns/act", "/ns/act/_action/status"},
  {&nex_action_get_goal_service_name, "~/{node}/x", "~/{node}/x/_action/send_goal"},
};

// The same five functions without inputs, for the rules that hold for each of them.
const NameFunction kNameFunctions[] = {
  &nex_action_get_goal_service_name, &nex_action_get_cancel_service_name,
  &nex_action_get_result_service_name, &nex_action_get_feedback_topic_name,
  &nex_action_get_status_topic_name};

TEST(ActionNamesTest, EachNameIsTheActionNameFollowedByItsSuffix)
{
  zal_testing::CountingAllocator counting;
  for (const NameCase & c : kNameCases) {
    // The output has to start as null, because a pointer that is already set is refused.
    char * name = nullptr;
    ASSERT_EQ(NEX_RET_OK, c.function(c.action_name, counting.allocator(), &name)) << c.expected;
    EXPECT_STREQ(c.expected, name);
    // The caller owns the string and must free it with the allocator that made it; the second
    // argument is that allocator's state.
    counting.allocator().deallocate(name, &counting);
  }
  EXPECT_EQ(0, counting.live);
}

TEST(ActionNamesTest, RefusalsComeInTheirOrder)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t invalid = counting.allocator();
  // The function for zeroed memory is required too, even though the other functions are present.
  invalid.zero_allocate = nullptr;
  char kept[] = "kept";
  for (NameFunction function : kNameFunctions) {
    char * name = nullptr;
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, function("a", invalid, &name));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, function(nullptr, counting.allocator(), &name));
    // The empty name is found before the missing output.
    EXPECT_EQ(NEX_RET_ACTION_NAME_INVALID, function("", counting.allocator(), nullptr));
    EXPECT_EQ(NEX_RET_ACTION_NAME_INVALID, function("", counting.allocator(), &name));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, function("a", counting.allocator(), nullptr));
    // A string already there is neither freed nor replaced.
    char * already = kept;
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, function("a", counting.allocator(), &already));
    // Compares addresses, so even an equal string in a new block would fail.
    EXPECT_EQ(kept, already);
    EXPECT_EQ(nullptr, name);
  }
  // Counts allocations and not live blocks: a refusal must come before any memory is taken, not
  // take some and give it back.
  EXPECT_EQ(0, counting.allocations);
}

TEST(ActionNamesTest, AFailedAllocationOrAnOverlongNameGivesBadAlloc)
{
  zal_testing::CountingAllocator counting;
  for (NameFunction function : kNameFunctions) {
    counting.fail_after(0, true);
    char * name = nullptr;
    EXPECT_EQ(NEX_RET_BAD_ALLOC, function("a", counting.allocator(), &name));
    EXPECT_EQ(nullptr, name);
    // The allocator works again from here, so the next BAD_ALLOC can only come from the length of
    // the name.
    counting.fail_at = -1;
    // The formatted name is bounded to 2048 bytes and never cut.
    const std::string long_name(2040, 'a');
    // The shortest suffix, "/_action/status", has 15 characters, so even that name needs 2055
    // bytes before its terminator and goes over the bound with each function.
    EXPECT_EQ(NEX_RET_BAD_ALLOC, function(long_name.c_str(), counting.allocator(), &name));
    EXPECT_EQ(nullptr, name);
  }
  EXPECT_EQ(0, counting.live);
}

TEST(ActionRecordsTest, ZeroValuesAreAllZero)
{
  const action_msgs__msg__GoalInfo info = nex_action_get_zero_initialized_goal_info();
  const action_msgs__srv__CancelGoal_Request request =
    nex_action_get_zero_initialized_cancel_request();
  const nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
  const nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  // Compares byte by byte, which suits the goal ids because they are plain byte arrays. The other
  // fields are checked one at a time, since padding between them need not be zero.
  const auto all_zero = [](const void * record, size_t size) {
    const auto * bytes = static_cast<const unsigned char *>(record);
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] != 0u) {
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(all_zero(&info.goal_id, sizeof(info.goal_id)));
  EXPECT_EQ(0, info.stamp.sec);
  EXPECT_EQ(0u, info.stamp.nanosec);
  EXPECT_TRUE(all_zero(&request.goal_info.goal_id, sizeof(request.goal_info.goal_id)));
  EXPECT_EQ(0, request.goal_info.stamp.sec);
  EXPECT_EQ(nullptr, status.msg.status_list.data);
  EXPECT_EQ(0u, status.msg.status_list.size);
  EXPECT_EQ(0u, status.msg.status_list.capacity);
  // A null function marks that no allocator has been stored yet; init stores the one it is given.
  EXPECT_EQ(nullptr, status.allocator.allocate);
  EXPECT_EQ(0, response.msg.return_code);
  EXPECT_EQ(nullptr, response.msg.goals_canceling.data);
  EXPECT_EQ(0u, response.msg.goals_canceling.size);
  EXPECT_EQ(nullptr, response.allocator.deallocate);
}

// Follows both records through init, a refused second init, fini and a second fini.
TEST(ActionRecordsTest, ListsHoldZeroedElementsFromTheirAllocatorUntilFini)
{
  zal_testing::CountingAllocator counting;
  nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
  ASSERT_EQ(NEX_RET_OK, nex_action_goal_status_array_init(&status, 3, counting.allocator()));
  ASSERT_NE(nullptr, status.msg.status_list.data);
  EXPECT_EQ(3u, status.msg.status_list.size);
  EXPECT_EQ(3u, status.msg.status_list.capacity);
  // Looks at the last element, which a zeroing that stops short would miss.
  EXPECT_EQ(0, status.msg.status_list.data[2].status);
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_action_goal_status_array_init(&status, 1, counting.allocator()));

  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();
  ASSERT_EQ(NEX_RET_OK, nex_action_cancel_response_init(&response, 2, counting.allocator()));
  EXPECT_EQ(2u, response.msg.goals_canceling.size);
  EXPECT_EQ(0, response.msg.goals_canceling.data[1].stamp.sec);
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_action_cancel_response_init(&response, 1, counting.allocator()));
  // Each record owns one block, its list, and the two refused inits have added none.
  EXPECT_EQ(2, counting.live);

  // Sets a code that init did not, so that fini can be seen to clear the list and leave this field
  // alone.
  response.msg.return_code = 3;
  EXPECT_EQ(NEX_RET_OK, nex_action_goal_status_array_fini(&status));
  EXPECT_EQ(NEX_RET_OK, nex_action_cancel_response_fini(&response));
  EXPECT_EQ(0, counting.live);
  EXPECT_EQ(nullptr, status.msg.status_list.data);
  EXPECT_EQ(0u, response.msg.goals_canceling.capacity);
  EXPECT_EQ(3, response.msg.return_code) << "fini leaves the return code";
  EXPECT_EQ(&counting, status.allocator.state) << "the allocator stays after fini";
  // A finalised (or zero) record frees nothing more.
  EXPECT_EQ(NEX_RET_OK, nex_action_goal_status_array_fini(&status));
  EXPECT_EQ(NEX_RET_OK, nex_action_cancel_response_fini(&response));
  // One deallocation for each list: the second round of finis has freed nothing.
  EXPECT_EQ(counting.deallocations, 2);
}

TEST(ActionRecordsTest, ListInitsAndFinisRefuseTheirArguments)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t invalid = counting.allocator();
  // An allocator that could not free is refused at init, before it has handed out a block that
  // would be stuck.
  invalid.deallocate = nullptr;
  nex_action_goal_status_array_t status = nex_action_get_zero_initialized_goal_status_array();
  nex_action_cancel_response_t response = nex_action_get_zero_initialized_cancel_response();

  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_status_array_init(nullptr, 1, counting.allocator()));
  // An empty list is not a valid request: a count of 0 is refused, not answered with an empty
  // record.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_status_array_init(&status, 0, counting.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_status_array_init(&status, 1, invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_goal_status_array_fini(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_cancel_response_init(nullptr, 1, counting.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_cancel_response_init(&response, 0, counting.allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_cancel_response_init(&response, 1, invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_action_cancel_response_fini(nullptr));

  // A response that carries a return code already counts as initialised.
  response.msg.return_code = 2;
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_action_cancel_response_init(&response, 1, counting.allocator()));
  // Without this reset the init below would stop at ALREADY_INIT and never reach its allocation.
  // As fini keeps the return code, a finalised response that carries one needs the same reset
  // before it can be used again.
  response.msg.return_code = 0;

  // The second argument keeps the failure in force: it is armed once here, and both inits below
  // run into it.
  counting.fail_after(0, true);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_action_goal_status_array_init(&status, 1, counting.allocator()));
  // After a failed allocation the size stays 0 along with the null data, so no reader would walk a
  // list that is not there.
  EXPECT_EQ(nullptr, status.msg.status_list.data);
  EXPECT_EQ(0u, status.msg.status_list.size);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_action_cancel_response_init(&response, 1, counting.allocator()));
  EXPECT_EQ(nullptr, response.msg.goals_canceling.data);
  EXPECT_EQ(0, counting.live);
}

}  // namespace
