// The geometry, shape, navigation, diagnostic, trajectory and goal-status
// packages: their sizes and maxima on the wire, the defaults their records
// start with, and what a reader does with input that does not fit the record
// it reads into.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "actionlib_msgs/msg/goal_status__type_support_daxwire.h"
#include "actionlib_msgs/test_registry.hpp"
#include "diagnostic_msgs/msg/diagnostic_array__type_support_daxwire.h"
#include "diagnostic_msgs/srv/self_test__type_support_daxwire.h"
#include "diagnostic_msgs/test_registry.hpp"
#include "geometry_msgs/msg/pose_array__type_support_daxwire.h"
#include "geometry_msgs/msg/quaternion__type_support_daxwire.h"
#include "geometry_msgs/msg/transform_stamped__type_support_daxwire.h"
#include "geometry_msgs/test_registry.hpp"
#include "marl/marl.h"
#include "nav_msgs/msg/occupancy_grid__type_support_daxwire.h"
#include "nav_msgs/msg/path__type_support_daxwire.h"
#include "nav_msgs/srv/get_map__type_support_daxwire.h"
#include "nav_msgs/srv/get_plan__type_support_daxwire.h"
#include "nav_msgs/srv/set_map__type_support_daxwire.h"
#include "nav_msgs/test_registry.hpp"
#include "shape_msgs/msg/mesh_triangle__type_support_daxwire.h"
#include "shape_msgs/msg/solid_primitive__type_support_daxwire.h"
#include "shape_msgs/test_registry.hpp"
#include "trajectory_msgs/msg/joint_trajectory__type_support_daxwire.h"
#include "trajectory_msgs/msg/multi_dof_joint_trajectory_point__type_support_daxwire.h"
#include "trajectory_msgs/test_registry.hpp"
#include "type_tables.hpp"
#include "zalidl_runtime/string.h"

