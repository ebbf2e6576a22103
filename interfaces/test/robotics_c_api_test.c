/* Compiled as C: a header of each robotics package is valid C, and records of
 * them can be made, written, read back and described from C. */
#include <stdio.h>
#include <string.h>

#include "actionlib_msgs/msg/goal_status_array.h"
#include "actionlib_msgs/msg/goal_status_array__type_support.h"
#include "diagnostic_msgs/srv/self_test.h"
#include "diagnostic_msgs/srv/self_test__type_support_daxwire.h"
#include "geometry_msgs/msg/pose_stamped.h"
#include "geometry_msgs/msg/pose_stamped__type_support_daxwire.h"
#include "geometry_msgs/msg/pose_stamped__type_support_introspection.h"
#include "marl/marl.h"
#include "nav_msgs/srv/get_plan.h"
#include "nav_msgs/srv/get_plan__type_support.h"
#include "sensor_msgs/msg/camera_info.h"
#include "sensor_msgs/msg/camera_info__type_support_introspection.h"
#include "sensor_msgs/msg/point_cloud2.h"
#include "sensor_msgs/msg/point_cloud2__type_support_daxwire.h"
#include "sensor_msgs/srv/set_camera_info__type_support.h"
#include "shape_msgs/msg/solid_primitive.h"
#include "shape_msgs/msg/solid_primitive__type_support_daxwire.h"
#include "stereo_msgs/msg/disparity_image.h"
#include "stereo_msgs/msg/disparity_image__type_support_daxwire.h"
#include "trajectory_msgs/msg/joint_trajectory.h"
#include "trajectory_msgs/msg/joint_trajectory__type_support_introspection.h"
#include "visualization_msgs/msg/marker.h"
#include "visualization_msgs/msg/marker__type_support.h"
#include "visualization_msgs/srv/get_interactive_markers__type_support_daxwire.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"
#include "zalidl_typesupport_daxwire_c/service_type_support.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

