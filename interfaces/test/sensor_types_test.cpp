// The sensor, stereo and visualization packages: sizes and maxima on the
// wire, their fixed arrays and defaults, an image through a chained buffer,
// and what a reader does with input that does not fit.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "marl/marl.h"
#include "sensor_msgs/msg/camera_info__type_support_daxwire.h"
#include "sensor_msgs/msg/image__type_support_daxwire.h"
#include "sensor_msgs/msg/joint_state__type_support_daxwire.h"
#include "sensor_msgs/msg/laser_scan__type_support_daxwire.h"
#include "sensor_msgs/msg/multi_echo_laser_scan__type_support_daxwire.h"
#include "sensor_msgs/msg/point_cloud__type_support_daxwire.h"
#include "sensor_msgs/srv/set_camera_info__type_support_daxwire.h"
#include "sensor_msgs/test_registry.hpp"
#include "stereo_msgs/test_registry.hpp"
#include "type_tables.hpp"
#include "visualization_msgs/msg/interactive_marker_control__type_support_daxwire.h"
#include "visualization_msgs/srv/get_interactive_markers__type_support_daxwire.h"
#include "visualization_msgs/test_registry.hpp"
#include "wire_helpers.hpp"
#include "zalidl_runtime/string.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

namespace
{

using namespace type_tables;

// Checks sizes, maxima, fixed arrays, defaults and readers of the sensor, stereo and visualization
// records. The registries listed here serve the two tables as well as find_type, through which
// member_of reaches a type's introspection data. The reader tests fill a record, write it, give a
// second record a chosen amount of room and read into it. Numbers and texts without room are
// skipped, while a failing nested record, or a list of records or texts longer than its room, ends
// the read. Values set in the receiving record beforehand show which members were not parsed.
const std::initializer_list<Registry> kRegistries = {
  &zalidl_test_registry::registry_sensor_msgs,
  &zalidl_test_registry::registry_stereo_msgs,
  &zalidl_test_registry::registry_visualization_msgs,
};

// Binds the lookup to the registries of these packages. The call is qualified because this
// function has the same name and hides the two-argument one from an ordinary lookup.
const TypeEntry * find_type(const char * name)
{
  return type_tables::find_type(kRegistries, name);
}

// ---- Sizes: a record as created, changed by `shape` where the case needs
// it, from a stream position. ----

const SizeCase kSizeCases[] = {
  {"sensor_msgs__msg__RegionOfInterest", nullptr, 0, 17},
  {"sensor_msgs__msg__RegionOfInterest", nullptr, 1, 20},
  {"sensor_msgs__msg__NavSatStatus", nullptr, 0, 4},
  {"sensor_msgs__msg__NavSatStatus", nullptr, 1, 3},
  {"sensor_msgs__msg__JoyFeedback", nullptr, 0, 8},
  {"sensor_msgs__msg__JoyFeedback", nullptr, 1, 7},
  {"sensor_msgs__msg__LaserEcho", nullptr, 0, 4},
  {"sensor_msgs__msg__LaserEcho", [](void * p) {
      // 4 bytes for the count and three floats of 4 bytes make 16.
      return zalidl_runtime_c__float__Sequence__init(&as<sensor_msgs__msg__LaserEcho>(p)->echoes, 3);
    }, 0, 16},
  {"sensor_msgs__srv__SetCameraInfo_Response", [](void * p) {
      // The value of the flag does not change the size: 1 byte, 3 of padding and 5 for the empty
      // text make 9.
      as<sensor_msgs__srv__SetCameraInfo_Response>(p)->bool_value = true;
      return true;
    }, 0, 9},
  {"sensor_msgs__msg__ChannelFloat32", [](void * p) {
      // The empty name takes 5 bytes, padding leads to 8, the count to 12 and three floats to 24.
      return zalidl_runtime_c__float__Sequence__init(
        &as<sensor_msgs__msg__ChannelFloat32>(p)->float32_sequence, 3);
    }, 0, 24},
  {"sensor_msgs__msg__PointField", [](void * p) {
      // "x" takes 4 + 2 bytes, padding leads to 8, a 4-byte number to 12, a single byte to 13,
      // padding to 16 and the last number to 20.
      return zalidl_runtime_c__String__assign(&as<sensor_msgs__msg__PointField>(p)->string_value, "x");
    }, 0, 20},
  {"sensor_msgs__msg__Joy", nullptr, 0, 24},
  {"sensor_msgs__msg__Joy", [](void * p) {
      auto * joy = as<sensor_msgs__msg__Joy>(p);
      // The header ends at 13 and is padded to 16. The axes' count ends at 20, two floats at 28,
      // the buttons' count at 32 and three integers at 44. Without values the two counts end at
      // 24.
      return zalidl_runtime_c__float__Sequence__init(&joy->axes, 2) &&
             zalidl_runtime_c__int32__Sequence__init(&joy->buttons, 3);
    }, 0, 44},
  {"sensor_msgs__msg__JoyFeedbackArray", nullptr, 0, 4},
  {"sensor_msgs__msg__JoyFeedbackArray", [](void * p) {
      // One feedback takes 8 bytes, two single bytes, 2 of padding and a float, so two of them
      // behind the count give 4 + 16 = 20.
      return sensor_msgs__msg__JoyFeedback__Sequence__init(&as<sensor_msgs__msg__JoyFeedbackArray>(p)->array, 2);
    }, 0, 20},
  {"stereo_msgs__msg__DisparityImage", nullptr, 0, 96},
  {"visualization_msgs__msg__MarkerArray", nullptr, 0, 4},
  {"visualization_msgs__msg__MeshFile", nullptr, 0, 12},
  {"visualization_msgs__msg__UVCoordinate", nullptr, 0, 8},
  {"visualization_msgs__msg__InteractiveMarkerControl", nullptr, 0, 57},
  {"visualization_msgs__msg__InteractiveMarkerInit", nullptr, 0, 20},
  {"visualization_msgs__msg__InteractiveMarkerUpdate", nullptr, 0, 32},
  {"visualization_msgs__msg__InteractiveMarkerUpdate", [](void * p) {
      auto * update = as<visualization_msgs__msg__InteractiveMarkerUpdate>(p);
      // An element has to exist before a text is assigned to it, so the init comes first in the
      // chain. The empty update ends with the count of this list at 32; "a" takes 4 + 2 bytes to
      // 38, padding leads to 40 and "bc" takes 4 + 3 to 47.
      return zalidl_runtime_c__String__Sequence__init(&update->erases, 2) &&
             zalidl_runtime_c__String__assign(&update->erases.data[0], "a") &&
             zalidl_runtime_c__String__assign(&update->erases.data[1], "bc");
    }, 0, 47},
  {"visualization_msgs__msg__MenuEntry", nullptr, 0, 22},
  {"visualization_msgs__srv__GetInteractiveMarkers_Request", nullptr, 0, 1},
  {"visualization_msgs__srv__GetInteractiveMarkers_Response", nullptr, 0, 12},
};

// A different start position can make a record longer or shorter. RegionOfInterest from 1 needs 3
// bytes of padding before its first number, 20 in place of 17. NavSatStatus from 1 needs less: its
// first byte ends at 2, where the 2-byte number can follow directly, so 3 in place of 4.
TEST(SensorSizeTest, SizesAreTheBytesWrittenFromEachPosition)
{
  // InteractiveMarkerControl shows how padding adds up: name 5, padding to 8, orientation to 40,
  // three single bytes to 43, padding to 44, the markers' count to 48, one byte to 49, padding to
  // 52 and the description to 57.
  expect_sizes(kRegistries, kSizeCases, sizeof(kSizeCases) / sizeof(kSizeCases[0]));
}

// Members without a bound add nothing and clear the flag; the members after
// them still count.
const MaxCase kMaxCases[] = {
  {"sensor_msgs__msg__RegionOfInterest", 0, 17, true},
  {"sensor_msgs__msg__NavSatStatus", 0, 4, true},
  {"sensor_msgs__msg__JoyFeedback", 0, 8, true},
  {"sensor_msgs__msg__LaserEcho", 0, 0, false},
  {"sensor_msgs__msg__LaserEcho", 5, 0, false},
  {"sensor_msgs__msg__LaserScan", 0, 36, false},
  {"sensor_msgs__msg__LaserScan", 3, 37, false},
  {"sensor_msgs__msg__MultiEchoLaserScan", 0, 36, false},
  {"sensor_msgs__msg__MultiEchoLaserScan", 3, 37, false},
  {"sensor_msgs__msg__CameraInfo", 0, 281, false},
  {"sensor_msgs__msg__Image", 0, 24, false},
  {"sensor_msgs__msg__PointCloud2", 0, 29, false},
  {"sensor_msgs__msg__BatteryState", 0, 40, false},
  {"sensor_msgs__msg__Imu", 0, 304, false},
  {"sensor_msgs__msg__MagneticField", 0, 104, false},
  {"sensor_msgs__msg__NavSatFix", 0, 113, false},
  {"sensor_msgs__msg__Range", 0, 28, false},
  {"sensor_msgs__msg__TimeReference", 0, 16, false},
  {"sensor_msgs__msg__Joy", 0, 8, false},
  {"sensor_msgs__msg__JoyFeedbackArray", 0, 0, false},
  {"sensor_msgs__srv__SetCameraInfo_Request", 0, 281, false},
  {"sensor_msgs__srv__SetCameraInfo_Response", 0, 1, false},
  {"stereo_msgs__msg__DisparityImage", 0, 72, false},
  {"visualization_msgs__msg__Marker", 0, 141, false},
  {"visualization_msgs__msg__ImageMarker", 0, 96, false},
  {"visualization_msgs__msg__MarkerArray", 0, 0, false},
  {"visualization_msgs__msg__MeshFile", 0, 0, false},
  {"visualization_msgs__msg__UVCoordinate", 0, 8, true},
  {"visualization_msgs__msg__InteractiveMarker", 0, 68, false},
  {"visualization_msgs__msg__InteractiveMarkerControl", 0, 36, false},
  {"visualization_msgs__msg__InteractiveMarkerFeedback", 0, 105, false},
  {"visualization_msgs__msg__InteractiveMarkerInit", 0, 8, false},
  {"visualization_msgs__msg__InteractiveMarkerPose", 0, 64, false},
  {"visualization_msgs__msg__InteractiveMarkerUpdate", 0, 9, false},
  {"visualization_msgs__msg__MenuEntry", 0, 9, false},
  {"visualization_msgs__srv__GetInteractiveMarkers_Request", 0, 1, true},
  {"visualization_msgs__srv__GetInteractiveMarkers_Response", 0, 8, false},
};

// Only members of known size count, with the padding in front of them. LaserScan has 8 for the
// stamp and seven floats, 36; from 3 it takes one byte of padding more, 37. Image has 8 + 2 * 4 =
// 16, one byte to 17, padding to 20 and the last number to 24, with nothing for its texts and
// pixels.
TEST(SensorMaxSizeTest, MaximaAndBoundedFlags)
{
  // CameraInfo adds up to 8 for the stamp, 8 for height and width, 30 * 8 = 240 for the three
  // matrices, 8 for binning and 17 for the region: 281. Imu has 8 + 32 + 24 + 24 and three
  // covariances of 72: 304.
  expect_maxima(kRegistries, kMaxCases, sizeof(kMaxCases) / sizeof(kMaxCases[0]));
}

// ---- Fixed arrays and defaults ----

using Members = zalidl_typesupport_introspection_c__MessageMembers;
using Member = zalidl_typesupport_introspection_c__MessageMember;

// Searches the type's introspection table for a member by its exact name. The result points into
// that table and is null when no name matches, so callers test it before use. The type itself is
// used without a test and must not be null.
const Member * member_of(const TypeEntry * type, const char * name)
{
  const Members * members = zalidl_typesupport_introspection_c__message_members_of(type->introspection());
  for (uint32_t i = 0; i < members->member_count; ++i) {
    if (strcmp(members->members[i].name, name) == 0) {
      return &members->members[i];
    }
  }
  return nullptr;
}

TEST(SensorRecordTest, FixedArraysHaveTheirSizesInTheRecordAndTheDescription)
{
  // Each case states the number of elements by hand and takes the bytes from the record's
  // declaration, so the record and its description are held against the same figure. sizeof
  // accepts a member named through its type, without an object.
  const struct
  {
    const char * type;
    const char * member;
    size_t size;
    size_t bytes;
  } cases[] = {
    {"sensor_msgs__msg__CameraInfo", "k", 9, sizeof(sensor_msgs__msg__CameraInfo::k)},
    {"sensor_msgs__msg__CameraInfo", "r", 9, sizeof(sensor_msgs__msg__CameraInfo::r)},
    {"sensor_msgs__msg__CameraInfo", "p", 12, sizeof(sensor_msgs__msg__CameraInfo::p)},
    {"sensor_msgs__msg__Imu", "orientation_covariance", 9, sizeof(sensor_msgs__msg__Imu::orientation_covariance)},
    {"sensor_msgs__msg__Imu", "angular_velocity_covariance", 9,
      sizeof(sensor_msgs__msg__Imu::angular_velocity_covariance)},
    {"sensor_msgs__msg__Imu", "linear_acceleration_covariance", 9,
      sizeof(sensor_msgs__msg__Imu::linear_acceleration_covariance)},
    {"sensor_msgs__msg__MagneticField", "float64_array", 9, sizeof(sensor_msgs__msg__MagneticField::float64_array)},
    {"sensor_msgs__msg__NavSatFix", "position_covariance", 9,
      sizeof(sensor_msgs__msg__NavSatFix::position_covariance)},
  };
  for (const auto & c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.member);
    const Member * m = member_of(find_type(c.type), c.member);
    // ASSERT ends the test here, because the lines below would otherwise go through a null
    // pointer.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->type_id, ZALIDL_FIELD_TYPE_FLOAT64);
    EXPECT_TRUE(m->is_array);
    // An array that is not an upper bound has exactly array_size elements. Such a member lies
    // inside the record and cannot grow, which is why it has no resize function.
    EXPECT_FALSE(m->is_upper_bound);
    EXPECT_EQ(m->array_size, c.size);
    // Nine doubles are 72 bytes and twelve are 96; another element type or length in the record
    // would show here.
    EXPECT_EQ(c.bytes, c.size * sizeof(double));
    EXPECT_EQ(m->resize_function, nullptr);
  }

