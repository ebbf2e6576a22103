// Exact wire bytes, sizes and maxima of builtin_interfaces, unique_identifier_msgs
// and std_msgs values, and what a reader does with what it receives.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "builtin_interfaces/msg/duration.h"
#include "builtin_interfaces/msg/duration__type_support_daxwire.h"
#include "builtin_interfaces/msg/time.h"
#include "builtin_interfaces/msg/time__type_support_daxwire.h"
#include "composition_interfaces/srv/list_nodes.h"
#include "composition_interfaces/srv/list_nodes__type_support_daxwire.h"
#include "geometry_msgs/msg/point_stamped.h"
#include "geometry_msgs/msg/point_stamped__type_support_daxwire.h"
#include "marl/marl.h"
#include "std_msgs/msg/color_rgba.h"
#include "std_msgs/msg/color_rgba__type_support_daxwire.h"
#include "std_msgs/msg/float32.h"
#include "std_msgs/msg/float32__type_support_daxwire.h"
#include "std_msgs/msg/float32_multi_array.h"
#include "std_msgs/msg/float32_multi_array__type_support_daxwire.h"
#include "std_msgs/msg/float64.h"
#include "std_msgs/msg/float64__type_support_daxwire.h"
#include "std_msgs/msg/header.h"
#include "std_msgs/msg/header__type_support_daxwire.h"
#include "std_msgs/msg/int8.h"
#include "std_msgs/msg/int8__type_support_daxwire.h"
#include "std_msgs/msg/multi_array_dimension.h"
#include "std_msgs/msg/multi_array_dimension__type_support_daxwire.h"
#include "std_msgs/msg/multi_array_layout.h"
#include "std_msgs/msg/multi_array_layout__type_support_daxwire.h"
#include "trajectory_msgs/msg/joint_trajectory_point.h"
#include "trajectory_msgs/msg/joint_trajectory_point__type_support_daxwire.h"
#include "unique_identifier_msgs/msg/uuid.h"
#include "unique_identifier_msgs/msg/uuid__type_support_daxwire.h"
#include "wire_helpers.hpp"
#include "zalidl_runtime/type_support.h"
#include "zalidl_test_interfaces/msg/notes.h"
#include "zalidl_test_interfaces/msg/notes__type_support_daxwire.h"
#include "zalidl_test_interfaces/msg/wide_inside.h"
#include "zalidl_test_interfaces/msg/wide_inside__type_support_daxwire.h"
#include "zalidl_test_interfaces/srv/query.h"
#include "zalidl_test_interfaces/msg/vast__type_support_daxwire.h"
#include "zalidl_test_interfaces/msg/vast_pair__type_support_daxwire.h"
#include "zalidl_test_interfaces/srv/query__type_support_daxwire.h"
#include "zalidl_typesupport_daxwire_c/service_type_support.h"

namespace
{

using wire_helpers::Bytes;
using wire_helpers::cb;
using wire_helpers::read;
using wire_helpers::write;

// Expected bytes here are written out by hand instead of being computed with the same serializer,
// so a change in field order, width or byte order shows up as a mismatch.
TEST(BuiltinInterfacesBytesTest, TimeAndDurationAreTwoLittleEndianWords)
{
  builtin_interfaces__msg__Time time{1, 2};
  const auto * time_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__builtin_interfaces__msg__Time());
  EXPECT_EQ(write(time_cb, &time), (Bytes{1, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_STREQ(time_cb->message_namespace, "builtin_interfaces::msg");
  EXPECT_STREQ(time_cb->message_name, "Time");

  // The values make each byte telling: -1 is four 0xFF bytes in two's complement, and 999999999 is
  // 0x3B9AC9FF, so its low byte 0xFF comes first and 0x3B last.
  builtin_interfaces__msg__Duration duration{-1, 999999999};
  const auto * duration_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__builtin_interfaces__msg__Duration());
  EXPECT_EQ(write(duration_cb, &duration), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x9A, 0x3B}));
  builtin_interfaces__msg__Duration back{0, 0};
  EXPECT_TRUE(read(duration_cb, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC9, 0x9A, 0x3B}, &back));
  EXPECT_TRUE(builtin_interfaces__msg__Duration__are_equal(&duration, &back));

  // The second argument is the position the record starts at, and padding needed to reach
  // alignment counts towards the result. From 4 the two words need no padding, giving 8; from 1
  // three bytes are skipped first, giving 3 + 8 = 11. The flag starts false, so the first check
  // shows that the function sets it for a bounded type.
  bool full = false;
  EXPECT_EQ(max_serialized_size_builtin_interfaces__msg__Duration(&full, 4), 8U);
  EXPECT_TRUE(full);
  EXPECT_EQ(max_serialized_size_builtin_interfaces__msg__Time(&full, 1), 11U);
  EXPECT_TRUE(full);
}

