// Input: [type selector][shape seed][byte order and start position][CDR bytes].
// A record of the selected type is given capacities by the shape seed, then
// read from the bytes. Reading must stay inside the bytes whatever they say;
// a record that was read must be writable again within its computed size,
// and its copy, made once by the record functions and once through the
// introspection description alone, must write the same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "action_msgs/test_registry.hpp"
#include "actionlib_msgs/test_registry.hpp"
#include "composition_interfaces/test_registry.hpp"
#include "diagnostic_msgs/test_registry.hpp"
#include "geometry_msgs/test_registry.hpp"
#include "lifecycle_msgs/test_registry.hpp"
#include "marl/marl.h"
#include "nav_msgs/test_registry.hpp"
#include "nex_interfaces/test_registry.hpp"
#include "pixo_msgs/test_registry.hpp"
#include "sensor_msgs/test_registry.hpp"
#include "shape_msgs/test_registry.hpp"
#include "statistics_msgs/test_registry.hpp"
#include "std_msgs/test_registry.hpp"
#include "stereo_msgs/test_registry.hpp"
#include "trajectory_msgs/test_registry.hpp"
#include "visualization_msgs/test_registry.hpp"
#include "zalidl_runtime/string.h"
#include "zalidl_test_interfaces/test_registry.hpp"
#include "zalidl_typesupport_introspection_c/message_introspection.h"