/* Runs as a plain C program that takes records from several robotics packages through creation,
   serialization and introspection, and reports success by its exit code. A pose makes the full
   round trip through a byte buffer, then size calculations, type support lookups and member tables
   of other packages are compared with known values. The steps run in order and the first failed
   check prints its condition and returns 1 from main, so nothing after it runs, releases included.
   The do-while wrapper makes the macro a single statement that takes a semicolon. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

int main(void)
{
  geometry_msgs__msg__PoseStamped * pose = geometry_msgs__msg__PoseStamped__create();
  geometry_msgs__msg__PoseStamped * back = geometry_msgs__msg__PoseStamped__create();
  const zalidl_daxwire_message_callbacks_t * callbacks = zalidl_daxwire_message_callbacks_of(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__geometry_msgs__msg__PoseStamped());
  /* Must hold at least the 72 bytes of the serialized pose; the spare room is not part of the
     message. */
  uint8_t bytes[96];
  marl_buffer_t cdr;
  bool full = true;

  CHECK(pose != NULL && back != NULL);
  /* Creation applies message defaults in nested records too: w is 1, which makes the untouched
     orientation a valid identity rotation. */
  CHECK(pose->pose.orientation.w == 1.0);
  pose->pose.position.x = 2.0;
  /* The stamp takes 8 bytes and the empty frame_id 5, a 4-byte length plus the terminator. Padding
     moves 13 up to 16 so the doubles are aligned, and seven of them add 56, giving 72. */
  CHECK(callbacks->get_serialized_size(pose) == 72U);
  marl_init_buffer(&cdr, bytes, sizeof(bytes));
  CHECK(callbacks->cdr_serialize(pose, &cdr));
  /* Writing moved the buffer's position forward, so it is set up again over the same bytes to read
     from the start. */
  marl_init_buffer(&cdr, bytes, sizeof(bytes));
  CHECK(callbacks->cdr_deserialize(&cdr, back));
  /* back was created zeroed and with its own strings, so equality here means the values came
     through the buffer. */
  CHECK(geometry_msgs__msg__PoseStamped__are_equal(pose, back));
  CHECK(strcmp(callbacks->message_name, "PoseStamped") == 0);
  /* Nested records count as one member each: the header and the pose, not their fields. */
  CHECK(zalidl_typesupport_introspection_c__message_members_of(
      zalidl_typesupport_introspection_c__get_message_type_support_handle__geometry_msgs__msg__PoseStamped())
    ->member_count == 2U);
  geometry_msgs__msg__PoseStamped__destroy(back);
  geometry_msgs__msg__PoseStamped__destroy(pose);

  /* The type byte is padded to 4, the element count ends at 8, and three doubles at most bring it
     to 32. The flag is cleared even though the sequence has a bound, because its length still
     varies. The && guarantees the flag is read after the call has set it. */
  CHECK(max_serialized_size_shape_msgs__msg__SolidPrimitive(&full, 0) == 32U && !full);
  CHECK(strcmp(zalidl_daxwire_service_callbacks_of(
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__diagnostic_msgs__srv__SelfTest())
    ->service_name, "SelfTest") == 0);
  CHECK(zalidl_typesupport_c__get_service_type_support_handle__nav_msgs__srv__GetPlan() != NULL);
  /* The general handle only dispatches; asking it for an identifier yields the handle of that
     particular type support. */
  CHECK(get_message_typesupport_handle(
      zalidl_typesupport_c__get_message_type_support_handle__actionlib_msgs__msg__GoalStatusArray(),
      "zalidl_typesupport_daxwire_c") != NULL);

  {
    sensor_msgs__msg__PointCloud2 * cloud = sensor_msgs__msg__PointCloud2__create();
    const zalidl_typesupport_introspection_c__MessageMembers * camera =
      zalidl_typesupport_introspection_c__message_members_of(
        zalidl_typesupport_introspection_c__get_message_type_support_handle__sensor_msgs__msg__CameraInfo());
    visualization_msgs__msg__Marker marker;
    CHECK(cloud != NULL);
    CHECK(zalidl_runtime_c__uint8__Sequence__init(&cloud->data, 16));
    /* Header to 13, padded to 16; height and width to 24; empty fields count to 28; the endian
       flag to 29, padded to 32; two steps to 40; data count to 44; 16 data bytes to 60; the dense
       flag to 61. */
    CHECK(get_serialized_size_sensor_msgs__msg__PointCloud2(cloud, 0) == 61U);
    sensor_msgs__msg__PointCloud2__destroy(cloud);
    /* Members keep their declaration order, so index 7 is the 3 by 4 projection matrix with its 12
       values. */
    CHECK(camera->member_count == 11U && camera->members[7].array_size == 12U);
    CHECK(max_serialized_size_stereo_msgs__msg__DisparityImage(&full, 0) == 72U && !full);
    /* The marker lives on the stack with undefined contents, so it must be initialised before any
       use and finalised rather than destroyed. */
    CHECK(visualization_msgs__msg__Marker__init(&marker));
    CHECK(marker.pose.orientation.w == 1.0);
    visualization_msgs__msg__Marker__fini(&marker);
    CHECK(zalidl_typesupport_c__get_service_type_support_handle__sensor_msgs__srv__SetCameraInfo() != NULL);
    CHECK(zalidl_typesupport_c__get_message_type_support_handle__visualization_msgs__msg__Marker() != NULL);
    /* The namespace is stored apart from the service name and joined with "::", not with slashes. */
    CHECK(strcmp(zalidl_daxwire_service_callbacks_of(
        zalidl_typesupport_daxwire_c__get_service_type_support_handle__visualization_msgs__srv__GetInteractiveMarkers())
      ->service_namespace, "visualization_msgs::srv") == 0);
  }

  {
    trajectory_msgs__msg__JointTrajectory trajectory;
    const zalidl_typesupport_introspection_c__MessageMembers * members =
      zalidl_typesupport_introspection_c__message_members_of(
        zalidl_typesupport_introspection_c__get_message_type_support_handle__trajectory_msgs__msg__JointTrajectory());
    CHECK(trajectory_msgs__msg__JointTrajectory__init(&trajectory));
    CHECK(members->member_count == 3U);
    CHECK(strcmp(members->members[1].name, "joint_names") == 0);
    /* The resize function is untyped and expects the address of the sequence member itself, not of
       the record around it. Index 2 must therefore match the points field passed here. */
    CHECK(members->members[2].resize_function(&trajectory.points, 2));
    CHECK(trajectory.points.size == 2U);
    /* Also releases the two points that were added through the introspection table. */
    trajectory_msgs__msg__JointTrajectory__fini(&trajectory);
  }
  return 0;
}