  // On the wire each is its values alone, aligned to 8: a CameraInfo with an
  // empty header text, an empty model and an empty d takes 24 up to the
  // width, 5 for the model, 3 + 4 for the count of d, 4 bytes of padding and
  // 30 values, 8 for binning and 17 for roi.
  auto info = MADE(sensor_msgs__msg__CameraInfo);
  // The sum is 305, more than the 281 in the table of maxima: texts, counts and the padding they
  // cause are left out there. A buffer for a type whose flag is false has to be sized from the
  // record and not from the maximum.
  EXPECT_EQ(get_serialized_size_sensor_msgs__msg__CameraInfo(info.get(), 0), 24u + 5 + 7 + 4 + 240 + 8 + 17);
  info->k[0] = NAN;
  EXPECT_FALSE(sensor_msgs__msg__CameraInfo__are_equal(info.get(), info.get()));
  auto imu = MADE(sensor_msgs__msg__Imu);
  auto imu_copy = MADE(sensor_msgs__msg__Imu);
  imu->orientation_covariance[4] = NAN;
  // The copy itself succeeds and carries the NaN along; the comparison is false because a NaN
  // equals nothing, not because the copy differs.
  ASSERT_TRUE(sensor_msgs__msg__Imu__copy(imu.get(), imu_copy.get()));
  EXPECT_FALSE(sensor_msgs__msg__Imu__are_equal(imu.get(), imu_copy.get()));
}

