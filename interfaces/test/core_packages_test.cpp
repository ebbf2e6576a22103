// The core interface packages on the wire: maximum sizes and their bounded
// flags, exact bytes of parameter values, sizes that differ from the bytes
// written, what a reader does with strings that do not fit, and the record
// functions' defaults of the parameter and lifecycle types.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "action_msgs/msg/goal_info__type_support_daxwire.h"
#include "action_msgs/msg/goal_status__type_support_daxwire.h"
#include "action_msgs/msg/goal_status_array__type_support_daxwire.h"
#include "action_msgs/srv/cancel_goal__type_support_daxwire.h"
#include "builtin_interfaces/msg/duration__type_support_daxwire.h"
#include "builtin_interfaces/msg/time__type_support_daxwire.h"
#include "composition_interfaces/srv/list_nodes__type_support_daxwire.h"
#include "composition_interfaces/srv/load_node.h"
#include "composition_interfaces/srv/load_node__type_support_daxwire.h"
#include "composition_interfaces/srv/unload_node__type_support_daxwire.h"
#include "lifecycle_msgs/msg/state.h"
#include "lifecycle_msgs/msg/state__type_support_daxwire.h"
#include "lifecycle_msgs/msg/transition_event.h"
#include "lifecycle_msgs/msg/transition_event__type_support_daxwire.h"
#include "lifecycle_msgs/srv/change_state.h"
#include "lifecycle_msgs/srv/change_state__type_support_daxwire.h"
#include "lifecycle_msgs/srv/get_available_states.h"
#include "lifecycle_msgs/srv/get_available_states__type_support_daxwire.h"
#include "lifecycle_msgs/srv/get_state__type_support_daxwire.h"
#include "marl/marl.h"
#include "nex_interfaces/msg/integer_range__type_support_daxwire.h"
#include "nex_interfaces/msg/floating_point_range__type_support_daxwire.h"
#include "nex_interfaces/msg/log.h"
#include "nex_interfaces/msg/log__type_support_daxwire.h"
#include "nex_interfaces/msg/parameter__type_support_daxwire.h"
#include "nex_interfaces/msg/parameter_descriptor.h"
#include "nex_interfaces/msg/parameter_descriptor__type_support_daxwire.h"
#include "nex_interfaces/msg/parameter_value.h"
#include "nex_interfaces/msg/parameter_value__type_support_daxwire.h"
#include "nex_interfaces/srv/list_parameters.h"
#include "nex_interfaces/srv/list_parameters__type_support_daxwire.h"
#include "nex_interfaces/srv/set_parameters_atomically__type_support_daxwire.h"
#include "pixo_msgs/msg/entity__type_support_daxwire.h"
#include "pixo_msgs/msg/graph__type_support_daxwire.h"
#include "pixo_msgs/msg/node__type_support_daxwire.h"
#include "statistics_msgs/msg/metrics_message__type_support_daxwire.h"
#include "statistics_msgs/msg/statistic_data_point__type_support_daxwire.h"
#include "std_msgs/msg/color_rgba__type_support_daxwire.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "std_msgs/msg/multi_array_layout__type_support_daxwire.h"
#include "std_srvs/srv/empty__type_support_daxwire.h"
#include "unique_identifier_msgs/msg/uuid__type_support_daxwire.h"
#include "zalgraph_msgs/msg/clock__type_support_daxwire.h"
#include "zalidl_runtime/string.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Shortens the way from a type support handle to its table of size, write and read functions,
// which the tests below call directly.
const zalidl_daxwire_message_callbacks_t * cb(const zalidl_message_type_support_t * handle)
{
  return zalidl_daxwire_message_callbacks_of(handle);
}