// Single octets need no alignment, so the size is 16 from any start. The eight positions 0 to 7
// cover each remainder modulo 8, the largest alignment these tests meet.
TEST(UniqueIdentifierBytesTest, UuidIsSixteenBytesAtAnyPosition)
{
  unique_identifier_msgs__msg__UUID uuid{};
  Bytes expected;
  // The bytes run from 0xA0 to 0xAF and are all different, so a swapped or repeated octet cannot
  // go unnoticed.
  for (uint8_t i = 0; i < 16; ++i) {
    uuid.uuid[i] = static_cast<uint8_t>(0xA0 + i);
    expected.push_back(static_cast<uint8_t>(0xA0 + i));
  }
  const auto * uuid_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__unique_identifier_msgs__msg__UUID());
  EXPECT_EQ(write(uuid_cb, &uuid), expected);
  for (size_t position = 0; position < 8; ++position) {
    bool full = false;
    EXPECT_EQ(get_serialized_size_unique_identifier_msgs__msg__UUID(&uuid, position), 16U);
    EXPECT_EQ(max_serialized_size_unique_identifier_msgs__msg__UUID(&full, position), 16U);
    EXPECT_TRUE(full);
  }
}

TEST(StdMsgsBytesTest, SingleValueTypes)
{
  // The values are exact in binary, so their bytes are too: 1.5F is 0x3FC00000, -0.5 is
  // 0xBFE0000000000000 and -3 as a signed byte is 0xFD. The multi-byte ones appear lowest byte
  // first.
  std_msgs__msg__Float32 f32{1.5F};
  std_msgs__msg__Float64 f64{-0.5};
  std_msgs__msg__Int8 i8{-3};
  EXPECT_EQ(write(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Float32()), &f32),
    (Bytes{0x00, 0x00, 0xC0, 0x3F}));
  EXPECT_EQ(write(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Float64()), &f64),
    (Bytes{0, 0, 0, 0, 0, 0, 0xE0, 0xBF}));
  EXPECT_EQ(write(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Int8()), &i8),
    (Bytes{0xFD}));
  // A double aligns to 8, so from position 1 it takes 7 bytes of padding and 8 of data, 15 in all.
  // An int8 has no alignment, so from position 3 it still takes 1.
  bool full = false;
  EXPECT_EQ(max_serialized_size_std_msgs__msg__Float64(&full, 1), 15U);
  EXPECT_TRUE(full);
  EXPECT_EQ(max_serialized_size_std_msgs__msg__Int8(&full, 3), 1U);
  EXPECT_TRUE(full);
}

TEST(StdMsgsBytesTest, ColorRgbaIsFourFloatsAndBoundedBySixteen)
{
  // Four different values pin down the member order: 1.0F is 0x3F800000, 0.5F is 0x3F000000, 0.0F
  // is all zero and -2.0F is 0xC0000000.
  std_msgs__msg__ColorRGBA color{1.0F, 0.5F, 0.0F, -2.0F};
  EXPECT_EQ(write(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__ColorRGBA()), &color),
    (Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}));
  bool full = false;
  // Floats align to 4, so only the first one can need padding: from 1 that is 3 + 16 = 19.
  EXPECT_EQ(max_serialized_size_std_msgs__msg__ColorRGBA(&full, 0), 16U);
  EXPECT_EQ(max_serialized_size_std_msgs__msg__ColorRGBA(&full, 1), 19U);
  EXPECT_TRUE(full);
}

// Gives each test a freshly initialised header and releases it afterwards. The tests assign to
// frame_id or read into it, and the capacity left by the last assignment decides which received
// texts fit.
class HeaderTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(std_msgs__msg__Header__init(&header_)); }  // stamp stays 0
  void TearDown() override { std_msgs__msg__Header__fini(&header_); }
  const zalidl_daxwire_message_callbacks_t * header_cb_ =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header());
  std_msgs__msg__Header header_{};
};