// All four values are compared exactly, as they are stored defaults. The w of 1.0 is what tells
// the identity from cleared memory.
void expect_identity(const geometry_msgs__msg__Quaternion & q)
{
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.y, 0.0);
  EXPECT_EQ(q.z, 0.0);
  EXPECT_EQ(q.w, 1.0);
}

TEST(SensorRecordTest, CreatedRecordsHoldZerosAndTheIdentityOrientation)
{
  // The orientation is the one value here that is not zero, false or empty. Code that fills a
  // marker must therefore set the colour's alpha itself, as it starts at 0.
  auto marker = MADE(visualization_msgs__msg__Marker);
  EXPECT_EQ(marker->id, 0);
  EXPECT_EQ(marker->type, 0);
  EXPECT_EQ(marker->action, 0);
  EXPECT_FALSE(marker->frame_locked);
  EXPECT_FALSE(marker->mesh_use_embedded_materials);
  EXPECT_EQ(marker->color.a, 0.0F);
  EXPECT_EQ(marker->lifetime.sec, 0);
  expect_identity(marker->pose.orientation);

  auto imu = MADE(sensor_msgs__msg__Imu);
  expect_identity(imu->orientation);
  EXPECT_EQ(imu->linear_acceleration_covariance[8], 0.0);
  auto battery = MADE(sensor_msgs__msg__BatteryState);
  EXPECT_EQ(battery->float32_sequence_1.size, 0u);
  EXPECT_EQ(battery->string_value_2.size, 0u);
  EXPECT_FALSE(battery->bool_value);

  // init sets no number: the mode codes stay, the orientation is set.
  visualization_msgs__msg__InteractiveMarkerControl control;
  // The fill comes before the two assignments, which it would otherwise wipe out. It gives defined
  // values to the members that the init leaves alone, so a record on the stack has to be cleared
  // by its user and not by the init.
  memset(&control, 0, sizeof(control));
  control.orientation_mode = 3;
  control.always_visible = true;
  ASSERT_TRUE(visualization_msgs__msg__InteractiveMarkerControl__init(&control));
  EXPECT_EQ(control.orientation_mode, 3u);
  EXPECT_TRUE(control.always_visible);
  expect_identity(control.orientation);
  // The control is a plain local, so the test releases what its init set up.
  visualization_msgs__msg__InteractiveMarkerControl__fini(&control);

  sensor_msgs__msg__CameraInfo info;
  memset(&info, 0, sizeof(info));
  info.height = 480;
  // The last element of the fixed array is set before the init and expected after it, so an init
  // that cleared the matrices would fail here, while the list d still has to come out empty.
  info.p[11] = 2.0;
  ASSERT_TRUE(sensor_msgs__msg__CameraInfo__init(&info));
  EXPECT_EQ(info.height, 480u);
  EXPECT_EQ(info.p[11], 2.0);
  EXPECT_EQ(info.d.size, 0u);
  sensor_msgs__msg__CameraInfo__fini(&info);

  visualization_msgs__msg__UVCoordinate__Sequence uv{};
  // Elements made by a list's init do start with zeros, unlike the members of a single record
  // given to its own init.
  ASSERT_TRUE(visualization_msgs__msg__UVCoordinate__Sequence__init(&uv, 3));
  EXPECT_EQ(uv.data[2].u, 0.0F);
  EXPECT_EQ(uv.data[2].v, 0.0F);
  // The element is compared with itself, so only a comparison by value gives false here.
  uv.data[1].v = NAN;
  EXPECT_FALSE(visualization_msgs__msg__UVCoordinate__are_equal(&uv.data[1], &uv.data[1]));
  visualization_msgs__msg__UVCoordinate__Sequence__fini(&uv);
}