namespace
{

using namespace type_tables;

// Checks generated message code in two ways: through tables of sizes and maxima, looked up by type
// name in the registries listed here, and through records built with MADE, turned into bytes by
// write and taken back by read. The reader tests share one model: a reader works only with the
// room the receiving record already has. Numbers and texts that do not fit are skipped and left
// empty, and the rest of that record is still read. A nested record that fails, or a list of
// records longer than its room, ends the read of the record around it. Either way the result is
// false.
const std::initializer_list<Registry> kRegistries = {
  &zalidl_test_registry::registry_geometry_msgs,
  &zalidl_test_registry::registry_shape_msgs,
  &zalidl_test_registry::registry_nav_msgs,
  &zalidl_test_registry::registry_diagnostic_msgs,
  &zalidl_test_registry::registry_trajectory_msgs,
  &zalidl_test_registry::registry_actionlib_msgs,
};

// ---- Sizes: a record as created (numbers zero, texts and sequences empty),
// changed by `shape` where the case needs it, from a stream position. ----

const SizeCase kSizeCases[] = {
  {"geometry_msgs__msg__Point32", nullptr, 0, 12},
  {"geometry_msgs__msg__Quaternion", nullptr, 0, 32},
  {"geometry_msgs__msg__Quaternion", nullptr, 4, 36},
  {"geometry_msgs__msg__Polygon", nullptr, 0, 4},
  {"geometry_msgs__msg__Polygon", [](void * p) {
      // The count takes 4 bytes and each point three floats of 4 bytes, so two points give 4 + 2 *
      // 12 = 28.
      return geometry_msgs__msg__Point32__Sequence__init(&as<geometry_msgs__msg__Polygon>(p)->points, 2);
    }, 0, 28},
  {"geometry_msgs__msg__PolygonInstance", nullptr, 0, 16},
  {"geometry_msgs__msg__PolygonInstance", [](void * p) {
      // The empty case needs padding behind the count: 4 + 4 + 8 for the number after the polygon
      // = 16. With one point the polygon ends at 4 + 12 = 16, already a multiple of 8, so no
      // padding follows and the total is 24.
      return geometry_msgs__msg__Point32__Sequence__init(
        &as<geometry_msgs__msg__PolygonInstance>(p)->polygon.points, 1);
    }, 0, 24},
  {"shape_msgs__msg__Mesh", nullptr, 0, 8},
  {"shape_msgs__msg__Mesh", [](void * p) {
      // Two lists lie one behind the other: 4 for the triangle count, 12 for the one triangle and
      // 4 for the empty second list make 20.
      return shape_msgs__msg__MeshTriangle__Sequence__init(&as<shape_msgs__msg__Mesh>(p)->triangles, 1);
    }, 0, 20},
  {"shape_msgs__msg__MeshTriangle", nullptr, 0, 12},
  {"shape_msgs__msg__Plane", nullptr, 0, 32},
  {"shape_msgs__msg__Plane", nullptr, 4, 36},
  {"shape_msgs__msg__SolidPrimitive", nullptr, 0, 12},
  {"shape_msgs__msg__SolidPrimitive", [](void * p) {
      // The type byte, 3 bytes of padding and the count end at 8, so the doubles need no padding
      // of their own: 8 + 3 * 8 = 32, and the count of the polygon's points brings it to 36.
      return zalidl_runtime_c__double__Sequence__init(&as<shape_msgs__msg__SolidPrimitive>(p)->dimensions, 3);
    }, 0, 36},
  // The bound 3 is the maximum size's affair only: four values travel.
  {"shape_msgs__msg__SolidPrimitive", [](void * p) {
      // 8 + 4 * 8 + 4 = 44: neither the init nor the size stops at the bound.
      return zalidl_runtime_c__double__Sequence__init(&as<shape_msgs__msg__SolidPrimitive>(p)->dimensions, 4);
    }, 0, 44},
  {"nav_msgs__srv__GetMap_Request", nullptr, 0, 1},
  {"nav_msgs__srv__SetMap_Response", nullptr, 0, 1},
  {"nav_msgs__srv__LoadMap_Request", nullptr, 0, 5},
  {"diagnostic_msgs__msg__KeyValue", nullptr, 0, 13},
  {"diagnostic_msgs__msg__DiagnosticStatus", nullptr, 0, 32},
  {"diagnostic_msgs__msg__DiagnosticStatus", [](void * p) {
      // An empty text takes 5 bytes, 4 for its length and 1 for the terminating zero. The status
      // alone ends at 32, and the pair adds 5 for its first text, 3 of padding and 5 for its
      // second: 32 + 13 = 45.
      return diagnostic_msgs__msg__KeyValue__Sequence__init(
        &as<diagnostic_msgs__msg__DiagnosticStatus>(p)->values, 1);
    }, 0, 45},
  {"diagnostic_msgs__srv__AddDiagnostics_Response", nullptr, 0, 9},
  {"diagnostic_msgs__srv__SelfTest_Request", nullptr, 0, 1},
  {"diagnostic_msgs__srv__SelfTest_Response", nullptr, 0, 12},
  {"trajectory_msgs__msg__JointTrajectoryPoint", nullptr, 0, 24},
  {"trajectory_msgs__msg__JointTrajectoryPoint", [](void * p) {
      // Padding to 8 appears only once there are doubles: 4 for the count, 4 of padding, 16 for
      // two positions, 12 for the three empty lists and 8 for the duration give 44. The empty
      // point has just four counts and the duration, 16 + 8 = 24.
      return zalidl_runtime_c__double__Sequence__init(
        &as<trajectory_msgs__msg__JointTrajectoryPoint>(p)->positions, 2);
    }, 0, 44},
  {"trajectory_msgs__msg__MultiDOFJointTrajectoryPoint", nullptr, 0, 20},
  {"trajectory_msgs__msg__JointTrajectory", nullptr, 0, 24},
  {"trajectory_msgs__msg__JointTrajectory", [](void * p) {
      auto * m = as<trajectory_msgs__msg__JointTrajectory>(p);
      // The list needs its element before a text can be assigned to it, so the order of the two
      // calls matters, and a failed init skips the assign. The header ends at 13 and is padded to
      // 16, the names' count ends at 20, "j1" takes 4 + 3 bytes to 27, one byte of padding leads
      // to 28 and the points' count ends at 32.
      return zalidl_runtime_c__String__Sequence__init(&m->joint_names, 1) &&
             zalidl_runtime_c__String__assign(&m->joint_names.data[0], "j1");
    }, 0, 32},
  {"trajectory_msgs__msg__JointTrajectory", [](void * p) {
      // The points' count comes last in the empty trajectory and ends at 24, so one empty point of
      // 24 bytes simply follows it: 48.
      return trajectory_msgs__msg__JointTrajectoryPoint__Sequence__init(
        &as<trajectory_msgs__msg__JointTrajectory>(p)->points, 1);
    }, 0, 48},
  {"actionlib_msgs__msg__GoalID", nullptr, 0, 13},
  {"actionlib_msgs__msg__GoalStatus", nullptr, 0, 21},
  {"actionlib_msgs__msg__GoalStatusArray", nullptr, 0, 20},
  {"actionlib_msgs__msg__GoalStatusArray", [](void * p) {
      // The array's header and count end at 20 and the status is laid out from there, not from 0:
      // its stamp ends at 28, the empty id text at 33, the status byte at 34, the padding at 36
      // and the second text at 41.
      return actionlib_msgs__msg__GoalStatus__Sequence__init(
        &as<actionlib_msgs__msg__GoalStatusArray>(p)->status_list, 1);
    }, 0, 41},
};

// A case holds a type name, an optional change to the created record, a start position and the
// expected number of bytes. The position matters because alignment is counted along the stream: a
// Quaternion takes 32 bytes from 0 but 36 from 4, where 4 bytes of padding come before its first
// double.
TEST(RoboticsSizeTest, SizesAreTheBytesWrittenFromEachPosition)
{
  // The number of cases is derived from the array, so a case added to the table is counted without
  // a change here.
  expect_sizes(kRegistries, kSizeCases, sizeof(kSizeCases) / sizeof(kSizeCases[0]));
}

// ---- Maxima and the full-bounded flag ----

// Members without a bound add nothing and clear the flag; a member after one
// still counts but cannot set the flag again.
const MaxCase kMaxCases[] = {
  {"geometry_msgs__msg__Point32", 0, 12, true},
  {"geometry_msgs__msg__Quaternion", 0, 32, true},
  {"geometry_msgs__msg__Quaternion", 4, 36, true},
  {"geometry_msgs__msg__Pose", 0, 56, true},
  {"geometry_msgs__msg__PoseWithCovariance", 0, 344, true},
  {"geometry_msgs__msg__Inertia", 0, 80, true},
  {"geometry_msgs__msg__Polygon", 0, 0, false},
  {"geometry_msgs__msg__Polygon", 3, 0, false},
  {"geometry_msgs__msg__PolygonInstance", 0, 8, false},
  {"geometry_msgs__msg__PoseArray", 0, 8, false},
  {"geometry_msgs__msg__PoseStamped", 0, 64, false},
  {"geometry_msgs__msg__TransformStamped", 0, 64, false},
  {"geometry_msgs__msg__VelocityStamped", 0, 56, false},
  {"shape_msgs__msg__MeshTriangle", 0, 12, true},
  {"shape_msgs__msg__Plane", 0, 32, true},
  {"shape_msgs__msg__Plane", 4, 36, true},
  {"shape_msgs__msg__Mesh", 0, 0, false},
  {"shape_msgs__msg__SolidPrimitive", 0, 32, false},
  {"nav_msgs__msg__MapMetaData", 0, 80, true},
  {"nav_msgs__msg__OccupancyGrid", 0, 88, false},
  {"nav_msgs__msg__Path", 0, 8, false},
  {"nav_msgs__msg__Odometry", 0, 688, false},
  {"nav_msgs__srv__GetMap_Request", 0, 1, true},
  {"nav_msgs__srv__GetPlan_Request", 0, 132, false},
  {"nav_msgs__srv__GetPlan_Response", 0, 8, false},
  {"nav_msgs__srv__SetMap_Response", 0, 1, true},
  {"diagnostic_msgs__msg__DiagnosticStatus", 0, 1, false},
  {"diagnostic_msgs__srv__SelfTest_Request", 0, 1, true},
  {"diagnostic_msgs__srv__SelfTest_Request", 3, 1, true},
  {"diagnostic_msgs__srv__SelfTest_Response", 0, 1, false},
  {"trajectory_msgs__msg__JointTrajectoryPoint", 0, 8, false},
  {"trajectory_msgs__msg__MultiDOFJointTrajectoryPoint", 0, 8, false},
  {"trajectory_msgs__msg__JointTrajectory", 0, 8, false},
  {"actionlib_msgs__msg__GoalID", 0, 8, false},
  {"actionlib_msgs__msg__GoalStatus", 0, 9, false},
  {"actionlib_msgs__msg__GoalStatusArray", 0, 8, false},
};

// With the flag cleared, a maximum is no upper limit for a real record: Polygon has the maximum 0,
// yet an empty one already takes 4 bytes for its count. A member that adds nothing adds no padding
// either, which is why Polygon from 3 stays at 0. SelfTest_Request from 3 stays at 1 because a
// single byte needs no alignment.
TEST(RoboticsMaxSizeTest, MaximaAndBoundedFlags)
{
  // MapMetaData adds up to 8 + 3 * 4 = 20, then 4 of padding and 56 for the pose: 80. Odometry has
  // 8 for the stamp, 56 + 36 * 8 = 344 for the pose and 48 + 36 * 8 = 336 for the twist: 688.
  // SolidPrimitive counts its bounded list in full, 1 + 3 + 4 + 3 * 8 = 32, but its polygon not at
  // all, and that clears the flag.
  expect_maxima(kRegistries, kMaxCases, sizeof(kMaxCases) / sizeof(kMaxCases[0]));
}

// ---- Defaults and comparisons ----

void expect_identity(const geometry_msgs__msg__Quaternion & q)
{
  // Exact comparison fits here, since 0.0 and 1.0 are stored defaults and not results of a
  // calculation. A quaternion of zeros only would fail at w.
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.y, 0.0);
  EXPECT_EQ(q.z, 0.0);
  EXPECT_EQ(q.w, 1.0);
}