// Writes into a zeroed buffer of exactly the computed size; the bytes
// written (alignment gaps read as zeros).
Bytes write(const zalidl_daxwire_message_callbacks_t * callbacks, const void * msg)
{
  // The buffer has no spare byte, so the write succeeds only if the computed size is at least what
  // the writer needs. The check is an EXPECT because ASSERT macros need a function that returns
  // void.
  Bytes out(callbacks->get_serialized_size(msg), 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_TRUE(callbacks->cdr_serialize(msg, &cdr));
  // The computed size can be larger than the stream, so the result is cut at the position the
  // writer reached; the two states further down are sized at 25 bytes and written in 23.
  out.resize(cdr.offset);
  return out;
}

struct MaxCase
{
  const char * type;
  size_t (*max)(bool *, size_t);
  // Offset in the stream at which the record starts, which decides the padding. ColorRGBA at 1
  // needs 3 bytes to reach 4 and then 16, so 19; UUID at 3 consists of single bytes and stays at
  // 16.
  size_t position;
  // Bytes added from position on, padding included, not the end offset. GoalInfo at 1 puts its 16
  // identifier bytes up to 17, pads to 20 and ends its 8 byte stamp at 28, and 28 - 1 = 27.
  size_t expected;
  // The flag the function must leave behind. With false, expected is no upper limit but the sum of
  // the bounded members alone: TransitionEvent gives 8 for its number and 1 for each of three ids,
  // 11 in all, and its labels add nothing.
  bool full_bounded;
};

// A few types of each package: every bounded member counts; the first member
// without a bound clears the flag and adds nothing (its count and alignment
// neither), and a nested flag that came back false clears the outer one.
const MaxCase kMaxCases[] = {
  {"Time", max_serialized_size_builtin_interfaces__msg__Time, 0, 8, true},
  {"Duration", max_serialized_size_builtin_interfaces__msg__Duration, 0, 8, true},
  {"UUID", max_serialized_size_unique_identifier_msgs__msg__UUID, 0, 16, true},
  {"UUID at 3", max_serialized_size_unique_identifier_msgs__msg__UUID, 3, 16, true},
  {"ColorRGBA", max_serialized_size_std_msgs__msg__ColorRGBA, 0, 16, true},
  {"ColorRGBA at 1", max_serialized_size_std_msgs__msg__ColorRGBA, 1, 19, true},
  {"Header", max_serialized_size_std_msgs__msg__Header, 0, 8, false},
  {"MultiArrayLayout", max_serialized_size_std_msgs__msg__MultiArrayLayout, 0, 4, false},
  {"GoalInfo", max_serialized_size_action_msgs__msg__GoalInfo, 0, 24, true},
  {"GoalInfo at 1", max_serialized_size_action_msgs__msg__GoalInfo, 1, 27, true},
  {"GoalStatus", max_serialized_size_action_msgs__msg__GoalStatus, 0, 25, true},
  {"GoalStatusArray", max_serialized_size_action_msgs__msg__GoalStatusArray, 0, 0, false},
  {"CancelGoal_Request", max_serialized_size_action_msgs__srv__CancelGoal_Request, 0, 24, true},
  {"CancelGoal_Response", max_serialized_size_action_msgs__srv__CancelGoal_Response, 0, 1, false},
  {"ParameterValue", max_serialized_size_nex_interfaces__msg__ParameterValue, 0, 24, false},
  {"Parameter", max_serialized_size_nex_interfaces__msg__Parameter, 0, 24, false},
  {"IntegerRange", max_serialized_size_nex_interfaces__msg__IntegerRange, 0, 24, true},
  {"FloatingPointRange", max_serialized_size_nex_interfaces__msg__FloatingPointRange, 0, 24, true},
  {"ParameterDescriptor", max_serialized_size_nex_interfaces__msg__ParameterDescriptor, 0, 3, false},
  {"Log", max_serialized_size_nex_interfaces__msg__Log, 0, 16, false},
  {"ListParameters_Request", max_serialized_size_nex_interfaces__srv__ListParameters_Request, 0, 8,
    false},
  {"SetParametersAtomically_Response",
    max_serialized_size_nex_interfaces__srv__SetParametersAtomically_Response, 0, 1, false},
  {"State", max_serialized_size_lifecycle_msgs__msg__State, 0, 1, false},
  {"TransitionEvent", max_serialized_size_lifecycle_msgs__msg__TransitionEvent, 0, 11, false},
  {"ChangeState_Response", max_serialized_size_lifecycle_msgs__srv__ChangeState_Response, 0, 1,
    true},
  {"GetState_Request", max_serialized_size_lifecycle_msgs__srv__GetState_Request, 0, 1, true},
  {"LoadNode_Request", max_serialized_size_composition_interfaces__srv__LoadNode_Request, 0, 1,
    false},
  {"LoadNode_Response", max_serialized_size_composition_interfaces__srv__LoadNode_Response, 0, 16,
    false},
  {"UnloadNode_Request", max_serialized_size_composition_interfaces__srv__UnloadNode_Request, 0, 8,
    true},
  {"ListNodes_Request", max_serialized_size_composition_interfaces__srv__ListNodes_Request, 0, 1,
    true},
  {"Node", max_serialized_size_pixo_msgs__msg__Node, 0, 525, false},
  {"Entity", max_serialized_size_pixo_msgs__msg__Entity, 0, 265, false},
  {"Graph", max_serialized_size_pixo_msgs__msg__Graph, 0, 0, false},
  {"StatisticDataPoint", max_serialized_size_statistics_msgs__msg__StatisticDataPoint, 0, 16, true},
  {"MetricsMessage", max_serialized_size_statistics_msgs__msg__MetricsMessage, 0, 16, false},
  {"Empty_Request", max_serialized_size_std_srvs__srv__Empty_Request, 0, 1, true},
  {"Empty_Response", max_serialized_size_std_srvs__srv__Empty_Response, 0, 1, true},
  {"Clock", max_serialized_size_zalgraph_msgs__msg__Clock, 0, 8, true},
};

TEST(CorePackagesMaxSizeTest, MaximaAndBoundedFlags)
{
  for (const MaxCase & c : kMaxCases) {
    SCOPED_TRACE(c.type);
    // Starts as the opposite of the expected flag, so a function that left it untouched would fail
    // in either direction.
    bool full_bounded = !c.full_bounded;
    EXPECT_EQ(c.max(&full_bounded, c.position), c.expected);
    EXPECT_EQ(full_bounded, c.full_bounded);
  }
}

// Gives each test a fresh, initialised parameter value and releases it afterwards with whatever
// strings and sequences the test put into it. Records a test declares itself are its own to
// release.
class ParameterValueBytesTest : public ::testing::Test
{
protected:
  // A fatal failure here keeps the test body from running on a record that is not initialised.
  void SetUp() override { ASSERT_TRUE(nex_interfaces__msg__ParameterValue__init(&value_)); }
  void TearDown() override { nex_interfaces__msg__ParameterValue__fini(&value_); }

  const zalidl_daxwire_message_callbacks_t * callbacks_ = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__nex_interfaces__msg__ParameterValue());
  // Zeroed before init runs, because init functions can leave numbers without a default as they
  // found them.
  nex_interfaces__msg__ParameterValue value_{};
};

