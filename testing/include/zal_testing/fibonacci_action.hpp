/*
 * Supplies what a test needs to exchange Fibonacci goals, results, feedback, cancellations and
 * statuses, and to check what arrived. The type functions give the middleware its descriptions,
 * while Records owns the messages that are sent or filled by a take. A test typically marks a goal
 * with goal_id, writes numbers with assign, and compares the received side through same_id and
 * values. The sequences are given room once, in the constructor of Records, and assign never
 * enlarges them.
 */
#ifndef ZAL_TESTING__FIBONACCI_ACTION_HPP_
#define ZAL_TESTING__FIBONACCI_ACTION_HPP_

// The example_interfaces Fibonacci action for tests over the real
// middleware: its action type support, and one record of each message that
// goes over the wire, with room in every sequence for what a take reads
// (a take fills the room a record has; it does not allocate).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "action_msgs/msg/goal_status_array.h"
#include "action_msgs/msg/goal_status_array__type_support.h"
#include "action_msgs/srv/cancel_goal.h"
#include "action_msgs/srv/cancel_goal__type_support.h"
#include "example_interfaces/action/fibonacci.h"
#include "example_interfaces/action/fibonacci__type_support.h"
#include "zalidl_runtime/type_support.h"

namespace fibonacci_test
{

// Elements a received sequence may hold.
constexpr size_t kRoom = 16u;

inline const zalidl_service_type_support_t * send_goal_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__example_interfaces__action__Fibonacci_SendGoal();
}
inline const zalidl_service_type_support_t * get_result_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__example_interfaces__action__Fibonacci_GetResult();
}
// Cancelling and status use the types of action_msgs, which all actions share, rather than ones
// generated for Fibonacci.
inline const zalidl_service_type_support_t * cancel_goal_type()
{
  return zalidl_typesupport_c__get_service_type_support_handle__action_msgs__srv__CancelGoal();
}
// The type sent is FeedbackMessage, which wraps the action's own feedback; hence the path
// feedback.feedback.sequence in Records.
inline const zalidl_message_type_support_t * feedback_type()
{
  return zalidl_typesupport_c__get_message_type_support_handle__example_interfaces__action__Fibonacci_FeedbackMessage();
}
inline const zalidl_message_type_support_t * status_type()
{
  return zalidl_typesupport_c__get_message_type_support_handle__action_msgs__msg__GoalStatusArray();
}

// Returns a copy of the structure, unlike the pointers above. The copy is shallow: whatever its
// members point to is still shared.
inline zalidl_action_type_support_t action_type_support()
{
  return *zalidl_typesupport_c__get_action_type_support_handle__example_interfaces__action__Fibonacci();
}

// Makes a repeatable id whose first byte is n, so different n give different ids.
inline unique_identifier_msgs__msg__UUID goal_id(uint8_t n)
{
  unique_identifier_msgs__msg__UUID id{};
  for (size_t i = 0; i < sizeof(id.uuid); ++i) {
    // The cast wraps past 255: n = 254 gives 254, 255, 0, 1 and so on.
    id.uuid[i] = static_cast<uint8_t>(n + i);
  }
  return id;
}

inline bool same_id(const unique_identifier_msgs__msg__UUID & a, const unique_identifier_msgs__msg__UUID & b)
{
  return std::equal(std::begin(a.uuid), std::end(a.uuid), std::begin(b.uuid));
}

// Copies only the size elements in use, not the capacity, so the result stays valid after the
// record is reused.
inline std::vector<int32_t> values(const zalidl_runtime_c__int32__Sequence & sequence)
{
  return std::vector<int32_t>(sequence.data, sequence.data + sequence.size);
}

// Writes `v` into a sequence that has room for it.
inline void assign(zalidl_runtime_c__int32__Sequence & sequence, const std::vector<int32_t> & v)
{
  // A failed ASSERT returns from this function only: the sequence stays as it was and the caller
  // runs on. It also requires the function to return void.
  ASSERT_LE(v.size(), sequence.capacity);
  std::copy(v.begin(), v.end(), sequence.data);
  // Set explicitly because the copy fills the storage alone; capacity stays, so a later, longer
  // assign still fits.
  sequence.size = v.size();
}