// Covers a quaternion created alone, as an element of a list, inside a pose and inside a pose of a
// list. The default has to come through the init of each record that contains a quaternion; merely
// cleared memory would leave w at 0.
TEST(GeometryRecordTest, QuaternionsStartAsTheIdentityWhereverTheyAreMade)
{
  auto created = MADE(geometry_msgs__msg__Quaternion);
  expect_identity(*created);
  geometry_msgs__msg__Quaternion__Sequence sequence{};
  // This list is a plain local that starts zeroed, so the test releases it itself with fini after
  // looking at its elements.
  ASSERT_TRUE(geometry_msgs__msg__Quaternion__Sequence__init(&sequence, 3));
  for (size_t i = 0; i < 3; ++i) {
    expect_identity(sequence.data[i]);
  }
  geometry_msgs__msg__Quaternion__Sequence__fini(&sequence);
  geometry_msgs__msg__Pose pose;
  // The memory is filled with a pattern first, so the identity found afterwards must have been
  // written by the init and cannot be left-over zeros.
  memset(&pose, 0x5A, sizeof(pose));
  ASSERT_TRUE(geometry_msgs__msg__Pose__init(&pose));
  expect_identity(pose.orientation);
  auto poses = MADE(geometry_msgs__msg__PoseArray);
  ASSERT_TRUE(geometry_msgs__msg__Pose__Sequence__init(&poses->poses, 2));
  expect_identity(poses->poses.data[1].orientation);

  // On the wire from position 4: four bytes of padding, then x, y, z and w.
  Bytes out(36, 0xEE);
  marl_buffer_t cdr;
  // The first byte of the array stands for stream position 4. Padding leads to 8 and four doubles
  // lead to 40, so 36 bytes are written while the offset ends at 40. The fill of 0xEE tells bytes
  // that were not written from written zeros.
  marl_init_buffer_origin(&cdr, out.data(), out.size(), 4);
  ASSERT_TRUE(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__geometry_msgs__msg__Quaternion())
    ->cdr_serialize(created.get(), &cdr));
  EXPECT_EQ(cdr.offset, 40U);
  EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 28), Bytes(24, 0));
  // 1.0 is the double 0x3FF0000000000000, and its lowest byte comes first on the wire.
  EXPECT_EQ(Bytes(out.begin() + 28, out.end()), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

// Equality goes by floating-point value. A record with a NaN is not equal even to itself, so a
// shortcut for identical pointers or a comparison of raw memory would break this test.
TEST(GeometryRecordTest, ComparisonsSeeEveryValueAndNeverANaN)
{
  auto a = MADE(geometry_msgs__msg__Quaternion);
  auto b = MADE(geometry_msgs__msg__Quaternion);
  EXPECT_TRUE(geometry_msgs__msg__Quaternion__are_equal(a.get(), b.get()));
  b->w = 0.5;
  EXPECT_FALSE(geometry_msgs__msg__Quaternion__are_equal(a.get(), b.get()));
  b->w = 1.0;
  b->y = NAN;
  EXPECT_FALSE(geometry_msgs__msg__Quaternion__are_equal(b.get(), b.get()));

  auto p = MADE(geometry_msgs__msg__PoseWithCovariance);
  auto q = MADE(geometry_msgs__msg__PoseWithCovariance);
  // This is the last of the 36 values, so a comparison that stopped early would miss it.
  q->covariance[35] = 1.0;
  EXPECT_FALSE(geometry_msgs__msg__PoseWithCovariance__are_equal(p.get(), q.get()));
  // The source comes first in copy: p takes over the changed covariance of q, and the two become
  // equal.
  ASSERT_TRUE(geometry_msgs__msg__PoseWithCovariance__copy(q.get(), p.get()));
  EXPECT_TRUE(geometry_msgs__msg__PoseWithCovariance__are_equal(p.get(), q.get()));

  auto plane_a = MADE(shape_msgs__msg__Plane);
  auto plane_b = MADE(shape_msgs__msg__Plane);
  plane_b->coef[3] = -1.0;
  EXPECT_FALSE(shape_msgs__msg__Plane__are_equal(plane_a.get(), plane_b.get()));
}

// The target starts without points, so the copy has to make room for two of them and then for the
// values nested inside each.
TEST(TrajectoryRecordTest, CopyGrowsThePointsAndDeepCopiesTheirValues)
{
  auto from = MADE(trajectory_msgs__msg__JointTrajectory);
  auto to = MADE(trajectory_msgs__msg__JointTrajectory);
  ASSERT_TRUE(trajectory_msgs__msg__JointTrajectoryPoint__Sequence__init(&from->points, 2));
  // Only the second point gets effort values, so the copy meets an empty and a filled list in
  // neighbouring points.
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&from->points.data[1].effort, 3));
  from->points.data[1].effort.data[2] = 4.5;
  ASSERT_TRUE(trajectory_msgs__msg__JointTrajectory__copy(from.get(), to.get()));
  ASSERT_EQ(to->points.size, 2U);
  // With shared storage, a change in one trajectory would show in the other, and both would
  // release the same memory.
  EXPECT_NE(to->points.data[1].effort.data, from->points.data[1].effort.data);
  EXPECT_TRUE(trajectory_msgs__msg__JointTrajectory__are_equal(from.get(), to.get()));
  // The NaN replaces the copied 4.5 at points[1].effort[2], so the comparison has to go down into
  // the nested list to notice it.
  to->points.data[1].effort.data[2] = NAN;
  EXPECT_FALSE(trajectory_msgs__msg__JointTrajectory__are_equal(from.get(), to.get()));
}