TEST_F(ParameterValueBytesTest, StringAndOneIntegerElement)
{
  // The type is written as a plain byte and selects nothing: the string and the integer array
  // below both go into the stream, and so do the unused members.
  value_.type = 4;
  value_.bool_value = false;
  value_.integer_value = 0;
  value_.double_value = 0.0;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&value_.string_value, "hi"));
  // Allocates the one element that the next line fills; after the record's init the sequence has
  // none.
  ASSERT_TRUE(zalidl_runtime_c__int64__Sequence__init(&value_.integer_array_value, 1));
  value_.integer_array_value.data[0] = 5;
  // The first three members end at 24, string_value at 31 and the two empty counts, from 32, at
  // 40. The integer count is padded to 48, its element ends at 56 and two more counts make 64. An
  // empty sequence adds its count without padding for elements, so the last two counts stand side
  // by side.
  EXPECT_EQ(get_serialized_size_nex_interfaces__msg__ParameterValue(&value_, 0), 64U);
  const Bytes expected = {
    4, 0, 0, 0, 0, 0, 0, 0,          // type, bool_value, alignment to 8
    0, 0, 0, 0, 0, 0, 0, 0,          // integer_value
    0, 0, 0, 0, 0, 0, 0, 0,          // double_value
    3, 0, 0, 0, 'h', 'i', 0, 0,      // string_value: count with the NUL, alignment
    0, 0, 0, 0, 0, 0, 0, 0,          // byte_array_value, bool_array_value: empty
    1, 0, 0, 0, 0, 0, 0, 0,          // integer_array_value: count, alignment to 8
    5, 0, 0, 0, 0, 0, 0, 0,          // its element
    0, 0, 0, 0, 0, 0, 0, 0,          // double_array_value, string_array_value: empty
  };
  EXPECT_EQ(write(callbacks_, &value_), expected);
}

