// The generated example_interfaces package: sizes at stream offsets, exact
// bytes on the wire, maximum sizes and their bounded flag, the wide-string
// type's inert wire form, type names, and the record functions of the action
// types.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "example_interfaces/action/fibonacci.h"
#include "example_interfaces/action/fibonacci__type_support_daxwire.h"
#include "example_interfaces/msg/float32.h"
#include "example_interfaces/msg/float32__type_support_daxwire.h"
#include "example_interfaces/msg/float64.h"
#include "example_interfaces/msg/float64__type_support_daxwire.h"
#include "example_interfaces/msg/int16.h"
#include "example_interfaces/msg/int16__type_support_daxwire.h"
#include "example_interfaces/msg/multi_array_dimension.h"
#include "example_interfaces/msg/multi_array_dimension__type_support_daxwire.h"
#include "example_interfaces/msg/multi_array_layout.h"
#include "example_interfaces/msg/multi_array_layout__type_support_daxwire.h"
#include "example_interfaces/msg/string.h"
#include "example_interfaces/msg/string__type_support_daxwire.h"
#include "example_interfaces/msg/u_int16.h"
#include "example_interfaces/msg/u_int16__type_support_daxwire.h"
#include "example_interfaces/msg/w_string.h"
#include "example_interfaces/msg/w_string__type_support_daxwire.h"
#include "example_interfaces/srv/add_two_ints.h"
#include "example_interfaces/srv/add_two_ints__type_support_daxwire.h"
#include "zalidl_runtime/string.h"
#include "zalidl_runtime/u16string.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"
#include "zalidl_typesupport_daxwire_c/service_type_support.h"