// A comparison of raw bytes would give the opposite answer in both halves: 0.0 and -0.0 differ in
// the sign bit but are equal, while two NaN values with the same bits are not.
TEST(SensorRecordTest, ScanComparisonIsByFloatingPointValue)
{
  auto a = MADE(sensor_msgs__msg__LaserScan);
  auto b = MADE(sensor_msgs__msg__LaserScan);
  a->angle_min = 0.0F;
  b->angle_min = -0.0F;
  EXPECT_TRUE(sensor_msgs__msg__LaserScan__are_equal(a.get(), b.get()));
  a->range_min = NAN;
  b->range_min = NAN;
  EXPECT_FALSE(sensor_msgs__msg__LaserScan__are_equal(a.get(), b.get()));
}

// ---- An image through a chained buffer ----

using wire_helpers::Chain;

// Writes one image across small memory blocks and reads it back across blocks of another size,
// once into a record with room and once into one without. The pixels make the message far larger
// than a block, so both directions have to continue a run of bytes from one block to the next.
TEST(ImageTest, VgaImageTravelsThroughAChainedBufferByteForByte)
{
  auto image = MADE(sensor_msgs__msg__Image);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&image->header.frame_id, "camera"));
  image->uint32_value_1 = 480;  // height
  image->uint32_value_2 = 640;  // width
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&image->string_value, "rgb8"));
  image->uint32_value_3 = 640 * 3;  // step
  ASSERT_TRUE(zalidl_runtime_c__uint8__Sequence__init(&image->uint8_sequence, 640 * 480 * 3));
  for (size_t i = 0; i < image->uint8_sequence.size; ++i) {
    // Neighbouring bytes differ by 31, or by 32 where i / 640 steps up, taken modulo 256, so a
    // byte that was lost or doubled at a block border shifts the pattern and is noticed. The
    // values for i = 0, 1 and 640 are 0, 31 and 129.
    image->uint8_sequence.data[i] = static_cast<uint8_t>(i * 31u + i / 640u);
  }
  const auto * callbacks = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__Image());
  const size_t size = callbacks->get_serialized_size(image.get());
  // The stamp takes 8 bytes and "camera" 4 + 7 to 19, padding leads to 20 and height and width to
  // 28. "rgb8" takes 4 + 5 to 37, one byte leads to 38, padding to 40, the step to 44 and the
  // count to 48.
  ASSERT_EQ(size, 48u + 921600u);  // 48 up to the pixels' count

  // Blocks of 1000 bytes: the count and every block border fall inside runs
  // of pixels.
  Chain chain{std::vector<uint8_t>(size, 0), 1000};
  marl_buffer_t cdr;
  // The chain sets up the buffer before it is used; 921648 bytes in blocks of 1000 fill 921 of
  // them and leave 648 for the last.
  chain.start(&cdr);
  ASSERT_TRUE(callbacks->cdr_serialize(image.get(), &cdr));
  EXPECT_EQ(cdr.offset, size);

  // Read back through blocks of another size into a record with the room.
  auto back = MADE(sensor_msgs__msg__Image);
  // The texts assigned here only provide room, six characters for "camera" and below four for
  // "rgb8"; the read replaces them.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->header.frame_id, "xxxxxx"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->string_value, "xxxx"));
  ASSERT_TRUE(zalidl_runtime_c__uint8__Sequence__init(&back->uint8_sequence, 640 * 480 * 3));
  // 4093 and 1000 have no common divisor, so within this message no border of the reading blocks
  // falls on one of the writing blocks.
  Chain reader{chain.arena, 4093};
  reader.start(&cdr);
  ASSERT_TRUE(callbacks->cdr_deserialize(&cdr, back.get()));
  EXPECT_EQ(cdr.offset, size);
  EXPECT_EQ(0, memcmp(image->uint8_sequence.data, back->uint8_sequence.data, image->uint8_sequence.size));
  EXPECT_TRUE(sensor_msgs__msg__Image__are_equal(image.get(), back.get()));

  // The same bytes into a record without room for the pixels: skipped across
  // the blocks, reported incomplete, the stream at the end.
  auto small = MADE(sensor_msgs__msg__Image);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&small->header.frame_id, "xxxxxx"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&small->string_value, "xxxx"));
  // The buffer stands at the end after the first read, so it is started again at the first block.
  reader.start(&cdr);
  EXPECT_FALSE(callbacks->cdr_deserialize(&cdr, small.get()));
  // A false result alone does not tell what went wrong. The buffer without an error and the offset
  // at the full size show that the stream was intact and only the room was missing.
  EXPECT_FALSE(marl_buffer_has_error(&cdr));
  EXPECT_EQ(cdr.offset, size);
  EXPECT_EQ(small->uint8_sequence.size, 0u);
  EXPECT_EQ(small->uint32_value_3, 640u * 3u);
}