// Fills each member, so that the padding between sequences of different element sizes shows up in
// the bytes, and then reads the same bytes back into a second record.
TEST_F(ParameterValueBytesTest, EverySequenceKindWithStrings)
{
  value_.type = 9;
  value_.bool_value = true;
  // A negative value shows the two's complement form, lowest byte first: -2 is FE followed by
  // seven FF.
  value_.integer_value = -2;
  value_.double_value = 1.5;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&value_.string_value, "hi"));
  ASSERT_TRUE(zalidl_runtime_c__octet__Sequence__init(&value_.byte_array_value, 2));
  value_.byte_array_value.data[0] = 1;
  value_.byte_array_value.data[1] = 2;
  ASSERT_TRUE(zalidl_runtime_c__boolean__Sequence__init(&value_.bool_array_value, 1));
  value_.bool_array_value.data[0] = true;
  ASSERT_TRUE(zalidl_runtime_c__int64__Sequence__init(&value_.integer_array_value, 1));
  value_.integer_array_value.data[0] = 5;
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&value_.double_array_value, 1));
  value_.double_array_value.data[0] = 0.5;
  // Makes two strings that are already initialised, so each can be assigned on its own below.
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&value_.string_array_value, 2));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&value_.string_array_value.data[0], "a"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&value_.string_array_value.data[1], "bc"));
  const Bytes expected = {
    9, 1, 0, 0, 0, 0, 0, 0,                          // type, bool_value, alignment
    0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // integer_value -2
    0, 0, 0, 0, 0, 0, 0xF8, 0x3F,                    // double_value 1.5
    3, 0, 0, 0, 'h', 'i', 0, 0,                      // string_value, alignment
    2, 0, 0, 0, 1, 2, 0, 0,                          // byte_array_value, alignment to 4
    1, 0, 0, 0, 1, 0, 0, 0,                          // bool_array_value, alignment to 4
    1, 0, 0, 0, 0, 0, 0, 0,                          // integer_array_value count, alignment to 8
    5, 0, 0, 0, 0, 0, 0, 0,                          // its element
    1, 0, 0, 0, 0, 0, 0, 0,                          // double_array_value count, alignment to 8
    0, 0, 0, 0, 0, 0, 0xE0, 0x3F,                    // 0.5
    2, 0, 0, 0,                                      // string_array_value: two strings
    2, 0, 0, 0, 'a', 0, 0, 0,                        // "a", alignment
    3, 0, 0, 0, 'b', 'c', 0,                         // "bc"
  };
  // Here the computed size and the bytes written agree at 99. The stream ends with the NUL of "bc"
  // and is not padded up to 100.
  EXPECT_EQ(get_serialized_size_nex_interfaces__msg__ParameterValue(&value_, 0), expected.size());
  EXPECT_EQ(write(callbacks_, &value_), expected);

  // Read back into a record whose strings and sequences have the room.
  nex_interfaces__msg__ParameterValue back{};
  ASSERT_TRUE(nex_interfaces__msg__ParameterValue__init(&back));
  // The copy is made for its allocations: it gives back strings and sequences large enough for the
  // data, which the reader does not provide itself.
  ASSERT_TRUE(nex_interfaces__msg__ParameterValue__copy(&value_, &back));
  // Overwrites part of the copied content with a text of the same length, which leaves the room as
  // it is. Without this and the next line the records would be equal before anything was read.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back.string_value, "xy"));
  back.double_array_value.data[0] = 0.0;
  // The buffer takes a pointer to writable bytes even for reading, so the constant array is
  // copied.
  Bytes bytes = expected;
  marl_buffer_t buffer;
  marl_init_buffer(&buffer, bytes.data(), bytes.size());
  EXPECT_TRUE(callbacks_->cdr_deserialize(&buffer, &back));
  // All 99 bytes were consumed, so no member was left out and none was read short.
  EXPECT_EQ(buffer.offset, expected.size());
  EXPECT_TRUE(nex_interfaces__msg__ParameterValue__are_equal(&value_, &back));
  nex_interfaces__msg__ParameterValue__fini(&back);
}