namespace
{

using Bytes = std::vector<uint8_t>;

// Serializes through the type's callbacks into zeroed memory (padding is
// skipped, not written); empty when the write fails.
Bytes serialize(const zalidl_message_type_support_t * type, const void * message)
{
  // The callbacks come from the type support handle, so one helper can encode any message type the
  // tests hand it as an untyped pointer.
  const zalidl_daxwire_message_callbacks_t * callbacks = zalidl_daxwire_message_callbacks_of(type);
  // The eight spare bytes leave room even where the reported size is 0, as for the wide string, so
  // an empty result there does not come from a full buffer. They also let an encoder that writes
  // more than it reported show up as extra bytes in the comparison.
  Bytes bytes(callbacks->get_serialized_size(message) + 8u, 0x00);
  marl_buffer_t mb;
  marl_init_buffer(&mb, bytes.data(), bytes.size());
  // A write counts as good only if the callback returns true and the buffer's own error flag is
  // clear; either sign of failure gives the empty vector.
  if (!callbacks->cdr_serialize(message, &mb) || mb.error) {
    return {};
  }
  // Encoding starts at offset 0, so the final offset is the encoded length, padding included.
  // Cutting the vector there drops the spare bytes; a message that wrote nothing would also come
  // back empty.
  bytes.resize(mb.offset);
  return bytes;
}

// The second argument of each size function is the stream offset where the message would start,
// and the result includes the padding needed before its first field. An Int16 at offset 1 takes
// one byte of padding and two of data, which makes 3.
TEST(ExampleInterfaces, SerializedSizesFollowTheOffset)
{
  // The number-only messages are just zeroed, while those that hold a string go through init here
  // and fini at the end of the test.
  example_interfaces__msg__Int16 int16{};
  example_interfaces__msg__UInt16 uint16{};
  example_interfaces__msg__Float32 float32{};
  example_interfaces__msg__Float64 float64{};
  example_interfaces__srv__AddTwoInts_Request request{};
  example_interfaces__srv__AddTwoInts_Response response{};
  example_interfaces__msg__String abc;
  example_interfaces__msg__String empty;
  example_interfaces__msg__MultiArrayDimension dimension;
  ASSERT_TRUE(example_interfaces__msg__String__init(&abc));
  ASSERT_TRUE(example_interfaces__msg__String__init(&empty));
  ASSERT_TRUE(example_interfaces__msg__MultiArrayDimension__init(&dimension));
  // "abc" takes 4 bytes of length, 3 characters and a terminator, which makes 8. The message left
  // empty still takes 5, the length and the terminator.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&abc.string_value, "abc"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&dimension.string_value, "a"));

  struct Case
  {
    const char * what;
    size_t size;
    size_t expected;
  };
  // The sizes are computed while this table is built, so the strings must be assigned before it.
  // The dimension named "a" takes 4 + 2 bytes for its string, 2 of padding and 4 + 4 for its
  // numbers, which makes 16. The request holds two 8-byte integers: 16 at offset 0, and 20 at
  // offset 4 because 4 bytes of padding come first.
  const Case cases[] = {
    {"Int16 at 0", get_serialized_size_example_interfaces__msg__Int16(&int16, 0), 2},
    {"Int16 at 1", get_serialized_size_example_interfaces__msg__Int16(&int16, 1), 3},
    {"UInt16 at 0", get_serialized_size_example_interfaces__msg__UInt16(&uint16, 0), 2},
    {"UInt16 at 1", get_serialized_size_example_interfaces__msg__UInt16(&uint16, 1), 3},
    {"Float32 at 0", get_serialized_size_example_interfaces__msg__Float32(&float32, 0), 4},
    {"Float64 at 0", get_serialized_size_example_interfaces__msg__Float64(&float64, 0), 8},
    {"String abc", get_serialized_size_example_interfaces__msg__String(&abc, 0), 8},
    {"String empty", get_serialized_size_example_interfaces__msg__String(&empty, 0), 5},
    {"MultiArrayDimension a",
      get_serialized_size_example_interfaces__msg__MultiArrayDimension(&dimension, 0), 16},
    {"AddTwoInts request at 0",
      get_serialized_size_example_interfaces__srv__AddTwoInts_Request(&request, 0), 16},
    {"AddTwoInts request at 4",
      get_serialized_size_example_interfaces__srv__AddTwoInts_Request(&request, 4), 20},
    {"AddTwoInts response at 0",
      get_serialized_size_example_interfaces__srv__AddTwoInts_Response(&response, 0), 8},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(c.expected, c.size) << c.what;
  }
  example_interfaces__msg__String__fini(&abc);
  example_interfaces__msg__String__fini(&empty);
  example_interfaces__msg__MultiArrayDimension__fini(&dimension);
}

// The expected bytes are written out by hand rather than taken from the reader, so a mistake
// shared by writer and reader would still show.
TEST(ExampleInterfaces, WireBytesAreLittleEndianInFieldOrder)
{
  example_interfaces__msg__String text;
  ASSERT_TRUE(example_interfaces__msg__String__init(&text));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&text.string_value, "abc"));
  // The length on the wire is 4, not 3, because it counts the terminating zero.
  EXPECT_EQ((Bytes{0x04, 0x00, 0x00, 0x00, 'a', 'b', 'c', 0x00}),
    serialize(zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String(),
      &text));
  example_interfaces__msg__String__fini(&text);

  // The string, two bytes of padding, then the two uint32 values.
  example_interfaces__msg__MultiArrayLayout layout;
  ASSERT_TRUE(example_interfaces__msg__MultiArrayLayout__init(&layout));
  // The element can have its string assigned on the next line because the sequence's init also
  // initialises the elements it makes.
  ASSERT_TRUE(example_interfaces__msg__MultiArrayDimension__Sequence__init(&layout.dim, 1));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&layout.dim.data[0].string_value, "a"));
  layout.dim.data[0].uint32_value_1 = 7;
  // Four different bytes make the byte order visible: 0x01020304 must appear as 04 03 02 01.
  layout.dim.data[0].uint32_value_2 = 0x01020304;
  layout.data_offset = 9;
  // The element count lies at offset 0, the string length at 4, 'a' and its terminator at 8 and 9,
  // padding at 10 and 11, then the numbers at 12, 16 and 20. The padding compares as zero because
  // serialize starts from zeroed memory.
  EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x00,  // one dimension
              0x02, 0x00, 0x00, 0x00, 'a', 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
              0x04, 0x03, 0x02, 0x01,
              0x09, 0x00, 0x00, 0x00}),
    serialize(
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__MultiArrayLayout(),
      &layout));
  // The dimension and its string belong to the layout, so they get no release of their own.
  example_interfaces__msg__MultiArrayLayout__fini(&layout);

  example_interfaces__srv__AddTwoInts_Request request{};
  request.int64_value_1 = 1;
  // A negative value shows the sign extension as well: -2 as a 64-bit two's complement number is
  // FE followed by seven FF bytes.
  request.int64_value_2 = -2;
  const Bytes request_bytes = serialize(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__srv__AddTwoInts_Request(),
    &request);
  EXPECT_EQ((Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
    request_bytes);

  // And back.
  example_interfaces__srv__AddTwoInts_Request read{};
  // The reader's buffer is set up over writable bytes, and request_bytes is const, so the bytes
  // are copied first.
  Bytes copy = request_bytes;
  marl_buffer_t mb;
  marl_init_buffer(&mb, copy.data(), copy.size());
  const zalidl_daxwire_message_callbacks_t * callbacks = zalidl_daxwire_message_callbacks_of(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__srv__AddTwoInts_Request());
  // The record read into starts at zero, so the 1 and the -2 checked below can only have come from
  // the bytes.
  ASSERT_TRUE(callbacks->cdr_deserialize(&mb, &read));
  EXPECT_EQ(1, read.int64_value_1);
  EXPECT_EQ(-2, read.int64_value_2);
}

