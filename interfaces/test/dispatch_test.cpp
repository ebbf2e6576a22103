// The dispatching getters that the parameter server, the lifecycle node and
// the action type support call by name: each handle leads, through the
// look-up by identifier, to the very handles of the type's XRCE CDR and
// introspection type supports. And the action records, which gather the
// dispatching handles of an action's five entities.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "action_msgs/msg/goal_status_array__type_support.h"
#include "action_msgs/msg/goal_status_array__type_support_daxwire.h"
#include "action_msgs/msg/goal_status_array__type_support_introspection.h"
#include "action_msgs/srv/cancel_goal__type_support.h"
#include "action_msgs/srv/cancel_goal__type_support_daxwire.h"
#include "action_msgs/srv/cancel_goal__type_support_introspection.h"
#include "example_interfaces/action/fibonacci__type_support.h"
#include "lifecycle_msgs/msg/transition_event__type_support.h"
#include "lifecycle_msgs/msg/transition_event__type_support_daxwire.h"
#include "lifecycle_msgs/msg/transition_event__type_support_introspection.h"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "lifecycle_msgs/srv/change_state__type_support_daxwire.h"
#include "lifecycle_msgs/srv/change_state__type_support_introspection.h"
#include "lifecycle_msgs/srv/get_available_states__type_support.h"
#include "lifecycle_msgs/srv/get_available_states__type_support_daxwire.h"
#include "lifecycle_msgs/srv/get_available_states__type_support_introspection.h"
#include "lifecycle_msgs/srv/get_available_transitions__type_support.h"
#include "lifecycle_msgs/srv/get_available_transitions__type_support_daxwire.h"
#include "lifecycle_msgs/srv/get_available_transitions__type_support_introspection.h"
#include "lifecycle_msgs/srv/get_state__type_support.h"
#include "lifecycle_msgs/srv/get_state__type_support_daxwire.h"
#include "lifecycle_msgs/srv/get_state__type_support_introspection.h"
#include "nex_interfaces/msg/parameter_event__type_support.h"
#include "nex_interfaces/msg/parameter_event__type_support_daxwire.h"
#include "nex_interfaces/msg/parameter_event__type_support_introspection.h"
#include "nex_interfaces/srv/describe_parameters__type_support.h"
#include "nex_interfaces/srv/describe_parameters__type_support_daxwire.h"
#include "nex_interfaces/srv/describe_parameters__type_support_introspection.h"
#include "nex_interfaces/srv/get_parameter_types__type_support.h"
#include "nex_interfaces/srv/get_parameter_types__type_support_daxwire.h"
#include "nex_interfaces/srv/get_parameter_types__type_support_introspection.h"
#include "nex_interfaces/srv/get_parameters__type_support.h"
#include "nex_interfaces/srv/get_parameters__type_support_daxwire.h"
#include "nex_interfaces/srv/get_parameters__type_support_introspection.h"
#include "nex_interfaces/srv/list_parameters__type_support.h"
#include "nex_interfaces/srv/list_parameters__type_support_daxwire.h"
#include "nex_interfaces/srv/list_parameters__type_support_introspection.h"
#include "nex_interfaces/srv/set_parameters__type_support.h"
#include "nex_interfaces/srv/set_parameters__type_support_daxwire.h"
#include "nex_interfaces/srv/set_parameters__type_support_introspection.h"
#include "test_msgs/action/fibonacci__type_support.h"
#include "test_msgs/action/fibonacci__type_support_daxwire.h"
#include "test_msgs/action/fibonacci__type_support_introspection.h"
#include "test_msgs/action/nested_message__type_support.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_test_interfaces/action/count__type_support.h"