// One text belongs to the status itself and the other to the goal id inside it, so the copy has to
// reach into the nested record as well.
TEST(ActionlibRecordTest, CopyOwnsBothTextsAndTheStatusByteCounts)
{
  auto a = MADE(actionlib_msgs__msg__GoalStatus);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->goal_id.string_value, "goal"));
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&a->string_value, "done"));
  auto b = MADE(actionlib_msgs__msg__GoalStatus);
  ASSERT_TRUE(actionlib_msgs__msg__GoalStatus__copy(a.get(), b.get()));
  EXPECT_NE(b->goal_id.string_value.data, a->goal_id.string_value.data);
  EXPECT_STREQ(b->string_value.data, "done");
  // The texts are still the same in both records, so the byte alone makes the difference: 3
  // against the 0 that the first record was created with.
  b->uint8_value = 3;
  EXPECT_FALSE(actionlib_msgs__msg__GoalStatus__are_equal(a.get(), b.get()));
}

// ---- Readers and input that does not fit ----

// A DiagnosticArray of three statuses named "s0", "s1" and "s2", each with
// level i + 1 and no values, after a header with an empty text; the statuses
// end at 52, 84 and 116.
Bytes three_statuses()
{
  auto array = MADE(diagnostic_msgs__msg__DiagnosticArray);
  // EXPECT is used in this function because the ASSERT macros of gtest return without a value,
  // which compiles only in a function returning void.
  EXPECT_TRUE(diagnostic_msgs__msg__DiagnosticStatus__Sequence__init(&array->status, 3));
  for (size_t i = 0; i < 3; ++i) {
    array->status.data[i].level = static_cast<uint8_t>(i + 1);
    // The assign reads a terminated text, so the array carries its own zero. The index stays below
    // 10, which keeps the number to one digit.
    const char name[] = {'s', static_cast<char>('0' + i), 0};
    EXPECT_TRUE(zalidl_runtime_c__String__assign(&array->status.data[i].name, name));
  }
  // The header ends at 13, padding leads to 16 and the count to 20. Each status then takes 32
  // bytes: 4 for the level and its padding, 8 for the name with one byte of padding, 8 for each of
  // the two empty texts with padding and 4 for the values' count.
  return write(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__diagnostic_msgs__msg__DiagnosticArray()),
    array.get());
}