TEST(ExampleInterfaces, MaximumSizesAndBoundedFlags)
{
  struct Case
  {
    const char * what;
    // Takes a flag to report through and the stream offset, and returns the largest size the type
    // can have from there.
    size_t (*max_size)(bool *, size_t);
    // For an unbounded type this is no upper limit but the size of the fixed part alone. The
    // dimension gives 8 for its two 32-bit numbers, the layout 4 for its data offset, and a bare
    // string 0, so the figure means nothing without the flag.
    size_t expected;
    bool bounded;
  };
  const Case cases[] = {
    {"Int16", max_serialized_size_example_interfaces__msg__Int16, 2, true},
    {"UInt16", max_serialized_size_example_interfaces__msg__UInt16, 2, true},
    {"Float32", max_serialized_size_example_interfaces__msg__Float32, 4, true},
    {"Float64", max_serialized_size_example_interfaces__msg__Float64, 8, true},
    {"AddTwoInts request", max_serialized_size_example_interfaces__srv__AddTwoInts_Request, 16, true},
    {"AddTwoInts response", max_serialized_size_example_interfaces__srv__AddTwoInts_Response, 8, true},
    {"String", max_serialized_size_example_interfaces__msg__String, 0, false},
    {"WString", max_serialized_size_example_interfaces__msg__WString, 0, false},
    {"MultiArrayDimension", max_serialized_size_example_interfaces__msg__MultiArrayDimension, 8, false},
    {"MultiArrayLayout", max_serialized_size_example_interfaces__msg__MultiArrayLayout, 4, false},
    {"Fibonacci goal", max_serialized_size_example_interfaces__action__Fibonacci_Goal, 4, true},
    {"Fibonacci result", max_serialized_size_example_interfaces__action__Fibonacci_Result, 0, false},
    {"Fibonacci feedback", max_serialized_size_example_interfaces__action__Fibonacci_Feedback, 0, false},
  };
  for (const Case & c : cases) {
    // Starting at true means that a false afterwards was written by the function. The flag is made
    // anew for each row so that one unbounded type does not mark the next.
    bool full_bounded = true;
    EXPECT_EQ(c.expected, c.max_size(&full_bounded, 0)) << c.what;
    EXPECT_EQ(c.bounded, full_bounded) << c.what;
  }
}

TEST(ExampleInterfaces, WideStringHasNoWireFormButWorkingRecords)
{
  example_interfaces__msg__WString a;
  example_interfaces__msg__WString b;
  ASSERT_TRUE(example_interfaces__msg__WString__init(&a));
  ASSERT_TRUE(example_interfaces__msg__WString__init(&b));
  // Two 16-bit units outside ASCII, ended by a zero because the assign call is given no length.
  const uint16_t text[] = {0x00E9, 0x4E2D, 0};
  ASSERT_TRUE(zalidl_runtime_c__U16String__assign(&a.wstring_value, text));
  // The size is 0 although the string holds text, so the type adds nothing to a message size.
  EXPECT_EQ(0u, get_serialized_size_example_interfaces__msg__WString(&a, 0));
  EXPECT_TRUE(serialize(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__WString(),
    &a).empty());
  // One record holds text and the other is as init left it, so they must differ before the copy
  // for the equality after it to mean anything.
  EXPECT_FALSE(example_interfaces__msg__WString__are_equal(&a, &b));
  // The source comes first and the destination second.
  ASSERT_TRUE(example_interfaces__msg__WString__copy(&a, &b));
  EXPECT_TRUE(example_interfaces__msg__WString__are_equal(&a, &b));
  example_interfaces__msg__WString__fini(&a);
  example_interfaces__msg__WString__fini(&b);
}

TEST(ExampleInterfaces, TypeSupportsCarryTheirNamespacesAndNames)
{
  const zalidl_daxwire_message_callbacks_t * string = zalidl_daxwire_message_callbacks_of(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__example_interfaces__msg__String());
  // The namespace is stored with "::" between its parts, unlike the double underscores of the C
  // symbols.
  EXPECT_STREQ("example_interfaces::msg", string->message_namespace);
  EXPECT_STREQ("String", string->message_name);

  const zalidl_daxwire_service_callbacks_t * add = zalidl_daxwire_service_callbacks_of(
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__srv__AddTwoInts());
  EXPECT_STREQ("example_interfaces::srv", add->service_namespace);
  EXPECT_STREQ("AddTwoInts", add->service_name);
  // A service's getters return ordinary message type support handles, so its request and response
  // are looked up and encoded like any other message.
  const zalidl_daxwire_message_callbacks_t * request =
    zalidl_daxwire_message_callbacks_of(add->request_getter());
  EXPECT_STREQ("example_interfaces::srv", request->message_namespace);
  EXPECT_STREQ("AddTwoInts_Request", request->message_name);
  EXPECT_STREQ("AddTwoInts_Response",
    zalidl_daxwire_message_callbacks_of(add->response_getter())->message_name);

  // The action's goal exchange is a plain service whose name joins the action's name and SendGoal.
  const zalidl_daxwire_service_callbacks_t * send_goal = zalidl_daxwire_service_callbacks_of(
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__example_interfaces__action__Fibonacci_SendGoal());
  EXPECT_STREQ("Fibonacci_SendGoal", send_goal->service_name);
}

