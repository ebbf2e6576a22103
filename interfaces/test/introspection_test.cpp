// The introspection type support of the core packages: the member forms, the
// getters' nested handles and service members, and the accessors' view and
// ownership rules.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>

#include "composition_interfaces/srv/load_node.h"
#include "composition_interfaces/srv/load_node__type_support_introspection.h"
#include "lifecycle_msgs/srv/get_state__type_support_introspection.h"
#include "nex_interfaces/msg/floating_point_range__type_support_introspection.h"
#include "nex_interfaces/msg/integer_range__type_support_introspection.h"
#include "nex_interfaces/msg/parameter__type_support_introspection.h"
#include "nex_interfaces/msg/parameter_descriptor.h"
#include "nex_interfaces/msg/parameter_descriptor__type_support_introspection.h"
#include "nex_interfaces/msg/parameter_value.h"
#include "nex_interfaces/msg/parameter_value__type_support_introspection.h"
#include "pixo_msgs/msg/entity__type_support_introspection.h"
#include "pixo_msgs/msg/node__type_support_introspection.h"
#include "std_srvs/srv/empty__type_support_introspection.h"
#include "unique_identifier_msgs/msg/uuid.h"
#include "unique_identifier_msgs/msg/uuid__type_support_introspection.h"
#include "zal_testing/default_allocator_scope.hpp"
#include "zalidl_runtime/string.h"
#include "zalidl_test_interfaces/action/count__type_support_introspection.h"
#include "zalidl_typesupport_introspection_c/service_introspection.h"

namespace
{

using Members = zalidl_typesupport_introspection_c__MessageMembers;
using Member = zalidl_typesupport_introspection_c__MessageMember;

const Members * members_of(const zalidl_message_type_support_t * handle)
{
  return zalidl_typesupport_introspection_c__message_members_of(handle);
}

// Compares names exactly and returns a pointer into the type support's own array. A missing name
// records a non-fatal failure and returns null, so the calling test goes on running unless it
// asserts on the result.
const Member * find(const Members * members, const char * name)
{
  for (uint32_t i = 0; i < members->member_count; ++i) {
    if (strcmp(members->members[i].name, name) == 0) {
      return &members->members[i];
    }
  }
  ADD_FAILURE() << "no member " << name << " in " << members->message_name;
  return nullptr;
}

// One expected description of a member. The test compares these fields one by one with what the
// getter's members record says.
struct FormCase
{
  // The function itself is stored, so the getter runs inside the test and not while the table is
  // being initialised.
  const zalidl_message_type_support_t * (*getter)();
  const char * member;
  uint8_t type_id;
  // Longest text allowed, 256 for node_name. It is 0 for a string without a bound, such as
  // remap_rules, and for the other kinds.
  size_t string_upper_bound;
  bool is_array;
  // The exact length of a fixed array or the bound of a bounded sequence. It is 0 for single
  // values and unbounded sequences, which is_array tells apart.
  size_t array_size;
  // Separates the two meanings of array_size: floating_point_range has 1 with true, at most one
  // element, while uuid has 16 with false, exactly sixteen.
  bool is_upper_bound;
  // True for sequences with or without a bound, false for single values and fixed arrays, whose
  // length cannot change.
  bool has_resize;
};

// The forms other than single values and unbounded sequences, and a few of
// those.
const FormCase kForms[] = {
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__pixo_msgs__msg__Node,
    "node_namespace", ZALIDL_FIELD_TYPE_STRING, 256, false, 0, false, false},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__pixo_msgs__msg__Node,
    "node_name", ZALIDL_FIELD_TYPE_STRING, 256, false, 0, false, false},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__pixo_msgs__msg__Node,
    "entities", ZALIDL_FIELD_TYPE_MESSAGE, 0, true, 0, false, true},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__pixo_msgs__msg__Entity,
    "entity_type", ZALIDL_FIELD_TYPE_BYTE, 0, false, 0, false, false},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__pixo_msgs__msg__Entity,
    "name", ZALIDL_FIELD_TYPE_STRING, 256, false, 0, false, false},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__pixo_msgs__msg__Entity,
    "types", ZALIDL_FIELD_TYPE_STRING, 256, true, 0, false, true},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterDescriptor,
    "floating_point_range", ZALIDL_FIELD_TYPE_MESSAGE, 0, true, 1, true, true},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterDescriptor,
    "integer_range", ZALIDL_FIELD_TYPE_MESSAGE, 0, true, 1, true, true},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__unique_identifier_msgs__msg__UUID,
    "uuid", ZALIDL_FIELD_TYPE_UINT8, 0, true, 16, false, false},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__lifecycle_msgs__srv__GetState_Request,
    "structure_needs_at_least_one_member", ZALIDL_FIELD_TYPE_UINT8, 0, false, 0, false, false},
  {zalidl_typesupport_introspection_c__get_message_type_support_handle__composition_interfaces__srv__LoadNode_Request,
    "remap_rules", ZALIDL_FIELD_TYPE_STRING, 0, true, 0, false, true},
};