// A name without room does not cut its own status short: the characters are skipped, the name is
// left empty and the status is read to its end. Only then does the failure stop the array, so the
// reported end is that of the refused status and the later ones keep what they held before.
TEST(DiagnosticReaderTest, RefusedStatusInAnyPositionEndsTheReadRightBehindIt)
{
  const Bytes wire = three_statuses();
  ASSERT_EQ(wire.size(), 116U);
  const size_t ends[] = {52, 84, 116};
  // Each position is tried with a new receiving array, because the checks below take level 0 and
  // the name "xx" as signs of a status that was not touched.
  for (size_t refused = 0; refused < 3; ++refused) {
    SCOPED_TRACE("refused status " + std::to_string(refused));
    auto array = MADE(diagnostic_msgs__msg__DiagnosticArray);
    ASSERT_TRUE(diagnostic_msgs__msg__DiagnosticStatus__Sequence__init(&array->status, 3));
    for (size_t i = 0; i < 3; ++i) {
      // Room for two characters, but for one only in the refused status.
      ASSERT_TRUE(zalidl_runtime_c__String__assign(&array->status.data[i].name, i == refused ? "x" : "xx"));
    }
    size_t end = 0;
    EXPECT_FALSE(read(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__diagnostic_msgs__msg__DiagnosticArray()),
      wire, array.get(), &end));
    EXPECT_EQ(end, ends[refused]);
    for (size_t i = 0; i < 3; ++i) {
      const diagnostic_msgs__msg__DiagnosticStatus & status = array->status.data[i];
      if (i < refused) {
        EXPECT_EQ(status.level, i + 1);
        EXPECT_EQ(status.name.size, 2U);
      } else if (i == refused) {
        // The level lies before the name on the wire, so it has arrived even in the refused
        // status; the size 0 marks the text that did not fit.
        EXPECT_EQ(status.level, i + 1);
        EXPECT_EQ(status.name.size, 0U);
      } else {
        EXPECT_EQ(status.level, 0U);  // never parsed
        EXPECT_STREQ(status.name.data, "xx");
      }
    }
  }
  // More statuses than the receiving sequence holds: refused at once.
  auto small = MADE(diagnostic_msgs__msg__DiagnosticArray);
  ASSERT_TRUE(diagnostic_msgs__msg__DiagnosticStatus__Sequence__init(&small->status, 2));
  EXPECT_FALSE(read(cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__diagnostic_msgs__msg__DiagnosticArray()),
    wire, small.get()));
  // A refusal at the count leaves the receiving list as it was: it keeps its two statuses, and the
  // first still has the level it was created with.
  EXPECT_EQ(small->status.size, 2U);
  EXPECT_EQ(small->status.data[0].level, 0U);
}