// ---- Readers and input that does not fit ----

TEST(LaserReaderTest, RefusedEchoEndsTheMultiEchoScanBeforeItsIntensities)
{
  // The ranges and the intensities are both lists of records that hold a list themselves. The
  // failure is placed in the middle of the ranges, so the test sees an echo read before it, the
  // refused one and everything that is left alone after it.
  auto sent = MADE(sensor_msgs__msg__MultiEchoLaserScan);
  sent->angle_max = 1.5F;
  ASSERT_TRUE(sensor_msgs__msg__LaserEcho__Sequence__init(&sent->ranges, 3));
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&sent->ranges.data[i].echoes, 2));
    sent->ranges.data[i].echoes.data[1] = static_cast<float>(i + 1);
  }
  ASSERT_TRUE(sensor_msgs__msg__LaserEcho__Sequence__init(&sent->intensities, 1));
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&sent->intensities.data[0].echoes, 1));
  sent->intensities.data[0].echoes.data[0] = 9.0F;
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__MultiEchoLaserScan());
  const Bytes wire = write(callbacks, sent.get());
  // Header 13, 3 of padding, seven floats to 44, the count to 48, three
  // echoes of 12 bytes to 84, then the intensities.
  ASSERT_EQ(wire.size(), 84u + 4 + 8);

  auto back = MADE(sensor_msgs__msg__MultiEchoLaserScan);
  ASSERT_TRUE(sensor_msgs__msg__LaserEcho__Sequence__init(&back->ranges, 3));
  // Each echo gets its own room, since the reader fills lists but does not enlarge them.
  for (size_t i = 0; i < 3; ++i) {
    // The middle echo has room for one value only.
    ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&back->ranges.data[i].echoes, i == 1 ? 1 : 2));
  }
  ASSERT_TRUE(sensor_msgs__msg__LaserEcho__Sequence__init(&back->intensities, 1));
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&back->intensities.data[0].echoes, 1));
  // Neither -7 is among the bytes sent, so finding one afterwards proves that the member was not
  // parsed.
  back->ranges.data[2].echoes.data[1] = -7.0F;
  back->intensities.data[0].echoes.data[0] = -7.0F;
  size_t end = 0;
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  // The ranges' count ends at 48 and an echo takes 4 + 2 * 4 = 12 bytes, so the second ends at 48
  // + 24 = 72. Its values were skipped as a whole, which leaves its size at 0 and not at 1.
  EXPECT_EQ(end, 72u);  // right behind the refused echo
  EXPECT_EQ(back->angle_max, 1.5F);
  EXPECT_EQ(back->ranges.data[0].echoes.data[1], 1.0F);
  EXPECT_EQ(back->ranges.data[1].echoes.size, 0u);
  EXPECT_EQ(back->ranges.data[2].echoes.data[1], -7.0F);  // never parsed
  EXPECT_EQ(back->intensities.data[0].echoes.data[0], -7.0F);

  // A list longer than the receiving one is refused at once.
  auto none = MADE(sensor_msgs__msg__MultiEchoLaserScan);
  EXPECT_FALSE(read(callbacks, wire, none.get(), &end));
  // Here the list of echoes itself has no room, so the read ends behind its count and looks at no
  // element.
  EXPECT_EQ(end, 48u);
}