namespace
{

// The identifier spelled out as text, the way a caller without the type support's own constant
// would pass it to the look-up.
constexpr char kDaxwire[] = "zalidl_typesupport_daxwire_c";

// The dispatching getter of a type and the getters of its two type supports.
template <typename Handle>
struct Getters
{
  // Shown in the trace of a failed check, since the checks are shared by all rows and their line
  // alone would not tell the type.
  const char * name;
  // The rows hold functions and not handles, so nothing is called while the tables are set up, and
  // the test can call the getter twice to compare the results.
  const Handle * (*dispatch)();
  const Handle * (*daxwire)();
  const Handle * (*introspection)();
};

// Builds a row from the package and type names. ZAL_MESSAGE(nex_interfaces, ParameterEvent) gives
// the name "nex_interfaces/ParameterEvent" and three getters that end in
// nex_interfaces__msg__ParameterEvent. All three have to be declared by the type's headers, or the
// row does not compile.
#define ZAL_MESSAGE(pkg, type) \
  Getters<zalidl_message_type_support_t>{#pkg "/" #type, \
    &zalidl_typesupport_c__get_message_type_support_handle__##pkg##__msg__##type, \
    &zalidl_typesupport_daxwire_c__get_message_type_support_handle__##pkg##__msg__##type, \
    &zalidl_typesupport_introspection_c__get_message_type_support_handle__##pkg##__msg__##type}
// The same for services, with __srv__ in the getter names and the service handle as the type of
// the row.
#define ZAL_SERVICE(pkg, type) \
  Getters<zalidl_service_type_support_t>{#pkg "/" #type, \
    &zalidl_typesupport_c__get_service_type_support_handle__##pkg##__srv__##type, \
    &zalidl_typesupport_daxwire_c__get_service_type_support_handle__##pkg##__srv__##type, \
    &zalidl_typesupport_introspection_c__get_service_type_support_handle__##pkg##__srv__##type}

// Messages that belong to an action have __action__ in their getter names in place of __msg__, so
// they need a macro of their own.
#define ZAL_ACTION_MESSAGE(pkg, type) \
  Getters<zalidl_message_type_support_t>{#pkg "/" #type, \
    &zalidl_typesupport_c__get_message_type_support_handle__##pkg##__action__##type, \
    &zalidl_typesupport_daxwire_c__get_message_type_support_handle__##pkg##__action__##type, \
    &zalidl_typesupport_introspection_c__get_message_type_support_handle__##pkg##__action__##type}
#define ZAL_ACTION_SERVICE(pkg, type) \
  Getters<zalidl_service_type_support_t>{#pkg "/" #type, \
    &zalidl_typesupport_c__get_service_type_support_handle__##pkg##__action__##type, \
    &zalidl_typesupport_daxwire_c__get_service_type_support_handle__##pkg##__action__##type, \
    &zalidl_typesupport_introspection_c__get_service_type_support_handle__##pkg##__action__##type}

// The messages of an action are listed one by one, because each has its own handles: the goal,
// result and feedback, the requests and responses of its two services, and the message that
// carries the feedback.
const Getters<zalidl_message_type_support_t> kMessages[] = {
  ZAL_MESSAGE(nex_interfaces, ParameterEvent),
  ZAL_MESSAGE(action_msgs, GoalStatusArray),
  ZAL_MESSAGE(lifecycle_msgs, TransitionEvent),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_Goal),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_Result),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_Feedback),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_SendGoal_Request),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_SendGoal_Response),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_GetResult_Request),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_GetResult_Response),
  ZAL_ACTION_MESSAGE(test_msgs, Fibonacci_FeedbackMessage),
};

// The two services of the action stand beside the plain ones, since their handles are looked up in
// the same way.
const Getters<zalidl_service_type_support_t> kServices[] = {
  ZAL_SERVICE(nex_interfaces, GetParameters),
  ZAL_SERVICE(nex_interfaces, GetParameterTypes),
  ZAL_SERVICE(nex_interfaces, SetParameters),
  ZAL_SERVICE(nex_interfaces, ListParameters),
  ZAL_SERVICE(nex_interfaces, DescribeParameters),
  ZAL_SERVICE(action_msgs, CancelGoal),
  ZAL_SERVICE(lifecycle_msgs, ChangeState),
  ZAL_SERVICE(lifecycle_msgs, GetState),
  ZAL_SERVICE(lifecycle_msgs, GetAvailableStates),
  ZAL_SERVICE(lifecycle_msgs, GetAvailableTransitions),
  ZAL_ACTION_SERVICE(test_msgs, Fibonacci_SendGoal),
  ZAL_ACTION_SERVICE(test_msgs, Fibonacci_GetResult),
};

#undef ZAL_MESSAGE
#undef ZAL_SERVICE
#undef ZAL_ACTION_MESSAGE
#undef ZAL_ACTION_SERVICE

// The two overloads give the message and service look-ups one name, so that expect_dispatch can be
// a single template and the handle type picks the function.
const zalidl_message_type_support_t * look_up(
  const zalidl_message_type_support_t * handle, const char * identifier)
{
  return get_message_typesupport_handle(handle, identifier);
}

const zalidl_service_type_support_t * look_up(
  const zalidl_service_type_support_t * handle, const char * identifier)
{
  return get_service_typesupport_handle(handle, identifier);
}

// Checks one row. It returns void because ASSERT_NE needs that, and a null handle ends only this
// call, so the loops below go on with the next type.
template <typename Handle>
void expect_dispatch(const Getters<Handle> & type)
{
  SCOPED_TRACE(type.name);
  const Handle * handle = type.dispatch();
  ASSERT_NE(handle, nullptr);
  // A second call must give the same pointer, so callers can keep a handle or compare two of them
  // by address.
  EXPECT_EQ(type.dispatch(), handle);
  EXPECT_EQ(handle->typesupport_identifier, zalidl_typesupport_c__typesupport_identifier);
  // A copy of the text, as a caller that spells the identifier out passes it.
  const std::string daxwire(kDaxwire);
  // The string has its own address, so the look-up has to compare characters; comparing pointers
  // alone would find nothing here. The result must be the very handle that the type support's own
  // getter returns.
  EXPECT_EQ(look_up(handle, daxwire.c_str()), type.daxwire());
  EXPECT_EQ(look_up(handle, zalidl_typesupport_introspection_c__identifier), type.introspection());
  // This is the real identifier without its final "_c", so a comparison that accepted a mere
  // prefix would be caught. The next line does the same for one that ignored case.
  EXPECT_EQ(look_up(handle, "zalidl_typesupport_daxwire"), nullptr);
  EXPECT_EQ(look_up(handle, "ZALIDL_TYPESUPPORT_DAXWIRE_C"), nullptr);
  EXPECT_EQ(look_up(handle, ""), nullptr);
  // A null identifier is answered with null, like an unknown one.
  EXPECT_EQ(look_up(handle, nullptr), nullptr);
  // Asked for its own identifier, the dispatching handle returns itself and does not go on to one
  // of the two type supports.
  EXPECT_EQ(look_up(handle, zalidl_typesupport_c__typesupport_identifier), handle);
}