// In a list of texts, one that does not fit is left empty and the next element is read, unlike a
// failing record in a list, which ends the read. The length in front of "long" tells the reader
// how far to step, so "c" and the point come from their own bytes. The result is false even though
// the stream was read to its end.
TEST(TrajectoryReaderTest, NameTooLongInTheMiddleIsSkippedAndTheRestReadInStep)
{
  auto sent = MADE(trajectory_msgs__msg__JointTrajectory);
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&sent->joint_names, 3));
  const char * const names[] = {"a", "long", "c"};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->joint_names.data[i], names[i]));
  }
  ASSERT_TRUE(trajectory_msgs__msg__JointTrajectoryPoint__Sequence__init(&sent->points, 1));
  sent->points.data[0].time_from_start.sec = 9;
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__trajectory_msgs__msg__JointTrajectory());
  const Bytes wire = write(callbacks, sent.get());

  auto back = MADE(trajectory_msgs__msg__JointTrajectory);
  // The number of names fits here; what is short is the room inside the elements, two characters
  // against the four of "long".
  ASSERT_TRUE(zalidl_runtime_c__String__Sequence__init(&back->joint_names, 3));
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->joint_names.data[i], "zz"));
  }
  // Without room for this point the read would be refused at the points' count and would not reach
  // the end of the bytes.
  ASSERT_TRUE(trajectory_msgs__msg__JointTrajectoryPoint__Sequence__init(&back->points, 1));
  size_t end = 0;
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  EXPECT_EQ(end, wire.size());
  EXPECT_STREQ(back->joint_names.data[0].data, "a");
  EXPECT_EQ(back->joint_names.data[1].size, 0U);
  EXPECT_STREQ(back->joint_names.data[2].data, "c");
  EXPECT_EQ(back->points.data[0].time_from_start.sec, 9);
}