TEST_F(HeaderTest, StampThenCountedTextWithItsNul)
{
  // The count covers the terminating NUL, so "ab" is sent as 3 followed by three bytes. The total
  // is 8 for the stamp, 4 for the count and 3 for the text, 15; from position 1 three bytes of
  // padding make it 18.
  header_.stamp = builtin_interfaces__msg__Time{1, 2};
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&header_.frame_id, "ab"));
  EXPECT_EQ(get_serialized_size_std_msgs__msg__Header(&header_, 0), 15U);
  EXPECT_EQ(write(header_cb_, &header_), (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 0}));
  // From position 1 the stamp is aligned first.
  EXPECT_EQ(get_serialized_size_std_msgs__msg__Header(&header_, 1), 18U);
  bool full = true;
  // An unbounded string adds nothing to the maximum, not even its count, so 8 is the stamp alone
  // and less than the 15 bytes just written. The result is an upper limit only while the flag
  // stays true. The flag starts true here to show that the function clears it.
  EXPECT_EQ(max_serialized_size_std_msgs__msg__Header(&full, 0), 8U);
  EXPECT_FALSE(full);
  EXPECT_STREQ(header_cb_->message_namespace, "std_msgs::msg");
  EXPECT_STREQ(header_cb_->message_name, "Header");
}

// The byte order belongs to the buffer, not to the type: the same callback writes the words
// highest byte first when the buffer is set up that way.
TEST_F(HeaderTest, BigEndianBuffersWriteBigEndianWords)
{
  header_.stamp = builtin_interfaces__msg__Time{1, 2};
  Bytes out(16, 0);
  marl_buffer_t cdr;
  marl_init_buffer_origin_offset_endian(&cdr, out.data(), out.size(), 0, 0, MARL_BIG_ENDIANNESS);
  ASSERT_TRUE(header_cb_->cdr_serialize(&header_, &cdr));
  // The output is cut at cdr.offset because the 16-byte buffer is larger than the record. An
  // initialised but unassigned frame_id is the empty text, written as count 1 and one NUL, so 8 +
  // 4 + 1 = 13 bytes are used.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(cdr.offset)),
    (Bytes{0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0}));
}

TEST_F(HeaderTest, TextTooLongForTheCapacityIsSkippedAndLeftEmpty)
{
  // A fresh string has room for the empty text only.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&header_.frame_id, "x"));  // capacity 2
  // The count 4 includes the NUL and exceeds the capacity of 2. The return value is false, yet the
  // stamp read before the text stays in the record, so a false result does not mean an untouched
  // record.
  EXPECT_FALSE(read(header_cb_, {7, 0, 0, 0, 8, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0}, &header_));
  EXPECT_EQ(header_.stamp.sec, 7);
  EXPECT_EQ(header_.frame_id.size, 0U);
  EXPECT_STREQ(header_.frame_id.data, "");  // not the old "x", which would be sent again
}