TEST(IntrospectionFormTest, MembersCarryTheirFieldsForm)
{
  for (const FormCase & c : kForms) {
    const Member * m = find(members_of(c.getter()), c.member);
    // Stops before the checks below would dereference a null member.
    ASSERT_NE(m, nullptr);
    SCOPED_TRACE(c.member);
    EXPECT_EQ(m->type_id, c.type_id);
    EXPECT_EQ(m->string_upper_bound, c.string_upper_bound);
    EXPECT_EQ(m->is_array, c.is_array);
    EXPECT_EQ(m->array_size, c.array_size);
    EXPECT_EQ(m->is_upper_bound, c.is_upper_bound);
    EXPECT_EQ(m->resize_function != nullptr, c.has_resize);
  }
}

// Pins down the full member list of one type that has single values and sequences of several
// kinds, including the order of the members.
TEST(IntrospectionFormTest, ParameterValueMembersInOrderWithTheirKinds)
{
  const Members * members = members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterValue());
  EXPECT_STREQ(members->message_namespace, "nex_interfaces__msg");
  EXPECT_STREQ(members->message_name, "ParameterValue");
  // Fatal on a mismatch, because the loop below indexes ten entries.
  ASSERT_EQ(members->member_count, 10U);
  EXPECT_EQ(members->size_of, sizeof(nex_interfaces__msg__ParameterValue));
  const struct
  {
    const char * name;
    // The expected kinds are written as numbers and not as the ZALIDL_FIELD_TYPE constants, so a
    // change to the value of a constant fails here too.
    uint8_t type_id;
    // Comes from offsetof, so the generated offset is checked against the layout the compiler
    // really chose.
    size_t offset;
  } expected[] = {
    {"type", 8, offsetof(nex_interfaces__msg__ParameterValue, type)},
    {"bool_value", 6, offsetof(nex_interfaces__msg__ParameterValue, bool_value)},
    {"integer_value", 15, offsetof(nex_interfaces__msg__ParameterValue, integer_value)},
    {"double_value", 2, offsetof(nex_interfaces__msg__ParameterValue, double_value)},
    {"string_value", 16, offsetof(nex_interfaces__msg__ParameterValue, string_value)},
    {"byte_array_value", 7, offsetof(nex_interfaces__msg__ParameterValue, byte_array_value)},
    {"bool_array_value", 6, offsetof(nex_interfaces__msg__ParameterValue, bool_array_value)},
    {"integer_array_value", 15, offsetof(nex_interfaces__msg__ParameterValue, integer_array_value)},
    {"double_array_value", 2, offsetof(nex_interfaces__msg__ParameterValue, double_array_value)},
    {"string_array_value", 16, offsetof(nex_interfaces__msg__ParameterValue, string_array_value)},
  };
  for (uint32_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(members->members[i].name, expected[i].name);
    EXPECT_EQ(members->members[i].type_id, expected[i].type_id);
    EXPECT_EQ(members->members[i].offset, expected[i].offset);
    // The five single values come first and the five sequences after them, so index 5,
    // byte_array_value, is the first array.
    EXPECT_EQ(members->members[i].is_array, i >= 5);
  }
}

