/* Compiled as C: every public header of the test_msgs package is valid C, a
 * record with defaults can be made and written from C, and the action record
 * of Fibonacci leads to the XRCE CDR type support of its entities. */
#include <stdio.h>
#include <string.h>

#include "marl/marl.h"
#include "test_msgs/action/fibonacci.h"
#include "test_msgs/action/fibonacci__type_support.h"
#include "test_msgs/action/fibonacci__type_support_daxwire.h"
#include "test_msgs/action/fibonacci__type_support_introspection.h"
#include "test_msgs/action/nested_message.h"
#include "test_msgs/action/nested_message__type_support.h"
#include "test_msgs/action/nested_message__type_support_daxwire.h"
#include "test_msgs/action/nested_message__type_support_introspection.h"
#include "test_msgs/msg/arrays.h"
#include "test_msgs/msg/arrays__type_support.h"
#include "test_msgs/msg/arrays__type_support_daxwire.h"
#include "test_msgs/msg/arrays__type_support_introspection.h"
#include "test_msgs/msg/basic_types.h"
#include "test_msgs/msg/basic_types__type_support.h"
#include "test_msgs/msg/basic_types__type_support_daxwire.h"
#include "test_msgs/msg/basic_types__type_support_introspection.h"
#include "test_msgs/msg/bounded_plain_sequences.h"
#include "test_msgs/msg/bounded_plain_sequences__type_support.h"
#include "test_msgs/msg/bounded_plain_sequences__type_support_daxwire.h"
#include "test_msgs/msg/bounded_plain_sequences__type_support_introspection.h"
#include "test_msgs/msg/bounded_sequences.h"
#include "test_msgs/msg/bounded_sequences__type_support.h"
#include "test_msgs/msg/bounded_sequences__type_support_daxwire.h"
#include "test_msgs/msg/bounded_sequences__type_support_introspection.h"
#include "test_msgs/msg/builtins.h"
#include "test_msgs/msg/builtins__type_support.h"
#include "test_msgs/msg/builtins__type_support_daxwire.h"
#include "test_msgs/msg/builtins__type_support_introspection.h"
#include "test_msgs/msg/constants.h"
#include "test_msgs/msg/constants__type_support.h"
#include "test_msgs/msg/constants__type_support_daxwire.h"
#include "test_msgs/msg/constants__type_support_introspection.h"
#include "test_msgs/msg/defaults.h"
#include "test_msgs/msg/defaults__type_support.h"
#include "test_msgs/msg/defaults__type_support_daxwire.h"
#include "test_msgs/msg/defaults__type_support_introspection.h"
#include "test_msgs/msg/multi_nested.h"
#include "test_msgs/msg/multi_nested__type_support.h"
#include "test_msgs/msg/multi_nested__type_support_daxwire.h"
#include "test_msgs/msg/multi_nested__type_support_introspection.h"
#include "test_msgs/msg/nested.h"
#include "test_msgs/msg/nested__type_support.h"
#include "test_msgs/msg/nested__type_support_daxwire.h"
#include "test_msgs/msg/nested__type_support_introspection.h"
#include "test_msgs/msg/strings.h"
#include "test_msgs/msg/strings__type_support.h"
#include "test_msgs/msg/strings__type_support_daxwire.h"
#include "test_msgs/msg/strings__type_support_introspection.h"
#include "test_msgs/msg/unbounded_sequences.h"
#include "test_msgs/msg/unbounded_sequences__type_support.h"
#include "test_msgs/msg/unbounded_sequences__type_support_daxwire.h"
#include "test_msgs/msg/unbounded_sequences__type_support_introspection.h"
#include "test_msgs/msg/w_strings.h"
#include "test_msgs/msg/w_strings__type_support.h"
#include "test_msgs/msg/w_strings__type_support_daxwire.h"
#include "test_msgs/msg/w_strings__type_support_introspection.h"
#include "test_msgs/srv/arrays.h"
#include "test_msgs/srv/arrays__type_support.h"
#include "test_msgs/srv/arrays__type_support_daxwire.h"
#include "test_msgs/srv/arrays__type_support_introspection.h"
#include "test_msgs/srv/basic_types.h"
#include "test_msgs/srv/basic_types__type_support.h"
#include "test_msgs/srv/basic_types__type_support_daxwire.h"
#include "test_msgs/srv/basic_types__type_support_introspection.h"
#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"
#include "zalidl_typesupport_daxwire_c/service_type_support.h"