TEST_F(HeaderTest, CountZeroAndMissingNulStillLeaveATerminatedText)
{
  // "old" leaves room for four bytes, enough for both reads below, so neither is refused for lack
  // of capacity.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&header_.frame_id, "old"));
  EXPECT_TRUE(read(header_cb_, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, &header_));
  EXPECT_EQ(header_.frame_id.size, 0U);
  EXPECT_STREQ(header_.frame_id.data, "");

  // The last counted byte is taken as the terminator whatever it holds: count 3 with 'x', 'y', 'z'
  // gives size 2, and the 'z' is replaced by a NUL.
  EXPECT_TRUE(read(header_cb_, {0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'}, &header_));
  EXPECT_EQ(header_.frame_id.size, 2U);
  EXPECT_STREQ(header_.frame_id.data, "xy");
}

TEST_F(HeaderTest, NullRecordsAndNullTextAreHandled)
{
  // A null record has size 0, and both callbacks refuse it before moving the buffer, as the
  // unchanged offset shows.
  EXPECT_EQ(get_serialized_size_std_msgs__msg__Header(nullptr, 0), 0U);
  Bytes out(16, 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, out.data(), out.size());
  EXPECT_FALSE(header_cb_->cdr_serialize(nullptr, &cdr));
  EXPECT_FALSE(header_cb_->cdr_deserialize(&cdr, nullptr));
  EXPECT_EQ(cdr.offset, 0U);
  // A finalised string (null data) is written as the count 0.
  zalidl_runtime_c__String__fini(&header_.frame_id);
  // Null data gives the bare count 0, 12 bytes in all, whereas an empty but allocated text gives
  // count 1 and a NUL, 13 bytes. TearDown later finalises the header with this string already
  // finalised.
  EXPECT_EQ(write(header_cb_, &header_), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MultiArrayTest, LayoutWritesItsDimensionsInOrder)
{
  std_msgs__msg__MultiArrayLayout layout{};
  ASSERT_TRUE(std_msgs__msg__MultiArrayLayout__init(&layout));
  // Both dimensions are initialised along with the sequence. The second label is never assigned,
  // so it goes out as the empty text: count 1 and one NUL.
  ASSERT_TRUE(std_msgs__msg__MultiArrayDimension__Sequence__init(&layout.dim, 2));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&layout.dim.data[0].label, "x"));
  layout.dim.data[0].size = 3;
  layout.dim.data[0].stride = 3;
  layout.dim.data[1].size = 1;
  layout.dim.data[1].stride = 1;
  layout.data_offset = 7;
  const auto * layout_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__MultiArrayLayout());
  const Bytes expected{2, 0, 0, 0,  // count
    2, 0, 0, 0, 'x', 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0,  // "x", pad, 3, 3
    1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,  // "", pad, 1, 1
    7, 0, 0, 0};
  EXPECT_EQ(write(layout_cb, &layout), expected);
  // The 40 bytes are 4 for the count, 16 for each dimension and 4 for data_offset. Padding depends
  // on the label: "x" ends two bytes short of a word, the empty one three, and both dimensions
  // come out at 16.
  EXPECT_EQ(get_serialized_size_std_msgs__msg__MultiArrayLayout(&layout, 0), 40U);
  // The dimension sequence is unbounded and adds nothing, which leaves the 4 bytes of data_offset
  // and a cleared flag.
  bool full = true;
  EXPECT_EQ(max_serialized_size_std_msgs__msg__MultiArrayLayout(&full, 0), 4U);
  EXPECT_FALSE(full);

  // More dimensions than the receiving sequence holds: the whole read fails
  // and the sequence keeps its size.
  std_msgs__msg__MultiArrayLayout small{};
  ASSERT_TRUE(std_msgs__msg__MultiArrayLayout__init(&small));
  ASSERT_TRUE(std_msgs__msg__MultiArrayDimension__Sequence__init(&small.dim, 1));
  // The 99 is a marker: data_offset follows the sequence on the wire, so finding 99 afterwards
  // shows that reading stopped at the count and never reached the 7 that was sent.
  small.data_offset = 99;
  EXPECT_FALSE(read(layout_cb, expected, &small));
  EXPECT_EQ(small.dim.size, 1U);
  EXPECT_EQ(small.data_offset, 99U);
  std_msgs__msg__MultiArrayLayout__fini(&small);
  std_msgs__msg__MultiArrayLayout__fini(&layout);
}

TEST(MultiArrayTest, DimensionWithALabelTooLongReadsTheNumbersAfterIt)
{
  std_msgs__msg__MultiArrayDimension dimension{};
  ASSERT_TRUE(std_msgs__msg__MultiArrayDimension__init(&dimension));
  const auto * dimension_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__MultiArrayDimension());
  // The record lacks its label, so it is not reported read, wherever the
  // skipped member stands.
  EXPECT_FALSE(read(dimension_cb, {3, 0, 0, 0, 'a', 'b', 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}, &dimension));
  // The skip passes the three counted bytes and stops at 7; aligning the next number moves on to
  // 8, where 5 and then 6 are found. If the skip did not consume exactly the count, both numbers
  // would be read from the wrong place.
  EXPECT_EQ(dimension.label.size, 0U);
  EXPECT_EQ(dimension.size, 5U);
  EXPECT_EQ(dimension.stride, 6U);
  std_msgs__msg__MultiArrayDimension__fini(&dimension);
}