// A request or response without fields still has one uint8 member, so its record is one byte long
// and the member starts at offset 0.
TEST(IntrospectionFormTest, EmptyTypesHoldThePlaceholderByte)
{
  const zalidl_message_type_support_t * (*const getters[])() = {
    zalidl_typesupport_introspection_c__get_message_type_support_handle__lifecycle_msgs__srv__GetState_Request,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__std_srvs__srv__Empty_Request,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__std_srvs__srv__Empty_Response,
  };
  for (auto getter : getters) {
    const Members * members = members_of(getter());
    // Must be fatal, since the checks below read members[0].
    ASSERT_EQ(members->member_count, 1U);
    EXPECT_EQ(members->size_of, 1U);
    EXPECT_EQ(members->members[0].type_id, ZALIDL_FIELD_TYPE_UINT8);
    EXPECT_EQ(members->members[0].offset, 0U);
  }
}

// Checks that one getter call also sets the handles of nested message members, and that calling it
// again returns the same handle.
TEST(IntrospectionGetterTest, MessageGetterSetsIdentifierAndNestedHandles)
{
  const zalidl_message_type_support_t * handle =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterDescriptor();
  EXPECT_EQ(handle->typesupport_identifier, zalidl_typesupport_introspection_c__identifier);
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_introspection_c"), handle);
  const Members * members = members_of(handle);
  // The nested handle must be the same object that the nested type's own getter returns.
  EXPECT_EQ(find(members, "floating_point_range")->nested_type_support,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__FloatingPointRange());
  EXPECT_EQ(find(members, "integer_range")->nested_type_support,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__IntegerRange());
  // A string member has no nested type, so its handle stays null.
  EXPECT_EQ(find(members, "name")->nested_type_support, nullptr);
  EXPECT_EQ(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterDescriptor(),
    handle);
}

// Looks at the service record first and then at the message types of its two halves, which must be
// the very records that the message getters give out.
TEST(IntrospectionGetterTest, ServiceGetterFillsBothHalves)
{
  const zalidl_service_type_support_t * handle =
    zalidl_typesupport_introspection_c__get_service_type_support_handle__composition_interfaces__srv__LoadNode();
  EXPECT_EQ(handle->typesupport_identifier, zalidl_typesupport_introspection_c__identifier);
  EXPECT_EQ(get_service_typesupport_handle(handle, "zalidl_typesupport_introspection_c"), handle);
  const zalidl_typesupport_introspection_c__ServiceMembers * service =
    zalidl_typesupport_introspection_c__service_members_of(handle);
  EXPECT_STREQ(service->service_namespace, "composition_interfaces__srv");
  EXPECT_STREQ(service->service_name, "LoadNode");
  const Members * request = members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__composition_interfaces__srv__LoadNode_Request());
  const Members * response = members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__composition_interfaces__srv__LoadNode_Response());
  // These compare addresses: the service points to the members records of its request and response
  // types and does not hold copies.
  EXPECT_EQ(service->request_members, request);
  EXPECT_EQ(service->response_members, response);
  EXPECT_STREQ(request->message_namespace, "composition_interfaces__srv");
  EXPECT_EQ(request->member_count, 8U);
  EXPECT_EQ(response->member_count, 4U);
  const zalidl_message_type_support_t * parameter =
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__Parameter();
  // Two members of the same message type share one handle.
  EXPECT_EQ(find(request, "parameters")->nested_type_support, parameter);
  EXPECT_EQ(find(request, "extra_arguments")->nested_type_support, parameter);
  // A later call changes nothing.
  EXPECT_EQ(
    zalidl_typesupport_introspection_c__get_service_type_support_handle__composition_interfaces__srv__LoadNode(),
    handle);
  // The first call's service record is read again after the second call, to show that its pointer
  // was not changed.
  EXPECT_EQ(service->request_members, request);
}

