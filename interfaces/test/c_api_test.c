/* Compiled as C: the generated headers (records, XRCE CDR, introspection and
 * dispatching type supports) and the support headers are valid C, a record can be made,
 * written and read back from C, and a record can be walked through its
 * introspection description. */
#include <stdio.h>
#include <string.h>

#include "builtin_interfaces/msg/duration.h"
#include "composition_interfaces/srv/load_node.h"
#include "composition_interfaces/srv/load_node__type_support_introspection.h"
#include "lifecycle_msgs/srv/change_state__type_support.h"
#include "lifecycle_msgs/srv/change_state__type_support_daxwire.h"
#include "builtin_interfaces/msg/duration__type_support_daxwire.h"
#include "builtin_interfaces/msg/time.h"
#include "builtin_interfaces/msg/time__type_support_daxwire.h"
#include "marl/marl.h"
#include "nex_interfaces/msg/parameter_value.h"
#include "nex_interfaces/msg/parameter_value__type_support_introspection.h"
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
#include "unique_identifier_msgs/msg/uuid.h"
#include "unique_identifier_msgs/msg/uuid__type_support_daxwire.h"
#include "zalidl_typesupport_daxwire_c/cdr_rules.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"
#include "zalidl_typesupport_daxwire_c/service_type_support.h"
#include "zalidl_typesupport_introspection_c/field_types.h"
#include "zalidl_typesupport_introspection_c/message_introspection.h"
#include "zalidl_typesupport_introspection_c/service_introspection.h"

/* Returns 1 from the enclosing function at the first failed condition, so it can stand only in a
   function that returns a number, such as main. The condition is evaluated once whether or not
   NDEBUG is set, unlike with assert, so the calls below can do real work inside it. The do/while
   (0) makes the macro one statement that takes a semicolon. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

int main(void)
{
  std_msgs__msg__Header * header = std_msgs__msg__Header__create();
  std_msgs__msg__Header * back = std_msgs__msg__Header__create();
  const zalidl_daxwire_message_callbacks_t * callbacks = zalidl_daxwire_message_callbacks_of(
    zalidl_typesupport_daxwire_c__get_message_type_support_handle__std_msgs__msg__Header());
  uint8_t bytes[32];
  marl_buffer_t cdr;
  bool full = true;

  CHECK(header != NULL && back != NULL);
  header->stamp.sec = 3;
  CHECK(zalidl_runtime_c__String__assign(&header->frame_id, "odom"));
  /* The stamp takes 8 bytes, the count of frame_id 4 and "odom" with its NUL 5, so 8 + 4 + 5 = 17,
     which fits the 32 bytes above. */
  CHECK(callbacks->get_serialized_size(header) == 17U);
  marl_init_buffer(&cdr, bytes, sizeof(bytes));
  CHECK(callbacks->cdr_serialize(header, &cdr));
  /* The reader does not enlarge a string, and "odom" needs 5 bytes with its NUL. The longer text
     reserves at least 6, and because it differs from "odom" the equality below has to come from
     the read. */
  CHECK(zalidl_runtime_c__String__assign(&back->frame_id, "12345"));  /* room for the text */
  /* Starting the buffer again moves its position from 17 back to 0 over the same bytes, so that
     reading begins at the first member. */
  marl_init_buffer(&cdr, bytes, sizeof(bytes));
  CHECK(callbacks->cdr_deserialize(&cdr, back));
  CHECK(std_msgs__msg__Header__are_equal(header, back));
  CHECK(strcmp(callbacks->message_namespace, "std_msgs::msg") == 0);
  /* Four floats of 4 bytes from position 0 give 16, and with no string or sequence in the record
     the flag must be true afterwards. */
  CHECK(max_serialized_size_std_msgs__msg__ColorRGBA(&full, 0) == 16U && full);
  CHECK(get_serialized_size_builtin_interfaces__msg__Duration(NULL, 0) == 0U);
  std_msgs__msg__Header__destroy(back);
  std_msgs__msg__Header__destroy(header);

  {
    unique_identifier_msgs__msg__UUID__Sequence ids;
    CHECK(unique_identifier_msgs__msg__UUID__Sequence__init(&ids, 2));
    ids.data[1].uuid[15] = 9;
    CHECK(!unique_identifier_msgs__msg__UUID__are_equal(&ids.data[0], &ids.data[1]));
    unique_identifier_msgs__msg__UUID__Sequence__fini(&ids);
  }

  {
    const zalidl_typesupport_introspection_c__MessageMembers * members =
      zalidl_typesupport_introspection_c__message_members_of(
        zalidl_typesupport_introspection_c__get_message_type_support_handle__nex_interfaces__msg__ParameterValue());
    /* Members are described in the order of the record, counted from 0: type is 0, string_value 4
       and double_array_value 8. A member inserted before it would move this index. */
    const zalidl_typesupport_introspection_c__MessageMember * doubles = &members->members[8];
    const zalidl_typesupport_introspection_c__ServiceMembers * service =
      zalidl_typesupport_introspection_c__service_members_of(
        zalidl_typesupport_introspection_c__get_service_type_support_handle__composition_interfaces__srv__LoadNode());
    nex_interfaces__msg__ParameterValue value;
    /* Only the address is computed here, from the described offset; the record behind it is not
       used until init_function has run. */
    void * field = (char *)&value + doubles->offset;
    double element = 2.5;

    /* Equal sizes tie the description to the record layout that this C compiler sees, on which the
       offsets depend. */
    CHECK(members->member_count == 10U && members->size_of == sizeof(value));
    CHECK(members->init_function(&value));
    CHECK(doubles->type_id == ZALIDL_FIELD_TYPE_FLOAT64 && doubles->is_array);
    /* The sequence is empty after init, so it must be resized before element 1 can be assigned. */
    CHECK(doubles->resize_function(field, 2));
    doubles->assign_function(field, 1, &element);
    /* The value stored through the description is read back through the typed member, which shows
       that the offset and the element type are right. */
    CHECK(doubles->size_function(field) == 2U && value.double_array_value.data[1] == 2.5);
    members->fini_function(&value);
    CHECK(strcmp(service->service_name, "LoadNode") == 0);
    CHECK(service->request_members->size_of == sizeof(composition_interfaces__srv__LoadNode_Request));
  }

  {
    const zalidl_service_type_support_t * dispatching =
      zalidl_typesupport_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState();
    /* Compares the identifier pointers, not their text. */
    CHECK(dispatching->typesupport_identifier == zalidl_typesupport_c__typesupport_identifier);
    CHECK(get_service_typesupport_handle(dispatching, "zalidl_typesupport_daxwire_c") ==
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__lifecycle_msgs__srv__ChangeState());
  }
  return 0;
}