TEST(MultiArrayTest, Float32MultiArrayLayoutThenData)
{
  std_msgs__msg__Float32MultiArray array{};
  ASSERT_TRUE(std_msgs__msg__Float32MultiArray__init(&array));
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&array.data, 2));
  array.data.data[0] = 1.0F;
  array.data.data[1] = 2.0F;
  const auto * array_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Float32MultiArray());
  // The empty layout takes 8 bytes, a dimension count of 0 and a data_offset of 0. Then come the
  // element count 2 and the floats, 1.0F as 0x3F800000 and 2.0F as 0x40000000.
  const Bytes expected{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40};
  EXPECT_EQ(write(array_cb, &array), expected);

  // More data than capacity: skipped, left empty, and the read reports false.
  std_msgs__msg__Float32MultiArray small{};
  ASSERT_TRUE(std_msgs__msg__Float32MultiArray__init(&small));
  // Room for one float against the two sent. A sequence of plain numbers that does not fit is
  // emptied, unlike the sequence of dimensions in the layout test, which keeps its size.
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&small.data, 1));
  EXPECT_FALSE(read(array_cb, expected, &small));
  EXPECT_EQ(small.data.size, 0U);
  // A count of 2^32 - 1 elements is not skipped past the input.
  EXPECT_FALSE(read(array_cb, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, &small));
  std_msgs__msg__Float32MultiArray__fini(&small);
  std_msgs__msg__Float32MultiArray__fini(&array);
}

TEST(SequenceOfRecordsTest, SizeCountsTheElementPaddingBeyondTheBytesWritten)
{
  zalidl_test_interfaces__srv__Query_Response response{};
  ASSERT_TRUE(zalidl_test_interfaces__srv__Query_Response__init(&response));
  response.found = true;
  ASSERT_TRUE(zalidl_test_interfaces__msg__Leaf__Sequence__init(&response.leaves, 2));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&response.leaves.data[0].name, "a"));
  response.leaves.data[0].tag = 1;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&response.leaves.data[1].name, "bc"));
  response.leaves.data[1].tag = 2;
  const auto * response_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__srv__Query_Response());
  const Bytes written = write(response_cb, &response);
  // After the flag come 3 padding bytes and the count, ending at 8. The first leaf takes 4 + 2 + 1
  // bytes and ends at 15, so one padding byte precedes the second leaf's count at 16, and the
  // record ends at 24.
  EXPECT_EQ(written, (Bytes{1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 1, 0,
                       3, 0, 0, 0, 'b', 'c', 0, 2}));
  // The reported size is 25, one more than the 24 bytes written. Treat it as room to reserve, not
  // as the exact length of the output.
  EXPECT_EQ(get_serialized_size_zalidl_test_interfaces__srv__Query_Response(&response, 0), 25U);
  zalidl_test_interfaces__srv__Query_Response__fini(&response);

  const zalidl_service_type_support_t * service =
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__zalidl_test_interfaces__srv__Query();
  EXPECT_STREQ(service->typesupport_identifier, "zalidl_typesupport_daxwire_c");
  const zalidl_daxwire_service_callbacks_t * service_cb = zalidl_daxwire_service_callbacks_of(service);
  EXPECT_STREQ(service_cb->service_namespace, "zalidl_test_interfaces::srv");
  EXPECT_STREQ(service_cb->service_name, "Query");
  // The service reaches its messages through getters that return ordinary message handles. The
  // callbacks found this way are the same object as those looked up directly, so both routes
  // serialize alike.
  EXPECT_EQ(cb(service_cb->response_getter()), response_cb);
  EXPECT_STREQ(cb(service_cb->request_getter())->message_name, "Query_Request");
  EXPECT_EQ(get_service_typesupport_handle(service, "zalidl_typesupport_daxwire_c"), service);
}