// Types derived from an action carry "__action" in the namespace, and their names join the
// action's name with the part, as in "Count_SendGoal_Request".
TEST(IntrospectionGetterTest, ActionTypesAndServicesCarryTheActionKind)
{
  const Members * send_goal = members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__action__Count_SendGoal_Request());
  EXPECT_STREQ(send_goal->message_namespace, "zalidl_test_interfaces__action");
  EXPECT_STREQ(send_goal->message_name, "Count_SendGoal_Request");
  // The goal inside the request is a nested message with a getter of its own, so it is linked like
  // an ordinary message member.
  EXPECT_EQ(find(send_goal, "goal")->nested_type_support,
    zalidl_typesupport_introspection_c__get_message_type_support_handle__zalidl_test_interfaces__action__Count_Goal());
  const zalidl_typesupport_introspection_c__ServiceMembers * service =
    zalidl_typesupport_introspection_c__service_members_of(
      zalidl_typesupport_introspection_c__get_service_type_support_handle__zalidl_test_interfaces__action__Count_GetResult());
  EXPECT_STREQ(service->service_namespace, "zalidl_test_interfaces__action");
  EXPECT_STREQ(service->service_name, "Count_GetResult");
  EXPECT_STREQ(service->response_members->message_name, "Count_GetResult_Response");
}

// Exercises the accessors of an array stored directly in the record, where the element count is
// fixed and elements are plain bytes.
TEST(IntrospectionAccessorTest, UuidArrayHasSixteenElementsAndNoResize)
{
  const Member * uuid = find(members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__unique_identifier_msgs__msg__UUID()), "uuid");
  unique_identifier_msgs__msg__UUID record;
  // Filled with 0xFF so that the 7 written below cannot be mistaken for what was there before.
  memset(&record, 0xFF, sizeof(record));
  // The accessors take the address of the member, not of the record, so the member's offset is
  // added first.
  void * field = reinterpret_cast<char *>(&record) + uuid->offset;
  EXPECT_EQ(uuid->size_function(field), 16U);
  // The get functions return the address of the element inside the record, so writing through the
  // result changes the record itself.
  EXPECT_EQ(uuid->get_function(field, 5), &record.uuid[5]);
  EXPECT_EQ(uuid->get_const_function(field, 15), &record.uuid[15]);
  const uint8_t seven = 7;
  // Assign reads the value through a pointer. The fetch that follows goes into a variable starting
  // at 0, so a fetch that did nothing would be noticed.
  uuid->assign_function(field, 3, &seven);
  uint8_t out = 0;
  uuid->fetch_function(field, 3, &out);
  EXPECT_EQ(out, 7U);
  EXPECT_EQ(record.uuid[3], 7U);
  EXPECT_EQ(uuid->resize_function, nullptr);
}

// Gives each test a ParameterValue whose string_array_value holds "a", "b" and "c", together with
// the member's description and its address.
class StringArrayAccessorTest : public ::testing::Test
{
protected:
  // The record is initialised before its sequence is given elements, and TearDown finalises both
  // together. After a fatal failure here GoogleTest skips the test body but still runs TearDown.
  void SetUp() override
  {
    ASSERT_TRUE(nex_interfaces__msg__ParameterValue__init(&value_));
    ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&value_.string_array_value, 3));
    for (size_t i = 0; i < 3; ++i) {
      // A one-letter text with its terminator: i = 1 gives "b".
      const char text[] = {static_cast<char>('a' + i), 0};
      ASSERT_TRUE(zalidl_runtime_c__String__assign(&value_.string_array_value.data[i], text));
    }
    member_ = find(members_of(
      zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterValue()),
      "string_array_value");
    ASSERT_NE(member_, nullptr);
    // Points to the sequence header inside value_, not to its elements, so it stays valid when a
    // resize replaces the buffer.
    field_ = reinterpret_cast<char *>(&value_) + member_->offset;
  }
  void TearDown() override { nex_interfaces__msg__ParameterValue__fini(&value_); }

  // Zeroed from the start, so TearDown never meets indeterminate pointers, even if SetUp stops at
  // its first step.
  nex_interfaces__msg__ParameterValue value_{};
  const Member * member_ = nullptr;
  void * field_ = nullptr;
};