// A list of numbers that does not fit is passed over as a whole. Its size becomes 0 and not 3, so
// no shortened list is left that could be taken for a complete one, and the polygon behind it is
// still read.
TEST(ShapeReaderTest, TooManyDimensionsAreSkippedAndThePolygonStillRead)
{
  auto sent = MADE(shape_msgs__msg__SolidPrimitive);
  sent->type = 2;
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&sent->dimensions, 4));
  ASSERT_TRUE(geometry_msgs__msg__Point32__Sequence__init(&sent->polygon.points, 1));
  sent->polygon.points.data[0].z = 2.5F;
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__shape_msgs__msg__SolidPrimitive());
  const Bytes wire = write(callbacks, sent.get());
  // Type and padding take 4 bytes, the count ends at 8, four doubles at 40, the polygon's count at
  // 44 and its one point at 56.
  ASSERT_EQ(wire.size(), 56U);

  auto back = MADE(shape_msgs__msg__SolidPrimitive);
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&back->dimensions, 3));
  ASSERT_TRUE(geometry_msgs__msg__Point32__Sequence__init(&back->polygon.points, 1));
  size_t end = 0;
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  EXPECT_EQ(end, wire.size());
  EXPECT_EQ(back->type, 2U);
  EXPECT_EQ(back->dimensions.size, 0U);
  EXPECT_EQ(back->polygon.points.data[0].z, 2.5F);

  // With room for the four values the same bytes read whole.
  zalidl_runtime_c__double__Sequence__fini(&back->dimensions);
  // Only the dimensions are released and made anew, now for four values; the polygon keeps the one
  // point of room it already has.
  ASSERT_TRUE(zalidl_runtime_c__double__Sequence__init(&back->dimensions, 4));
  EXPECT_TRUE(read(callbacks, wire, back.get()));
  EXPECT_TRUE(shape_msgs__msg__SolidPrimitive__are_equal(sent.get(), back.get()));
}

// The receiving grid is as created, without room for map values. The header and the map's
// description arrive in full, the five values are stepped over, and only the false result together
// with a data size of 0 tells that something was dropped.
TEST(NavReaderTest, MapValuesWithoutRoomAreSkippedAndTheGridReportedIncomplete)
{
  auto sent = MADE(nav_msgs__msg__OccupancyGrid);
  sent->header.stamp.sec = 4;
  sent->info.uint32_value_1 = 640;
  sent->info.pose.position.x = 1.5;
  ASSERT_TRUE(zalidl_runtime_c__int8__Sequence__init(&sent->data, 5));
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__nav_msgs__msg__OccupancyGrid());
  const Bytes wire = write(callbacks, sent.get());

  auto back = MADE(nav_msgs__msg__OccupancyGrid);
  size_t end = 0;
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  EXPECT_EQ(end, wire.size());
  EXPECT_EQ(back->header.stamp.sec, 4);
  EXPECT_EQ(back->info.uint32_value_1, 640U);
  EXPECT_EQ(back->info.pose.position.x, 1.5);
  EXPECT_EQ(back->info.pose.orientation.w, 1.0);
  EXPECT_EQ(back->data.size, 0U);
}

// Poses are records, so a list that is too long is refused and not skipped like a list of numbers:
// two poses meet room for one, and the receiving list keeps its size of 1.
TEST(NavReaderTest, PathWithMorePosesThanRoomIsRefused)
{
  auto sent = MADE(nav_msgs__msg__Path);
  ASSERT_TRUE(geometry_msgs__msg__PoseStamped__Sequence__init(&sent->pose_stamped_sequence, 2));
  const auto * callbacks = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__nav_msgs__msg__Path());
  auto back = MADE(nav_msgs__msg__Path);
  ASSERT_TRUE(geometry_msgs__msg__PoseStamped__Sequence__init(&back->pose_stamped_sequence, 1));
  EXPECT_FALSE(read(callbacks, write(callbacks, sent.get()), back.get()));
  EXPECT_EQ(back->pose_stamped_sequence.size, 1U);

  auto poses = MADE(geometry_msgs__msg__PoseArray);
  ASSERT_TRUE(geometry_msgs__msg__Pose__Sequence__init(&poses->poses, 1));
  const auto * poses_cb =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__geometry_msgs__msg__PoseArray());
  const Bytes one_pose = write(poses_cb, poses.get());
  // A record as created has no room for even one pose, so a caller has to size the list before
  // reading.
  auto none = MADE(geometry_msgs__msg__PoseArray);
  EXPECT_FALSE(read(poses_cb, one_pose, none.get()));
}