// A sequence with more elements than the target can hold costs only that member. The reader steps
// over its elements, goes on with the next member at the right offset and reports the loss through
// its result.
TEST_F(ParameterValueBytesTest, IntegerArrayAboveCapacityIsSkippedAndLaterMembersRead)
{
  ASSERT_TRUE(zalidl_runtime_c__int64__Sequence__init(&value_.integer_array_value, 2));
  value_.integer_array_value.data[0] = 7;
  value_.integer_array_value.data[1] = 8;
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&value_.double_array_value, 1));
  value_.double_array_value.data[0] = 2.5;
  // With an empty string the integer count lies at 40, the elements 7 and 8 at 48 to 63, the
  // double count at 64 and 2.5 at 72; the last empty count ends the stream at 84.
  Bytes bytes = write(callbacks_, &value_);

  nex_interfaces__msg__ParameterValue small{};
  ASSERT_TRUE(nex_interfaces__msg__ParameterValue__init(&small));
  // Room for one integer where the stream has two, while the double sequence on the next line has
  // exactly the room it needs.
  ASSERT_TRUE(zalidl_runtime_c__int64__Sequence__init(&small.integer_array_value, 1));
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&small.double_array_value, 1));
  marl_buffer_t buffer;
  marl_init_buffer(&buffer, bytes.data(), bytes.size());
  // Read to the end, but without its integers the record is not whole.
  EXPECT_FALSE(callbacks_->cdr_deserialize(&buffer, &small));
  // The size was 1 after init and drops to 0: the element that would have fitted is not kept
  // either.
  EXPECT_EQ(small.integer_array_value.size, 0U);
  // Must be fatal, since the next line reads element 0.
  ASSERT_EQ(small.double_array_value.size, 1U);
  EXPECT_EQ(small.double_array_value.data[0], 2.5);
  EXPECT_EQ(buffer.offset, bytes.size());
  nex_interfaces__msg__ParameterValue__fini(&small);
}

// Shows that the size function goes by the size fields of the strings while the writer goes by
// their text, so the two can disagree.
TEST(CompositionBytesTest, LoadNodeResponseSizeAndRewrittenSizeFields)
{
  composition_interfaces__srv__LoadNode_Response response{};
  ASSERT_TRUE(composition_interfaces__srv__LoadNode_Response__init(&response));
  response.success = true;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&response.full_node_name, "/a"));
  response.unique_id = 7;
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__composition_interfaces__srv__LoadNode_Response());
  // success is padded to 4, the empty text takes 4 + 1 and ends at 9, "/a" starts at 12 and ends
  // at 19, and unique_id is aligned to 24 and ends at 32. An empty text still carries its NUL and
  // so has the count 1.
  EXPECT_EQ(callbacks->get_serialized_size(&response), 32U);
  // The writer stores the real lengths, whatever the size fields held.
  response.error_message.size = 5;
  // The fields are falsified only after the size was asked, because the size function would have
  // used them.
  response.full_node_name.size = 1;
  Bytes out(32, 0);
  marl_buffer_t buffer;
  marl_init_buffer(&buffer, out.data(), out.size());
  ASSERT_TRUE(callbacks->cdr_serialize(&response, &buffer));
  // Writing changes the record: both size fields now hold the text lengths without the NUL,
  // although the caller passes the record only to be written.
  EXPECT_EQ(response.error_message.size, 0U);
  EXPECT_EQ(response.full_node_name.size, 2U);
  EXPECT_EQ(out, (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, '/', 'a', 0, 0, 0, 0, 0, 0,
                   7, 0, 0, 0, 0, 0, 0, 0}));

  // A null text is written as the count 0 alone: 24 bytes, while the size
  // (by the size field 0) still answers 32.
  zalidl_runtime_c__String__fini(&response.error_message);
  EXPECT_EQ(callbacks->get_serialized_size(&response), 32U);
  // The 32 bytes of the first write are used again from position 0. The last 8 keep their old
  // content, so only the offset is checked this time.
  marl_init_buffer(&buffer, out.data(), out.size());
  ASSERT_TRUE(callbacks->cdr_serialize(&response, &buffer));
  EXPECT_EQ(buffer.offset, 24U);
  composition_interfaces__srv__LoadNode_Response__fini(&response);
}