TEST(LaserReaderTest, RangesWithoutRoomAreSkippedAndTheIntensitiesStillRead)
{
  // The lists hold plain floats here, not records, and that changes the outcome: four ranges with
  // room for two are stepped over, and the intensities are read from their own place. The 0.25
  // cannot be a default, as new values are zero.
  auto sent = MADE(sensor_msgs__msg__LaserScan);
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&sent->ranges, 4));
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&sent->intensities, 1));
  sent->intensities.data[0] = 0.25F;
  const auto * callbacks = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__LaserScan());
  const Bytes wire = write(callbacks, sent.get());
  auto back = MADE(sensor_msgs__msg__LaserScan);
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&back->ranges, 2));
  ASSERT_TRUE(zalidl_runtime_c__float__Sequence__init(&back->intensities, 1));
  size_t end = 0;
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  EXPECT_EQ(end, wire.size());
  EXPECT_EQ(back->ranges.size, 0u);
  EXPECT_EQ(back->intensities.data[0], 0.25F);
}

TEST(VisualizationReaderTest, ControlWithAFailingMarkerReadsNothingAfterIt)
{
  // The failing text lies in a marker inside the control's list, so two levels are involved: the
  // marker is still read to its end, then the list and the control stop. Members before the list
  // have arrived, and those after it keep their old values.
  auto sent = MADE(visualization_msgs__msg__InteractiveMarkerControl);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->name, "move"));
  sent->interaction_mode = 2;
  ASSERT_TRUE(visualization_msgs__msg__Marker__Sequence__init(&sent->markers, 2));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->markers.data[0].ns, "arrows"));
  sent->markers.data[0].id = 7;
  // The second marker would fit, as its texts are empty. That it keeps id 0 comes from the failure
  // of the first.
  sent->markers.data[1].id = 8;
  sent->independent_marker_orientation = true;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->description, "drag"));
  const auto * callbacks = cb(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__visualization_msgs__msg__InteractiveMarkerControl());
  const Bytes wire = write(callbacks, sent.get());

  auto back = MADE(visualization_msgs__msg__InteractiveMarkerControl);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->name, "xxxx"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->description, "xxxx"));
  ASSERT_TRUE(visualization_msgs__msg__Marker__Sequence__init(&back->markers, 2));  // ns without room
  EXPECT_FALSE(read(callbacks, wire, back.get()));
  EXPECT_STREQ(back->name.data, "move");
  EXPECT_EQ(back->interaction_mode, 2u);
  EXPECT_EQ(back->markers.data[0].ns.size, 0u);
  EXPECT_EQ(back->markers.data[0].id, 7);  // the refused marker was read to its end
  EXPECT_EQ(back->markers.data[1].id, 0);  // never parsed
  EXPECT_FALSE(back->independent_marker_orientation);
  EXPECT_STREQ(back->description.data, "xxxx");
}