// Size fields that claim more than memory holds (a record built by hand, or
// one whose memory was overwritten) must not wrap the size to a small one,
// which a publish would reserve and then fail at its end: the size saturates
// at SIZE_MAX, and the sample's length is 2^32 - 1, which the writer refuses.
// The size pass reads no elements, so none need exist.
TEST(SizeBeyondMemoryTest, SizeSaturatesAndTheLengthIsOneTheWriterRefuses)
{
  // These records are zeroed and not initialised, and their sizes claim memory that was never
  // allocated. They must not be finalised, and nothing may read their elements.
  composition_interfaces__srv__ListNodes_Response ids{};
  ids.unique_ids.size = 0x20000001;  // 2^32 + 8 bytes of elements
  composition_interfaces__srv__ListNodes_Response names{};
  zalidl_runtime_c__String name{};
  // With the NUL and the 4-byte count this text needs SIZE_MAX + 3 bytes, which unchecked
  // arithmetic would wrap to 2.
  name.size = SIZE_MAX - 2;
  names.full_node_names.data = &name;
  names.full_node_names.size = 1;
  trajectory_msgs__msg__JointTrajectoryPoint point{};
  // The positions alone take 8 bytes of count and padding and SIZE_MAX - 15 of elements, ending at
  // SIZE_MAX - 7. Two further 4-byte counts are enough to pass the limit, so the check has to hold
  // across members too.
  point.positions.size = SIZE_MAX / 8 - 1;  // fits alone; the members after it do not
  geometry_msgs__msg__PointStamped stamped{};
  stamped.header.frame_id.size = SIZE_MAX - 2;  // in a nested record, members after it

  struct Case
  {
    const char * what;
    const zalidl_message_type_support_t * handle;
    const void * record;
    uint64_t exact;  // 0: beyond any size_t
  };
  const Case cases[] = {
    {"uint64 sequence of 2^29 + 1",
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__composition_interfaces__srv__ListNodes_Response(),
      &ids, 8 + 8 * uint64_t{0x20000001}},
    {"string element of SIZE_MAX - 2",
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__composition_interfaces__srv__ListNodes_Response(),
      &names, 0},
    {"sequences whose sum exceeds SIZE_MAX",
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__trajectory_msgs__msg__JointTrajectoryPoint(),
      &point, 0},
    {"nested string of SIZE_MAX - 2",
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__geometry_msgs__msg__PointStamped(),
      &stamped, 0},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    // Where size_t has 64 bits, the first case has the exact size 2^32 + 16 and must not saturate.
    // Where it has 32 bits, that value is out of range and SIZE_MAX is expected, as in the other
    // cases.
    const size_t expected = c.exact == 0 || c.exact > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(c.exact);
    EXPECT_EQ(cb(c.handle)->get_serialized_size_from_offset(c.record, 0), expected);
    // The sample length has 32 bits, so UINT32_MAX is expected in each case, even where the size
    // from offset 0 is exact.
    EXPECT_EQ(cb(c.handle)->get_serialized_size(c.record), UINT32_MAX);
  }
}

// A maximum beyond what a size_t holds saturates at SIZE_MAX and, not being a
// bound, clears the flag: on a 32-bit target for these two types, whose
// maxima are exact on a 64-bit one.
TEST(SizeBeyondMemoryTest, MaximumBeyondSizeTSaturatesAndBoundsNothing)
{
  struct Case
  {
    const char * what;
    size_t (*max)(bool *, size_t);
    uint64_t exact;
  };
  // The first type passes 2^32 on its own with 4800000008 bytes. In the second, each sequence
  // takes 2400000008 and would fit in 32 bits; only their sum does not, so the addition between
  // members is tested as well.
  const Case cases[] = {
    {"uint64[<=600000000]: count, padding, the elements",
      &max_serialized_size_zalidl_test_interfaces__msg__Vast, 8 + 8 * uint64_t{600000000}},
    {"two uint64[<=300000000]: the second's count and padding after the first",
      &max_serialized_size_zalidl_test_interfaces__msg__VastPair,
      2 * (8 + 8 * uint64_t{300000000})},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(c.what);
    const bool fits = c.exact < SIZE_MAX;
    // Starting the flag at the opposite of the expected value proves that the function writes it
    // in both outcomes.
    bool full_bounded = !fits;
    EXPECT_EQ(c.max(&full_bounded, 0), fits ? static_cast<size_t>(c.exact) : SIZE_MAX);
    EXPECT_EQ(full_bounded, fits);
  }
}

// A receiving record whose texts hold "x", "old", "y" and "zz": the first
// element of each array has too little room for the text sent to it, and an
// old text that must not pass for the received one.
class NotesTest : public ::testing::Test
{
protected:
  // The capacities become 2, 4, 2 and 3 bytes, NULs included. The texts in wire_ need 4, 3, 5 and
  // 2, so the first element of each array refuses its text and the second would accept it.
  void SetUp() override
  {
    ASSERT_TRUE(zalidl_test_interfaces__msg__Notes__init(&notes_));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes_.pair[0].text, "x"));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes_.pair[1].text, "old"));
    ASSERT_TRUE(zalidl_test_interfaces__msg__Note__Sequence__init(&notes_.list, 2));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes_.list.data[0].text, "y"));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes_.list.data[1].text, "zz"));
  }
  void TearDown() override { zalidl_test_interfaces__msg__Notes__fini(&notes_); }
  const zalidl_daxwire_message_callbacks_t * notes_cb_ =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Notes());
  // pair: {1, "abc"}, {2, "de"}; list: {3, "fghi"}, {4, "j"}
  const Bytes wire_{1, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c', 0,
    2, 0, 0, 0, 3, 0, 0, 0, 'd', 'e', 0, 0,  // the last pad is the list count's
    2, 0, 0, 0,
    3, 0, 0, 0, 5, 0, 0, 0, 'f', 'g', 'h', 'i', 0,
    4, 0, 0, 2, 0, 0, 0, 'j', 0};
  zalidl_test_interfaces__msg__Notes notes_{};
};