// The size of a sequence of records can exceed the bytes written, so a caller has to take the end
// of the stream from the buffer and not from the size function.
TEST(LifecycleBytesTest, StateSequenceSizeCountsTheElementPadding)
{
  lifecycle_msgs__srv__GetAvailableStates_Response response{};
  ASSERT_TRUE(lifecycle_msgs__srv__GetAvailableStates_Response__init(&response));
  ASSERT_TRUE(lifecycle_msgs__msg__State__Sequence__init(&response.available_states, 2));
  response.available_states.data[0].id = 1;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&response.available_states.data[0].label, "a"));
  response.available_states.data[1].id = 2;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&response.available_states.data[1].label, "bc"));
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__lifecycle_msgs__srv__GetAvailableStates_Response());
  EXPECT_EQ(callbacks->get_serialized_size(&response), 25U);
  // The first state has its id at 4, its count at 8 and "a" with the NUL up to 14. The second
  // follows at once with its id at 14, one byte of padding, its count at 16 and "bc" up to 23.
  // Elements are not aligned as a whole, only their members are.
  EXPECT_EQ(write(callbacks, &response),
    (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 2, 0, 3, 0, 0, 0, 'b', 'c', 0}));
  lifecycle_msgs__srv__GetAvailableStates_Response__fini(&response);
}

TEST(LifecycleBytesTest, StateWhoseLabelDoesNotFitReadsEmptyAndFails)
{
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__lifecycle_msgs__msg__State());
  // Written out by hand: id 3, three bytes of padding, the count 4 and "abc" with its NUL.
  Bytes bytes = {3, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0};
  lifecycle_msgs__msg__State state{};
  // The single byte of capacity holds the NUL alone, so the 4 bytes of the label cannot fit.
  ASSERT_TRUE(lifecycle_msgs__msg__State__init(&state));  // label capacity 1
  marl_buffer_t buffer;
  marl_init_buffer(&buffer, bytes.data(), bytes.size());
  EXPECT_FALSE(callbacks->cdr_deserialize(&buffer, &state));
  // Members read before the failure keep their values, so a false result does not mean an
  // untouched record.
  EXPECT_EQ(state.id, 3U);
  EXPECT_EQ(state.label.size, 0U);
  lifecycle_msgs__msg__State__fini(&state);
}

TEST(NexInterfacesBytesTest, LogWhoseFirstStringDoesNotFitReadsTheRest)
{
  nex_interfaces__msg__Log log{};
  ASSERT_TRUE(nex_interfaces__msg__Log__init(&log));
  log.stamp.sec = 1;
  log.level = 20;
  // Only name gets a text. The strings left empty need one byte each and fit the target, so name
  // alone makes the read fail.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&log.name, "node"));
  log.line = 42;
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__nex_interfaces__msg__Log());
  Bytes bytes = write(callbacks, &log);

  nex_interfaces__msg__Log back{};
  ASSERT_TRUE(nex_interfaces__msg__Log__init(&back));  // every string of capacity 1
  marl_buffer_t buffer;
  marl_init_buffer(&buffer, bytes.data(), bytes.size());
  EXPECT_FALSE(callbacks->cdr_deserialize(&buffer, &back));
  // The reader went on to the end instead of stopping at name, which is why the members checked
  // below can still be right.
  EXPECT_EQ(buffer.offset, bytes.size());
  EXPECT_EQ(back.stamp.sec, 1);
  EXPECT_EQ(back.level, 20U);
  EXPECT_EQ(back.name.size, 0U);
  EXPECT_EQ(back.line, 42U);
  nex_interfaces__msg__Log__fini(&back);
  nex_interfaces__msg__Log__fini(&log);
}

// ---- Record functions ----