TEST(ExampleInterfaces, FloatingPointEqualityFollowsIeee)
{
  example_interfaces__msg__Float32 a{};
  example_interfaces__msg__Float32 b{};
  a.float32_value = NAN;
  b.float32_value = NAN;
  // The record is compared with itself, so a comparison by address or by raw bytes would wrongly
  // answer true.
  EXPECT_FALSE(example_interfaces__msg__Float32__are_equal(&a, &a)) << "NaN never equals itself";
  // The two zeros differ in their sign bit, so a comparison of raw bytes would call them different
  // although they are equal as numbers.
  a.float32_value = 0.0f;
  b.float32_value = -0.0f;
  EXPECT_TRUE(example_interfaces__msg__Float32__are_equal(&a, &b));
}

TEST(ExampleInterfaces, FibonacciRecordsCopyAndCompareTheirSequences)
{
  example_interfaces__action__Fibonacci_Goal__Sequence goals;
  ASSERT_TRUE(example_interfaces__action__Fibonacci_Goal__Sequence__init(&goals, 3));
  ASSERT_EQ(3u, goals.size);
  for (size_t i = 0; i < goals.size; ++i) {
    // Elements made by a sequence init start at zero and need no init of their own.
    EXPECT_EQ(0, goals.data[i].order);
  }
  example_interfaces__action__Fibonacci_Goal__Sequence__fini(&goals);

  // Copying into a sequence of smaller capacity grows it and copies every
  // element's numbers.
  example_interfaces__action__Fibonacci_Result__Sequence results;
  example_interfaces__action__Fibonacci_Result__Sequence copies;
  ASSERT_TRUE(example_interfaces__action__Fibonacci_Result__Sequence__init(&results, 2));
  // One element fewer than the source, so the copy has to make room for the second.
  ASSERT_TRUE(example_interfaces__action__Fibonacci_Result__Sequence__init(&copies, 1));
  // The numbers go into the second element, the one the destination does not have yet, so growing,
  // initialising the new element and copying its inner sequence are tested together.
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&results.data[1].sequence, 3));
  results.data[1].sequence.data[2] = 2;
  ASSERT_TRUE(example_interfaces__action__Fibonacci_Result__Sequence__copy(&results, &copies));
  // The sizes are asserted before indexing, since a short copy would otherwise be read past its
  // end.
  ASSERT_EQ(2u, copies.size);
  ASSERT_EQ(3u, copies.data[1].sequence.size);
  EXPECT_EQ(2, copies.data[1].sequence.data[2]);
  EXPECT_TRUE(example_interfaces__action__Fibonacci_Result__Sequence__are_equal(&results, &copies));
  example_interfaces__action__Fibonacci_Result__Sequence__fini(&results);
  example_interfaces__action__Fibonacci_Result__Sequence__fini(&copies);

  example_interfaces__action__Fibonacci_FeedbackMessage message;
  example_interfaces__action__Fibonacci_FeedbackMessage copy;
  ASSERT_TRUE(example_interfaces__action__Fibonacci_FeedbackMessage__init(&message));
  ASSERT_TRUE(example_interfaces__action__Fibonacci_FeedbackMessage__init(&copy));
  // Sixteen different bytes, so that a shifted or partly copied id is noticed.
  for (uint8_t i = 0; i < 16; ++i) {
    message.goal_id.uuid[i] = i;
  }
  ASSERT_TRUE(zalidl_runtime_c__int32__Sequence__init(&message.feedback.sequence, 4));
  message.feedback.sequence.data[3] = 3;
  ASSERT_TRUE(example_interfaces__action__Fibonacci_FeedbackMessage__copy(&message, &copy));
  EXPECT_EQ(0, std::memcmp(message.goal_id.uuid, copy.goal_id.uuid, 16));
  EXPECT_TRUE(example_interfaces__action__Fibonacci_FeedbackMessage__are_equal(&message, &copy));
  // Changing the copy must make the two differ. If both shared one buffer, the change would reach
  // the original too and they would still compare equal.
  copy.feedback.sequence.data[3] = 5;
  EXPECT_FALSE(example_interfaces__action__Fibonacci_FeedbackMessage__are_equal(&message, &copy));
  example_interfaces__action__Fibonacci_FeedbackMessage__fini(&message);
  example_interfaces__action__Fibonacci_FeedbackMessage__fini(&copy);
}

}  // namespace