/* Leaves the enclosing function with 1 at the first failed condition, so it fits only functions
   that return a number. The do/while wrapper makes it one statement that takes a semicolon, which
   keeps it usable in an unbraced if/else. Unlike assert it does not depend on NDEBUG. */
#define CHECK(condition) \
  do { \
    if (!(condition)) { \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      return 1; \
    } \
  } while (0)

/* Three independent blocks, each with its own records. The exit status is 0 only when control
   reaches the end, since a failed CHECK returns 1 from here. */
int main(void)
{
  {
    /* create hands over a record that this block owns and gives back with destroy. The pointer is
       tested for NULL in the first CHECK, before any field is read. */
    test_msgs__msg__Defaults * defaults = test_msgs__msg__Defaults__create();
    /* The handle is turned into the table of functions for this type, and sizing and writing below
       go through that table instead of the type's own functions. */
    const zalidl_daxwire_message_callbacks_t * callbacks = zalidl_daxwire_message_callbacks_of(
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__msg__Defaults());
    /* Exactly the size of one Defaults record: 16 bytes up to the end of float64, 8 for the four
       small integers with their padding, 8 for the 32-bit pair and 16 for the 64-bit pair. */
    uint8_t bytes[48];
    marl_buffer_t cdr;

    /* The NULL test must stand first, as && stops there. Comparing the double with == is sound
       because 1.125 is a sum of powers of two and has an exact binary form. */
    CHECK(defaults != NULL && defaults->int16_value == -1000 && defaults->float64_value == 1.125);
    /* Checked before the write, so the array is known to match what the serializer needs. */
    CHECK(callbacks->get_serialized_size(defaults) == sizeof(bytes));
    marl_init_buffer(&cdr, bytes, sizeof(bytes));
    CHECK(callbacks->cdr_serialize(defaults, &cdr));
    /* One-byte fields need no alignment, so true, 50 and 100 lie next to each other at the start. */
    CHECK(bytes[0] == 1 && bytes[1] == 50 && bytes[2] == 100);
    test_msgs__msg__Defaults__destroy(defaults);
  }

  {
    /* The record lives on the stack and holds nothing usable until init has run. It is paired with
       fini, not destroy, because its own storage was not allocated. */
    test_msgs__msg__Strings strings;
    CHECK(test_msgs__msg__Strings__init(&strings));
    /* strcmp relies on a terminating zero, so this also shows that the stored text can be used as
       a plain C string. */
    CHECK(strcmp(strings.string_value_default3.data, "Hello\"world!") == 0);
    test_msgs__msg__Strings__fini(&strings);
  }

  {
    const zalidl_action_type_support_t * action =
      zalidl_typesupport_c__get_action_type_support_handle__test_msgs__action__Fibonacci();
    /* The action record holds generic handles. The lookup by identifier picks the type support
       wanted here, and the service and the message each have their own lookup function. */
    const zalidl_service_type_support_t * send_goal =
      get_service_typesupport_handle(action->goal_service_type_support, "zalidl_typesupport_daxwire_c");
    const zalidl_message_type_support_t * feedback = get_message_typesupport_handle(
      action->feedback_message_type_support, "zalidl_typesupport_daxwire_c");

    /* Pointers are compared, not contents: the way through the action record must end at the very
       object that the direct getter returns. */
    CHECK(send_goal ==
      zalidl_typesupport_daxwire_c__get_service_type_support_handle__test_msgs__action__Fibonacci_SendGoal());
    CHECK(feedback ==
      zalidl_typesupport_daxwire_c__get_message_type_support_handle__test_msgs__action__Fibonacci_FeedbackMessage());
    /* The name carries no package or namespace, just the action name and the entity joined by an
       underscore. */
    CHECK(strcmp(zalidl_daxwire_message_callbacks_of(feedback)->message_name,
      "Fibonacci_FeedbackMessage") == 0);
  }
  return 0;
}