TEST(CorePackagesRecordTest, ParameterDescriptorInitSetsFlagsAndLeavesTypeAlone)
{
  nex_interfaces__msg__ParameterDescriptor descriptor;
  // Fills the record with a pattern that is neither 0 nor false, which tells members that init
  // sets from members it leaves alone: type keeps 0xA5 while both flags turn false.
  memset(&descriptor, 0xA5, sizeof(descriptor));
  ASSERT_TRUE(nex_interfaces__msg__ParameterDescriptor__init(&descriptor));
  EXPECT_EQ(descriptor.type, 0xA5);
  EXPECT_FALSE(descriptor.read_only);
  EXPECT_FALSE(descriptor.dynamic_typing);
  EXPECT_EQ(descriptor.name.size, 0U);
  // An empty string owns one byte for its NUL, whereas an empty sequence, as the next two checks
  // show, owns no memory.
  EXPECT_EQ(descriptor.name.capacity, 1U);
  EXPECT_EQ(descriptor.floating_point_range.data, nullptr);
  EXPECT_EQ(descriptor.integer_range.capacity, 0U);
  // No structure function enforces the bound of one range.
  ASSERT_TRUE(nex_interfaces__msg__FloatingPointRange__Sequence__init(&descriptor.floating_point_range, 2));
  descriptor.floating_point_range.data[1].step = 0.5;
  nex_interfaces__msg__ParameterDescriptor * copy = nex_interfaces__msg__ParameterDescriptor__create();
  ASSERT_NE(copy, nullptr);
  // Unlike init on a record of the caller's, create hands out a zeroed record, so type is 0 here
  // and not a leftover.
  EXPECT_EQ(copy->type, 0U);
  ASSERT_TRUE(nex_interfaces__msg__ParameterDescriptor__copy(&descriptor, copy));
  // The copy brought the target from no elements to two, so the copy function allocates what it
  // needs, unlike the reader.
  EXPECT_EQ(copy->floating_point_range.size, 2U);
  EXPECT_TRUE(nex_interfaces__msg__ParameterDescriptor__are_equal(&descriptor, copy));
  // destroy goes with create and also frees the record itself; the descriptor on the stack gets
  // fini, which releases only what it holds.
  nex_interfaces__msg__ParameterDescriptor__destroy(copy);
  nex_interfaces__msg__ParameterDescriptor__fini(&descriptor);
}

TEST(CorePackagesRecordTest, NumbersWithoutDefaultsAreLeftByInitAndZeroFromCreate)
{
  nex_interfaces__srv__ListParameters_Request request;
  // Set before init on purpose: if the 9 is still there afterwards, init did not write the member.
  // Code that needs a zero has to zero the record first or use create.
  request.depth = 9;
  ASSERT_TRUE(nex_interfaces__srv__ListParameters_Request__init(&request));
  EXPECT_EQ(request.depth, 9U);
  nex_interfaces__srv__ListParameters_Request__fini(&request);
  nex_interfaces__srv__ListParameters_Request * created = nex_interfaces__srv__ListParameters_Request__create();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->depth, 0U);
  EXPECT_EQ(created->prefixes.size, 0U);
  nex_interfaces__srv__ListParameters_Request__destroy(created);

  lifecycle_msgs__srv__ChangeState_Response response;
  // true is the value that a default of false would overwrite, so it shows that init leaves
  // success alone.
  response.success = true;
  ASSERT_TRUE(lifecycle_msgs__srv__ChangeState_Response__init(&response));
  EXPECT_TRUE(response.success);
  lifecycle_msgs__srv__ChangeState_Response * fresh = lifecycle_msgs__srv__ChangeState_Response__create();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->success);
  lifecycle_msgs__srv__ChangeState_Response__destroy(fresh);

  lifecycle_msgs__msg__TransitionEvent event;
  event.uint64_value = 77;
  ASSERT_TRUE(lifecycle_msgs__msg__TransitionEvent__init(&event));
  EXPECT_EQ(event.uint64_value, 77U);
  // The init of the outer record reaches the nested ones: their labels are usable empty strings,
  // not leftovers from the stack.
  EXPECT_EQ(event.start_state.label.capacity, 1U);
  EXPECT_EQ(event.transition.label.size, 0U);
  lifecycle_msgs__msg__TransitionEvent__fini(&event);
}

TEST(CorePackagesRecordTest, TransitionEventsDifferingInTheFirstMemberAreUnequal)
{
  // Both are zeroed, since init leaves uint64_value as it was and the comparison includes it;
  // leftovers could make them unequal from the start.
  lifecycle_msgs__msg__TransitionEvent a{}, b{};
  ASSERT_TRUE(lifecycle_msgs__msg__TransitionEvent__init(&a));
  ASSERT_TRUE(lifecycle_msgs__msg__TransitionEvent__init(&b));
  EXPECT_TRUE(lifecycle_msgs__msg__TransitionEvent__are_equal(&a, &b));
  b.uint64_value = 1;
  EXPECT_FALSE(lifecycle_msgs__msg__TransitionEvent__are_equal(&a, &b));
  // Puts the number back, so that the last inequality can come only from the label nested in
  // goal_state.
  b.uint64_value = 0;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&b.goal_state.label, "active"));
  EXPECT_FALSE(lifecycle_msgs__msg__TransitionEvent__are_equal(&a, &b));
  lifecycle_msgs__msg__TransitionEvent__fini(&a);
  lifecycle_msgs__msg__TransitionEvent__fini(&b);
}

}  // namespace