TEST(CameraReaderTest, ModelTooLongIsSkippedAndTheMembersAfterItReadFromTheirOwnBytes)
{
  // Two members in a row lack room, a text and a list of doubles, and both are skipped within the
  // same record. The checks then look at members far behind them, which are right only if each
  // step over the missing data also keeps the alignment.
  auto sent = MADE(sensor_msgs__msg__CameraInfo);
  sent->height = 480;
  sent->width = 640;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->distortion_model, "plumb_bob"));
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&sent->d, 5));
  for (size_t i = 0; i < 9; ++i) {
    // Nine different values, none of them zero, so an offset of even one element in the matrix
    // would be seen.
    sent->k[i] = static_cast<double>(i) + 0.5;
  }
  sent->p[11] = -1.0;
  sent->binning_y = 2;
  sent->roi.bool_value = true;
  const auto * callbacks = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__CameraInfo());
  const Bytes wire = write(callbacks, sent.get());

  // A freshly made record: room for an empty model and no distortion values.
  auto back = MADE(sensor_msgs__msg__CameraInfo);
  size_t end = 0;
  // The model takes 4 + 10 bytes from 24 to 38, padding leads to 40, the count of d to 44, more
  // padding to 48 and five doubles to 88, where k begins. The reader has to follow these steps
  // although it stores neither the model nor the distortion values.
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  EXPECT_EQ(end, wire.size());
  EXPECT_EQ(back->distortion_model.size, 0u);
  EXPECT_EQ(back->d.size, 0u);
  EXPECT_EQ(back->height, 480u);
  EXPECT_EQ(back->width, 640u);
  EXPECT_EQ(0, memcmp(back->k, sent->k, sizeof(sent->k)));
  EXPECT_EQ(back->p[11], -1.0);
  EXPECT_EQ(back->binning_y, 2u);
  EXPECT_TRUE(back->roi.bool_value);

  // As the request of SetCameraInfo it fails the same way.
  auto request = MADE(sensor_msgs__srv__SetCameraInfo_Request);
  // The request holds only a CameraInfo from position 0, so the same bytes serve for both. Here
  // the failure comes from a nested record and is passed on to the request.
  EXPECT_FALSE(read(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__srv__SetCameraInfo_Request()),
    wire, request.get()));
}