// The text without room lies one level down. The inner reader steps over it and finishes the goal
// id, 8 bytes of stamp and 4 + 3 for "g7", and its failure then ends the outer read. A text
// directly in the record being read would be skipped and reading would go on.
TEST(ActionlibReaderTest, GoalIdTextWithoutRoomFailsTheStatusBeforeItsOwnText)
{
  auto sent = MADE(actionlib_msgs__msg__GoalStatus);
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->goal_id.string_value, "g7"));
  sent->uint8_value = 4;
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&sent->string_value, "ok"));
  const auto * callbacks =
    cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__actionlib_msgs__msg__GoalStatus());
  const Bytes wire = write(callbacks, sent.get());

  auto back = MADE(actionlib_msgs__msg__GoalStatus);
  // There is room for "ok" here, so this text cannot be the cause of the failure, and finding "zz"
  // afterwards shows that it was not reached.
  ASSERT_TRUE(zalidl_runtime_c__String__assign(&back->string_value, "zz"));
  size_t end = 0;
  EXPECT_FALSE(read(callbacks, wire, back.get(), &end));
  EXPECT_EQ(end, 15U);  // the goal id read to its end, nothing after it
  EXPECT_EQ(back->goal_id.string_value.size, 0U);
  EXPECT_EQ(back->uint8_value, 0U);
  EXPECT_STREQ(back->string_value.data, "zz");
}

TEST(RoboticsTypeSupportTest, NamesOnTheWireAndServiceHalves)
{
  // One case for each of the six packages. The name is kept in two parts, the package with ::msg
  // or ::srv and the record's own name; a service half adds _Request or _Response to the name of
  // its service.
  const struct
  {
    const zalidl_message_type_support_t * handle;
    const char * ns;
    const char * name;
  } cases[] = {
    {zalidl_typesupport_daxwire_c__get_message_type_support_handle__geometry_msgs__msg__TransformStamped(),
      "geometry_msgs::msg", "TransformStamped"},
    {zalidl_typesupport_daxwire_c__get_message_type_support_handle__shape_msgs__msg__MeshTriangle(),
      "shape_msgs::msg", "MeshTriangle"},
    {zalidl_typesupport_daxwire_c__get_message_type_support_handle__nav_msgs__srv__GetPlan_Request(),
      "nav_msgs::srv", "GetPlan_Request"},
    {zalidl_typesupport_daxwire_c__get_message_type_support_handle__diagnostic_msgs__srv__SelfTest_Response(),
      "diagnostic_msgs::srv", "SelfTest_Response"},
    {zalidl_typesupport_daxwire_c__get_message_type_support_handle__trajectory_msgs__msg__MultiDOFJointTrajectoryPoint(),
      "trajectory_msgs::msg", "MultiDOFJointTrajectoryPoint"},
    {zalidl_typesupport_daxwire_c__get_message_type_support_handle__actionlib_msgs__msg__GoalStatus(),
      "actionlib_msgs::msg", "GoalStatus"},
  };
  for (const auto & c : cases) {
    EXPECT_STREQ(cb(c.handle)->message_namespace, c.ns);
    EXPECT_STREQ(cb(c.handle)->message_name, c.name);
  }
  // A service leads to its two halves through getters, and what they return goes through cb like
  // the handle of an ordinary message.
  const zalidl_daxwire_service_callbacks_t * set_map = zalidl_daxwire_service_callbacks_of(
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__nav_msgs__srv__SetMap());
  EXPECT_STREQ(set_map->service_namespace, "nav_msgs::srv");
  EXPECT_STREQ(set_map->service_name, "SetMap");
  EXPECT_STREQ(cb(set_map->request_getter())->message_name, "SetMap_Request");
  EXPECT_STREQ(cb(set_map->response_getter())->message_name, "SetMap_Response");
  const zalidl_daxwire_service_callbacks_t * self_test = zalidl_daxwire_service_callbacks_of(
    zalidl_typesupport_daxwire_c__get_service_type_support_handle__diagnostic_msgs__srv__SelfTest());
  EXPECT_STREQ(self_test->service_name, "SelfTest");
  EXPECT_STREQ(cb(self_test->request_getter())->message_name, "SelfTest_Request");

  // The placeholder byte of an empty request is read and compared like a member.
  auto a = MADE(nav_msgs__srv__GetMap_Request);
  auto b = MADE(nav_msgs__srv__GetMap_Request);
  const auto * get_map_cb = cb(zalidl_typesupport_daxwire_c__get_message_type_support_handle__nav_msgs__srv__GetMap_Request());
  // One byte is the whole message. Its value 7 is stored unchanged, so the record then differs
  // from a created one, which holds 0.
  EXPECT_TRUE(read(get_map_cb, {7}, a.get()));
  EXPECT_EQ(a->structure_needs_at_least_one_member, 7U);
  EXPECT_FALSE(nav_msgs__srv__GetMap_Request__are_equal(a.get(), b.get()));
}

}  // namespace