namespace
{

using zalidl_test_registry::TypeEntry;

// Looks an entry up by its exact name with a linear scan. A missing name aborts instead of
// returning null, so callers use the result unchecked, and a renamed or unregistered type stops
// the run at its first input.
const TypeEntry * find(const TypeEntry * entries, size_t count, const char * name)
{
  for (size_t i = 0; i < count; ++i) {
    if (strcmp(entries[i].name, name) == 0) {
      return &entries[i];
    }
  }
  abort();
}

// Has to equal the number of entries in make_targets(). A larger value would leave null pointers
// at the end of the table for the selector to hit, and a smaller one does not compile.
constexpr size_t kTargets = 29;

// Wraps the array so that make_targets() can return it by value, which a bare C array does not
// allow.
struct Targets
{
  const TypeEntry * types[kTargets];
};

// Fetches one registry's table and searches it with the overload above. The pointer returned goes
// into that table and is kept for the whole process, so the table must stay in place.
const TypeEntry * find(
  const TypeEntry * (*registry)(size_t *), const char * name)
{
  size_t count = 0;
  const TypeEntry * entries = registry(&count);
  return find(entries, count, name);
}

// The order here is part of the input format, because the selector byte is reduced modulo
// kTargets: 33 % 29 = 4 picks AllKinds. Inserting, removing or reordering entries changes the type
// that a saved input exercises.
Targets make_targets()
{
  using namespace zalidl_test_registry;
  return Targets{{
    find(registry_std_msgs, "std_msgs__msg__Header"),
    find(registry_std_msgs, "std_msgs__msg__MultiArrayLayout"),
    find(registry_std_msgs, "std_msgs__msg__Float32MultiArray"),
    find(registry_std_msgs, "std_msgs__msg__MultiArrayDimension"),
    find(registry_zalidl_test_interfaces, "zalidl_test_interfaces__msg__AllKinds"),
    find(registry_zalidl_test_interfaces, "zalidl_test_interfaces__srv__Query_Response"),
    find(registry_zalidl_test_interfaces, "zalidl_test_interfaces__action__Count_FeedbackMessage"),
    find(registry_zalidl_test_interfaces, "zalidl_test_interfaces__msg__Defaults"),
    find(registry_nex_interfaces, "nex_interfaces__msg__ParameterEvent"),
    find(registry_nex_interfaces, "nex_interfaces__srv__DescribeParameters_Response"),
    find(registry_nex_interfaces, "nex_interfaces__msg__Log"),
    find(registry_composition_interfaces, "composition_interfaces__srv__LoadNode_Request"),
    find(registry_lifecycle_msgs, "lifecycle_msgs__srv__GetAvailableTransitions_Response"),
    find(registry_pixo_msgs, "pixo_msgs__msg__Graph"),
    find(registry_statistics_msgs, "statistics_msgs__msg__MetricsMessage"),
    find(registry_action_msgs, "action_msgs__srv__CancelGoal_Response"),
    find(registry_geometry_msgs, "geometry_msgs__msg__PoseArray"),
    find(registry_geometry_msgs, "geometry_msgs__msg__TransformStamped"),
    find(registry_shape_msgs, "shape_msgs__msg__SolidPrimitive"),
    find(registry_nav_msgs, "nav_msgs__msg__OccupancyGrid"),
    find(registry_diagnostic_msgs, "diagnostic_msgs__msg__DiagnosticArray"),
    find(registry_trajectory_msgs, "trajectory_msgs__msg__JointTrajectory"),
    find(registry_actionlib_msgs, "actionlib_msgs__msg__GoalStatusArray"),
    find(registry_sensor_msgs, "sensor_msgs__msg__MultiEchoLaserScan"),
    find(registry_sensor_msgs, "sensor_msgs__msg__CameraInfo"),
    find(registry_sensor_msgs, "sensor_msgs__msg__PointCloud2"),
    find(registry_stereo_msgs, "stereo_msgs__msg__DisparityImage"),
    find(registry_visualization_msgs, "visualization_msgs__msg__Marker"),
    find(registry_visualization_msgs, "visualization_msgs__msg__InteractiveMarkerUpdate"),
  }};
}

using Members = zalidl_typesupport_introspection_c__MessageMembers;
using Member = zalidl_typesupport_introspection_c__MessageMember;

// Resolves a message-typed member to the description of its own fields, which lets
// copy_through_introspection() descend into it.
const Members * nested_members(const Member & member)
{
  const zalidl_message_type_support_t * handle = get_message_typesupport_handle(
    member.nested_type_support, zalidl_typesupport_introspection_c__identifier);
  if (handle == nullptr) {
    abort();
  }
  return zalidl_typesupport_introspection_c__message_members_of(handle);
}

// Gives the bytes to copy for a plain value. Whatever has no case counts as one byte, so a wider
// kind needs its own case or only its first byte is copied. Strings and messages never get here,
// as copy_element() handles them first.
size_t primitive_size(uint8_t type_id)
{
  switch (type_id) {
    case ZALIDL_FIELD_TYPE_UINT16:
    case ZALIDL_FIELD_TYPE_INT16:
      return 2;
    case ZALIDL_FIELD_TYPE_FLOAT32:
    case ZALIDL_FIELD_TYPE_UINT32:
    case ZALIDL_FIELD_TYPE_INT32:
      return 4;
    case ZALIDL_FIELD_TYPE_FLOAT64:
    case ZALIDL_FIELD_TYPE_UINT64:
    case ZALIDL_FIELD_TYPE_INT64:
      return 8;
    default:
      return 1;
  }
}

// Declared ahead because it and copy_element() call each other, one level of recursion for each
// nested message.
bool copy_through_introspection(const Members * members, const void * in, void * out);

// Copies one value. Strings go through their runtime copy functions and messages through
// recursion; only plain values are copied as raw bytes.
bool copy_element(const Member & m, const void * in, void * out)
{
  switch (m.type_id) {
    case ZALIDL_FIELD_TYPE_STRING:
      return zalidl_runtime_c__String__copy(
        static_cast<const zalidl_runtime_c__String *>(in), static_cast<zalidl_runtime_c__String *>(out));
    case ZALIDL_FIELD_TYPE_WSTRING:
      return zalidl_runtime_c__U16String__copy(static_cast<const zalidl_runtime_c__U16String *>(in),
        static_cast<zalidl_runtime_c__U16String *>(out));
    case ZALIDL_FIELD_TYPE_MESSAGE:
      return copy_through_introspection(nested_members(m), in, out);
    default:
      memcpy(out, in, primitive_size(m.type_id));
      return true;
  }
}

// Copies `in` into the initialised record `out` by the members records alone.
bool copy_through_introspection(const Members * members, const void * in, void * out)
{
  for (uint32_t i = 0; i < members->member_count; ++i) {
    const Member & m = members->members[i];
    const char * field_in = static_cast<const char *>(in) + m.offset;
    char * field_out = static_cast<char *>(out) + m.offset;
    if (!m.is_array) {
      if (!copy_element(m, field_in, field_out)) {
        return false;
      }
      continue;
    }
    // For an array or sequence the element count comes from the source. The destination is resized
    // before any element address is taken from it, since get_function must find n elements there.
    // With no resize_function, the destination has to hold n elements already.
    const size_t n = m.size_function(field_in);
    if (m.resize_function != nullptr && !m.resize_function(field_out, n)) {
      return false;
    }
    for (size_t k = 0; k < n; ++k) {
      if (!copy_element(m, m.get_const_function(field_in, k), m.get_function(field_out, k))) {
        return false;
      }
    }
  }
  return true;
}

// Writes the record from `origin`; false when it does not fit in `needed`.
bool write(const zalidl_daxwire_message_callbacks_t * cb, void * record, uint8_t * bytes,
  size_t needed, size_t origin, marl_endianness_t order)
{
  marl_buffer_t out;
  marl_init_buffer_origin_offset_endian(&out, bytes, needed, origin, 0, order);
  // The buffer's offset starts at origin, not at zero, so the bytes written are the difference:
  // from origin 3 to offset 20 is 17 bytes.
  return cb->cdr_serialize(record, &out) && out.offset - origin <= needed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t * data, size_t size)
{
  // Built once, on the first call, and reused for every later input.
  static const Targets targets = make_targets();
  if (size < 3) {
    return 0;
  }
  const TypeEntry * type = targets.types[data[0] % kTargets];
  const uint32_t shape = data[1];
  const marl_endianness_t order = (data[2] & 1) != 0 ? MARL_LITTLE_ENDIANNESS : MARL_BIG_ENDIANNESS;
  // Bits 1 to 3 give a start position from 0 to 7, and bit 0 above gives the byte order. For 0x0B,
  // bit 0 is set, so the order is little-endian, and (0x0B >> 1) & 7 = 5. A nonzero origin shifts
  // the alignment padding.
  const size_t origin = (data[2] >> 1) & 7;
  data += 3;
  size -= 3;

  // An exact-size copy, so that any read past the input is caught.
  std::unique_ptr<uint8_t[]> input(new uint8_t[size == 0 ? 1 : size]);
  memcpy(input.get(), data, size);

  void * record = type->create();
  // The shape must be applied before the read, because it sets the capacities that the incoming
  // data meets.
  if (record == nullptr || !type->fill(record, 1, shape)) {
    abort();
  }
  const zalidl_daxwire_message_callbacks_t * cb = zalidl_daxwire_message_callbacks_of(type->handle());
  marl_buffer_t cdr;
  // Takes the real size, so the one-byte allocation made for an empty input is never offered as
  // data.
  marl_init_buffer_origin_offset_endian(&cdr, input.get(), size, origin, 0, order);
  const bool read = cb->cdr_deserialize(&cdr, record);
  // Checked whether or not the read succeeded, since a rejected input must also stay in bounds.
  // Equality is fine: it means every byte was consumed.
  if (cdr.iterator > cdr.final) {
    abort();
  }
  // A refused input is an ordinary outcome, and then the record is only destroyed.
  if (read) {
    // The size depends on the origin because of padding: a leading uint32 takes 4 bytes at origin
    // 0 but 6 at origin 2. The writes below must therefore use the same origin.
    const size_t needed = cb->get_serialized_size_from_offset(record, origin);
    // Zero-filled, so that any byte the writer skips compares equal between the outputs.
    std::unique_ptr<uint8_t[]> output(new uint8_t[needed == 0 ? 1 : needed]());
    if (!write(cb, record, output.get(), needed, origin, order)) {
      abort();
    }
    // Copies of the record write the same bytes (compared as bytes: a NaN
    // received in a float never compares equal to itself).
    void * copy = type->create();
    void * walked = type->create();
    const Members * members =
      zalidl_typesupport_introspection_c__message_members_of(type->introspection());
    // The null tests come first, so neither copy runs on a record that was not created.
    if (copy == nullptr || walked == nullptr || !type->copy(record, copy) ||
      !copy_through_introspection(members, record, walked))
    {
      abort();
    }
    std::unique_ptr<uint8_t[]> again(new uint8_t[needed == 0 ? 1 : needed]());
    if (!write(cb, copy, again.get(), needed, origin, order) ||
      memcmp(output.get(), again.get(), needed) != 0)
    {
      abort();
    }
    // Clears the first copy's bytes. Otherwise anything the second write left out would still
    // match the output and go unnoticed.
    memset(again.get(), 0, needed);
    if (!write(cb, walked, again.get(), needed, origin, order) ||
      memcmp(output.get(), again.get(), needed) != 0)
    {
      abort();
    }
    type->destroy(walked);
    type->destroy(copy);
  }
  // Reached after failed reads too, so a partly filled record must also be destroyable.
  type->destroy(record);
  return 0;
}