// The first `order` + 1 Fibonacci numbers.
inline std::vector<int32_t> fibonacci(int32_t order)
{
  // Order 5 grows the two seeds to six numbers: 0, 1, 1, 2, 3, 5. Orders up to 46 fit in int32_t;
  // the next number would overflow. A list for a record must have order 15 at most, which makes
  // kRoom numbers.
  std::vector<int32_t> numbers{0, 1};
  while (static_cast<int32_t>(numbers.size()) <= order) {
    numbers.push_back(numbers[numbers.size() - 1] + numbers[numbers.size() - 2]);
  }
  // Matters for order 0, where the seeds are already one too many and the result is just 0. An
  // order below -1 must not be passed, as the conversion to size_t makes the length huge.
  numbers.resize(static_cast<size_t>(order) + 1u);
  return numbers;
}

// One record of each message of the action, with room in each sequence.
struct Records
{
  // Uses EXPECT because ASSERT cannot return from a constructor; a failed init is reported and the
  // rest still runs.
  Records()
  {
    EXPECT_TRUE(example_interfaces__action__Fibonacci_SendGoal_Request__init(&goal_request));
    EXPECT_TRUE(example_interfaces__action__Fibonacci_SendGoal_Response__init(&goal_response));
    EXPECT_TRUE(example_interfaces__action__Fibonacci_GetResult_Request__init(&result_request));
    EXPECT_TRUE(example_interfaces__action__Fibonacci_GetResult_Response__init(&result_response));
    EXPECT_TRUE(example_interfaces__action__Fibonacci_FeedbackMessage__init(&feedback));
    EXPECT_TRUE(action_msgs__srv__CancelGoal_Request__init(&cancel_request));
    EXPECT_TRUE(action_msgs__srv__CancelGoal_Response__init(&cancel_response));
    EXPECT_TRUE(action_msgs__msg__GoalStatusArray__init(&status));
    // Room is added only after the enclosing messages are initialised. These four sequences are
    // the ones a take fills: result, feedback, goals being cancelled and status list.
    EXPECT_TRUE(zalidl_runtime_c__int32__Sequence__init(&result_response.result.sequence, kRoom));
    EXPECT_TRUE(zalidl_runtime_c__int32__Sequence__init(&feedback.feedback.sequence, kRoom));
    EXPECT_TRUE(action_msgs__msg__GoalInfo__Sequence__init(&cancel_response.goals_canceling, kRoom));
    EXPECT_TRUE(action_msgs__msg__GoalStatus__Sequence__init(&status.status_list, kRoom));
  }
  // The sequences get no fini of their own here; releasing them falls to the fini of the message
  // that holds each.
  ~Records()
  {
    example_interfaces__action__Fibonacci_SendGoal_Request__fini(&goal_request);
    example_interfaces__action__Fibonacci_SendGoal_Response__fini(&goal_response);
    example_interfaces__action__Fibonacci_GetResult_Request__fini(&result_request);
    example_interfaces__action__Fibonacci_GetResult_Response__fini(&result_response);
    example_interfaces__action__Fibonacci_FeedbackMessage__fini(&feedback);
    action_msgs__srv__CancelGoal_Request__fini(&cancel_request);
    action_msgs__srv__CancelGoal_Response__fini(&cancel_response);
    action_msgs__msg__GoalStatusArray__fini(&status);
  }
  // A copy would share the sequence storage, and both destructors would then release it.
  Records(const Records &) = delete;
  Records & operator=(const Records &) = delete;

  example_interfaces__action__Fibonacci_SendGoal_Request goal_request;
  example_interfaces__action__Fibonacci_SendGoal_Response goal_response;
  example_interfaces__action__Fibonacci_GetResult_Request result_request;
  example_interfaces__action__Fibonacci_GetResult_Response result_response;
  example_interfaces__action__Fibonacci_FeedbackMessage feedback;
  action_msgs__srv__CancelGoal_Request cancel_request;
  action_msgs__srv__CancelGoal_Response cancel_response;
  action_msgs__msg__GoalStatusArray status;
};

}  // namespace fibonacci_test

#endif  // ZAL_TESTING__FIBONACCI_ACTION_HPP_