TEST(SensorReaderTest, ListsLongerThanTheirRoomAreRefusedAtOnce)
{
  // Shows lists refused at their count, first for records and then for texts. The cloud has two
  // points against room for one; its single channel would fit but is not reached.
  auto cloud = MADE(sensor_msgs__msg__PointCloud);
  ASSERT_TRUE(geometry_msgs__msg__Point32__Sequence__init(&cloud->points, 2));
  ASSERT_TRUE(sensor_msgs__msg__ChannelFloat32__Sequence__init(&cloud->channels, 1));
  const auto * cloud_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__PointCloud());
  auto small = MADE(sensor_msgs__msg__PointCloud);
  ASSERT_TRUE(geometry_msgs__msg__Point32__Sequence__init(&small->points, 1));
  ASSERT_TRUE(sensor_msgs__msg__ChannelFloat32__Sequence__init(&small->channels, 1));
  size_t end = 0;
  EXPECT_FALSE(read(cloud_cb, write(cloud_cb, cloud.get()), small.get(), &end));
  // The header ends at 13, padding leads to 16 and the count of the points ends at 20.
  EXPECT_EQ(end, 20u);  // the header and the points count, nothing after it
  EXPECT_EQ(small->points.size, 1u);

  auto state = MADE(sensor_msgs__msg__JointState);
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&state->name, 3));
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&state->position, 2));
  state->position.data[1] = 0.5;
  const auto * state_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__sensor_msgs__msg__JointState());
  const Bytes wire = write(state_cb, state.get());
  auto roomy = MADE(sensor_msgs__msg__JointState);
  // The copy is a short way to give the receiver as much room as the message needs. The position
  // is then cleared, so the 0.5 checked below must come from the bytes.
  ASSERT_TRUE(sensor_msgs__msg__JointState__copy(state.get(), roomy.get()));
  roomy->position.data[1] = 0.0;
  EXPECT_TRUE(read(state_cb, wire, roomy.get()));
  EXPECT_EQ(roomy->name.size, 3u);
  EXPECT_EQ(roomy->position.size, 2u);
  EXPECT_EQ(roomy->position.data[1], 0.5);
  auto narrow = MADE(sensor_msgs__msg__JointState);
  // A list of texts counts as too long by its number of elements, even though all three names are
  // empty. The positions have enough room, yet they are not reached, and -7 stays.
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&narrow->name, 2));
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&narrow->position, 2));
  narrow->position.data[1] = -7.0;
  EXPECT_FALSE(read(state_cb, wire, narrow.get()));
  EXPECT_EQ(narrow->position.data[1], -7.0);  // nothing after the names' count
}

TEST(VisualizationTypeSupportTest, ServiceHalvesAndThePlaceholderByte)
{
  // Follows the path from a service to its halves: the service handle gives the callbacks, their
  // getters give message handles, and cb turns those into the callbacks of a message.
  const zalidl_daxwire_service_callbacks_t * service = zalidl_daxwire_service_callbacks_of(
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__visualization_msgs__srv__GetInteractiveMarkers());
  EXPECT_STREQ(service->service_namespace, "visualization_msgs::srv");
  EXPECT_STREQ(service->service_name, "GetInteractiveMarkers");
  const auto * request_cb = cb(service->request_getter());
  EXPECT_STREQ(request_cb->message_name, "GetInteractiveMarkers_Request");
  EXPECT_STREQ(cb(service->response_getter())->message_name, "GetInteractiveMarkers_Response");
  const zalidl_daxwire_service_callbacks_t * camera = zalidl_daxwire_service_callbacks_of(
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__sensor_msgs__srv__SetCameraInfo());
  EXPECT_STREQ(camera->service_namespace, "sensor_msgs::srv");
  EXPECT_STREQ(camera->service_name, "SetCameraInfo");

  // The init reports a null record as a failure and does not go through the pointer.
  EXPECT_FALSE(visualization_msgs__srv__GetInteractiveMarkers_Request__init(nullptr));
  // The record has a single byte, set to 5 before the init, which must leave it as it is.
  visualization_msgs__srv__GetInteractiveMarkers_Request a{5};
  ASSERT_TRUE(visualization_msgs__srv__GetInteractiveMarkers_Request__init(&a));
  EXPECT_EQ(a.structure_needs_at_least_one_member, 5u);  // init writes nothing
  visualization_msgs__srv__GetInteractiveMarkers_Request b{0};
  // The one byte of the message replaces the 0, and so both records hold 5 and compare equal.
  // Changing it to 6 afterwards shows that the placeholder takes part in the comparison.
  EXPECT_TRUE(read(request_cb, {5}, &b));
  EXPECT_TRUE(visualization_msgs__srv__GetInteractiveMarkers_Request__are_equal(&a, &b));
  b.structure_needs_at_least_one_member = 6;
  EXPECT_FALSE(visualization_msgs__srv__GetInteractiveMarkers_Request__are_equal(&a, &b));
}

}  // namespace