TEST_F(StringArrayAccessorTest, FetchIsAViewAndAssignHandsOverTheBuffers)
{
  EXPECT_EQ(member_->size_function(field_), 3U);
  // Needs no init, because fetch fills it in. It then shares the element's buffer and must not be
  // finalised, or the text would be released twice.
  zalidl_runtime_c__String view;
  member_->fetch_function(field_, 1, &view);
  EXPECT_EQ(view.data, value_.string_array_value.data[1].data);
  EXPECT_EQ(view.size, 1U);

  // The element's old text is the caller's to release: assign does not
  // finalise it, and the element now owns the caller's buffer.
  zalidl_runtime_c__String old = value_.string_array_value.data[1];
  // Needs a buffer of its own, since the sequence will own that buffer after the assign.
  zalidl_runtime_c__String mine;
  ASSERT_TRUE(zalidl_runtime_c__String__init(&mine));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&mine, "new"));
  // Copies the string's struct and not its text, so mine and the element now point to the same
  // buffer. For that reason mine is not finalised here: TearDown releases the buffer through
  // value_.
  member_->assign_function(field_, 1, &mine);
  EXPECT_EQ(value_.string_array_value.data[1].data, mine.data);
  EXPECT_STREQ(value_.string_array_value.data[1].data, "new");
  // Releases the former text "b", which nothing in the record points to any more.
  zalidl_runtime_c__String__fini(&old);
}

// Resizing is not a way to grow or shrink while keeping contents: even a resize from 3 to 3 drops
// "a", "b" and "c".
TEST_F(StringArrayAccessorTest, ResizeReplacesTheElementsWithEmptyStrings)
{
  ASSERT_TRUE(member_->resize_function(field_, 3));
  ASSERT_EQ(value_.string_array_value.size, 3U);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(value_.string_array_value.data[i].size, 0U);
    // An empty element still has a buffer with a terminator, so its data can be read as a C
    // string.
    EXPECT_STREQ(value_.string_array_value.data[i].data, "");
  }
  // Size 0 gives up the buffer altogether, leaving the header with a null pointer and a capacity
  // of 0.
  ASSERT_TRUE(member_->resize_function(field_, 0));
  EXPECT_EQ(value_.string_array_value.data, nullptr);
  EXPECT_EQ(value_.string_array_value.size, 0U);
  EXPECT_EQ(value_.string_array_value.capacity, 0U);
}

// Shows that the old elements are not kept when the new ones cannot be allocated: the sequence
// goes from three strings to none.
TEST_F(StringArrayAccessorTest, FailedResizeLeavesTheSequenceEmpty)
{
  zal_testing::DefaultAllocatorScope scope;
  // With 0 the very first allocation made by the resize fails.
  scope.counting.fail_after(0);
  EXPECT_FALSE(member_->resize_function(field_, 2));
  scope.counting.fail_at = -1;
  // All three header fields must be reset together. A size or capacity left at 3 beside a null
  // pointer would mislead TearDown, which finalises this same sequence.
  EXPECT_EQ(value_.string_array_value.data, nullptr);
  EXPECT_EQ(value_.string_array_value.size, 0U);
  EXPECT_EQ(value_.string_array_value.capacity, 0U);
}

// The bound of floating_point_range is 1, yet a resize to 2 succeeds. The accessor does not
// enforce the bound, so code that fills records through it has to check the bound itself.
TEST(IntrospectionAccessorTest, BoundedSequenceResizesBeyondItsBound)
{
  nex_interfaces__msg__ParameterDescriptor descriptor{};
  ASSERT_TRUE(nex_interfaces__msg__ParameterDescriptor__init(&descriptor));
  const Member * range = find(members_of(
    zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterDescriptor()),
    "floating_point_range");
  void * field = reinterpret_cast<char *>(&descriptor) + range->offset;
  ASSERT_TRUE(range->resize_function(field, 2));
  EXPECT_EQ(range->size_function(field), 2U);
  // Index 1 lies beyond the declared bound but inside the resized buffer, so it must be reachable
  // like the first element.
  EXPECT_EQ(range->get_function(field, 1), &descriptor.floating_point_range.data[1]);
  // Also releases the two elements that the resize allocated, as the sequence belongs to the
  // descriptor.
  nex_interfaces__msg__ParameterDescriptor__fini(&descriptor);
}

}  // namespace