TEST(DispatchingGetters, MessageHandlesLeadToTheTypesOwnTypeSupports)
{
  for (const auto & type : kMessages) {
    expect_dispatch(type);
  }
}

TEST(DispatchingGetters, ServiceHandlesLeadToTheTypesOwnTypeSupports)
{
  for (const auto & type : kServices) {
    expect_dispatch(type);
  }
}

// An action's record getter and the dispatching getters of its own three
// entities.
struct ActionGetters
{
  const char * name;
  // Cancel and status have no getter in this row: their types come from action_msgs and are the
  // same for each action listed, so the test names them directly.
  const zalidl_action_type_support_t * (*action)();
  const zalidl_service_type_support_t * (*send_goal)();
  const zalidl_service_type_support_t * (*get_result)();
  const zalidl_message_type_support_t * (*feedback_message)();
};

// Pastes the entity's suffix onto the action name: for test_msgs and Fibonacci the goal service
// getter ends in test_msgs__action__Fibonacci_SendGoal. Only the action getter uses the bare name.
#define ZAL_ACTION(pkg, type) \
  ActionGetters{#pkg "/" #type, \
    &zalidl_typesupport_c__get_action_type_support_handle__##pkg##__action__##type, \
    &zalidl_typesupport_c__get_service_type_support_handle__##pkg##__action__##type##_SendGoal, \
    &zalidl_typesupport_c__get_service_type_support_handle__##pkg##__action__##type##_GetResult, \
    &zalidl_typesupport_c__get_message_type_support_handle__##pkg##__action__##type##_FeedbackMessage}

// Two of the actions are called Fibonacci but come from different packages, so mixing up packages
// would show as a wrong handle.
const ActionGetters kActions[] = {
  ZAL_ACTION(example_interfaces, Fibonacci),
  ZAL_ACTION(zalidl_test_interfaces, Count),
  ZAL_ACTION(test_msgs, Fibonacci),
  ZAL_ACTION(test_msgs, NestedMessage),
};

#undef ZAL_ACTION

// Compares each slot by address with the handle from the entity's own getter, so two slots of the
// same type that were swapped, such as goal and result, would fail.
TEST(ActionRecords, HoldTheDispatchingHandlesOfTheFiveEntitiesInOrder)
{
  for (const auto & type : kActions) {
    SCOPED_TRACE(type.name);
    const zalidl_action_type_support_t * action = type.action();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->goal_service_type_support, type.send_goal());
    EXPECT_EQ(action->result_service_type_support, type.get_result());
    // One service type serves all actions, so this slot must hold the same handle in each record.
    EXPECT_EQ(action->cancel_service_type_support,
      zalidl_typesupport_c__get_service_type_support_handle__action_msgs__srv__CancelGoal());
    EXPECT_EQ(action->feedback_message_type_support, type.feedback_message());
    EXPECT_EQ(action->status_message_type_support,
      zalidl_typesupport_c__get_message_type_support_handle__action_msgs__msg__GoalStatusArray());
    // A second call fills the same record with the same handles.
    const zalidl_action_type_support_t first = *action;
    EXPECT_EQ(type.action(), action);
    // Compares the stored handles themselves, so the second call must have put the same pointers
    // into the same slots.
    EXPECT_EQ(memcmp(&first, action, sizeof(first)), 0);
    // Every slot is a dispatching handle that leads to the XRCE CDR form,
    // which is what the middleware asks for when it creates the entities.
    EXPECT_NE(get_service_typesupport_handle(action->goal_service_type_support, kDaxwire), nullptr);
    // Here it is enough that a handle is found; which handle it has to be is checked in the
    // dispatching tests above for the types listed there.
    EXPECT_NE(get_service_typesupport_handle(action->result_service_type_support, kDaxwire), nullptr);
    EXPECT_NE(get_service_typesupport_handle(action->cancel_service_type_support, kDaxwire), nullptr);
    EXPECT_NE(get_message_typesupport_handle(action->feedback_message_type_support, kDaxwire), nullptr);
    EXPECT_NE(get_message_typesupport_handle(action->status_message_type_support, kDaxwire), nullptr);
  }
}

}  // namespace