TEST_F(NotesTest, ElementWhoseTextWasSkippedEndsTheReadRightBehindIt)
{
  // What a sender writes, so that the reader below gets real bytes.
  zalidl_test_interfaces__msg__Notes sent{};
  ASSERT_TRUE(zalidl_test_interfaces__msg__Notes__init(&sent));
  const char * const texts[] = {"abc", "de", "fghi", "j"};
  ASSERT_TRUE(zalidl_test_interfaces__msg__Note__Sequence__init(&sent.list, 2));
  // The pointers list the elements in wire order, so index i gives both the tag i + 1 and the
  // matching text. They point into sent and are not used after it is finalised.
  zalidl_test_interfaces__msg__Note * const elements[] = {
    &sent.pair[0], &sent.pair[1], &sent.list.data[0], &sent.list.data[1]};
  for (size_t i = 0; i < 4; ++i) {
    elements[i]->tag = static_cast<uint8_t>(i + 1);
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&elements[i]->text, texts[i]));
  }
  EXPECT_EQ(write(notes_cb_, &sent), wire_);
  zalidl_test_interfaces__msg__Notes__fini(&sent);

  // The first element's text does not fit: that element is read to its end
  // with the text left empty, and nothing after it is taken from the wire.
  Bytes bytes = wire_;
  // The buffer is set up here because the test needs the final offset. The first element takes 4
  // bytes for tag and padding, 4 for the count and 4 for "abc", so the read must stop at 12.
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  EXPECT_FALSE(notes_cb_->cdr_deserialize(&cdr, &notes_));
  EXPECT_EQ(cdr.offset, 12U);
  EXPECT_EQ(notes_.pair[0].tag, 1U);
  EXPECT_EQ(notes_.pair[0].text.size, 0U);
  EXPECT_STREQ(notes_.pair[0].text.data, "");  // not the old "x"
  // The second element keeps its initial tag 0 and its old text although "de" would have fitted,
  // which shows that the read ended and did not just skip one text.
  EXPECT_EQ(notes_.pair[1].tag, 0U);
  EXPECT_STREQ(notes_.pair[1].text.data, "old");
  ASSERT_EQ(notes_.list.size, 2U);
  EXPECT_STREQ(notes_.list.data[0].text.data, "y");
  EXPECT_STREQ(notes_.list.data[1].text.data, "zz");
}

// pair: {1, "a"}, {2, "b"}; list: {3, "cc"}, {4, "dd"}, {5, "ee"}, whose
// elements end at 35, 43 and 51.
const Bytes kThreeNotes{1, 0, 0, 0, 2, 0, 0, 0, 'a', 0,
  2, 0, 2, 0, 0, 0, 'b', 0, 0, 0,
  3, 0, 0, 0,
  3, 0, 0, 0, 3, 0, 0, 0, 'c', 'c', 0,
  4, 3, 0, 0, 0, 'd', 'd', 0,
  5, 3, 0, 0, 0, 'e', 'e', 0};

TEST(NotesSequenceTest, RefusedElementInAnyPositionEndsTheReadInStep)
{
  const auto * notes_cb =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__Notes());
  // Each row pairs the element that refuses its text with the offset right behind it. The last row
  // matters too: a refusal in the final element, with nothing left to read, must still give false.
  const struct
  {
    size_t refused;
    size_t end;
  } cases[] = {{0, 35}, {1, 43}, {2, 51}};
  for (const auto & c : cases) {
    SCOPED_TRACE("refused element " + std::to_string(c.refused));
    zalidl_test_interfaces__msg__Notes notes{};
    ASSERT_TRUE(zalidl_test_interfaces__msg__Notes__init(&notes));
    // "x" leaves room for two bytes, enough for "a" and "b", so the pair is read whole and the
    // refusal can come only from the list.
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes.pair[0].text, "x"));
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes.pair[1].text, "x"));
    ASSERT_TRUE(zalidl_test_interfaces__msg__Note__Sequence__init(&notes.list, 3));
    for (size_t i = 0; i < 3; ++i) {
      // Room for two characters, but only one in the refused element.
      ASSERT_TRUE(zalidl_runtime_c__String__assign(&notes.list.data[i].text, i == c.refused ? "x" : "xx"));
    }
    Bytes bytes = kThreeNotes;
    marl_buffer_t cdr;
    marl_init_buffer(&cdr, bytes.data(), bytes.size());
    EXPECT_FALSE(notes_cb->cdr_deserialize(&cdr, &notes));
    // A refused text is not a buffer error. The flag stays clear, so a caller has to look at the
    // return value to learn that the record is incomplete.
    EXPECT_FALSE(marl_buffer_has_error(&cdr));
    EXPECT_EQ(cdr.offset, c.end);
    EXPECT_STREQ(notes.pair[1].text.data, "b");
    const char * const received[] = {"cc", "dd", "ee"};
    for (size_t i = 0; i < 3; ++i) {
      const zalidl_test_interfaces__msg__Note & note = notes.list.data[i];
      // Elements before the refused one hold what was sent, the refused one has its tag but an
      // empty text, and those behind it still have the initial tag 0 and the old "xx".
      if (i < c.refused) {
        EXPECT_EQ(note.tag, 3 + i);
        EXPECT_STREQ(note.text.data, received[i]);
      } else if (i == c.refused) {
        EXPECT_EQ(note.tag, 3 + i);
        EXPECT_EQ(note.text.size, 0U);
      } else {
        EXPECT_EQ(note.tag, 0U);
        EXPECT_STREQ(note.text.data, "xx");
      }
    }
    zalidl_test_interfaces__msg__Notes__fini(&notes);
  }
}

TEST_F(NotesTest, EveryTruncatedInputFailsTheWholeRecord)
{
  // Also cuts inside a skipped text and right behind one: going on after a
  // skip never turns a buffer that ran out into a success.
  for (size_t cut = 1; cut < wire_.size(); ++cut) {
    // Each read may change the record, so it is released and set up again with its old texts and
    // capacities. SetUp initialises without releasing, hence the finalising first; TearDown
    // releases the last one.
    zalidl_test_interfaces__msg__Notes__fini(&notes_);
    SetUp();
    EXPECT_FALSE(read(notes_cb_, Bytes(wire_.begin(), wire_.begin() + static_cast<long>(cut)), &notes_))
      << "prefix of " << cut << " bytes";
  }
}

TEST(RefusedNestedTypeTest, RecordAroundAWideStringTypeFailsAlthoughItsOtherMembersWrite)
{
  // The nested type's serializer refuses without touching the buffer, so its
  // error flag stays clear and the members after it write: the result alone
  // tells that the record is not whole.
  zalidl_test_interfaces__msg__WideInside record{};
  ASSERT_TRUE(zalidl_test_interfaces__msg__WideInside__init(&record));
  record.before = 7;
  record.after = 9;
  Bytes bytes(64, 0);
  marl_buffer_t cdr;
  marl_init_buffer(&cdr, bytes.data(), bytes.size());
  EXPECT_FALSE(cdr_serialize_zalidl_test_interfaces__msg__WideInside(&record, &cdr));
  EXPECT_FALSE(cdr.error);
  // The offset 8 shows that the member after the refused one was written too, so neither the
  // offset nor the flag gives the failure away.
  EXPECT_EQ(cdr.offset, 8U);
  const zalidl_daxwire_message_callbacks_t * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__zalidl_test_interfaces__msg__WideInside());
  // The second write goes on from offset 8 in a 64-byte buffer with ample room, so its false
  // result again comes from the nested type and not from lack of space.
  EXPECT_FALSE(callbacks->cdr_serialize(&record, &cdr));
  zalidl_test_interfaces__msg__WideInside__fini(&record);
}

TEST(HandleTest, LookUpFindsTheHandleByItsIdentifierText)
{
  const zalidl_message_type_support_t * handle =
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header();
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_daxwire_c"), handle);
  // An identifier that does not belong to the handle gives a null pointer, so callers have to
  // check the result before using it.
  EXPECT_EQ(get_message_typesupport_handle(handle, "zalidl_typesupport_introspection_c"), nullptr);
  // Called through the callbacks, the maximum has no flag to report boundedness. The 8 is again
  // the stamp alone, and a header with any text is longer.
  EXPECT_EQ(cb(handle)->max_serialized_size(), 8U);
}

}  // namespace
