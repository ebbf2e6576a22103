#ifndef ZALIDL_TYPESUPPORT_DAXWIRE_C__MESSAGE_TYPE_SUPPORT_H_
#define ZALIDL_TYPESUPPORT_DAXWIRE_C__MESSAGE_TYPE_SUPPORT_H_

/* The XRCE CDR type support of a message type: the callbacks record that a
 * message handle with the identifier "zalidl_typesupport_daxwire_c" carries as
 * its data. The middleware finds it through the type's handle and sizes,
 * writes and reads every sample with it; enclosing types reach their nested
 * types through it. The records are constant data of the generated units,
 * valid for the whole process. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "marl/buffer.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The identifier text of this type-support implementation. Each generated
 * unit holds its own copy of the text, so look-ups compare texts. */
#define ZALIDL_TYPESUPPORT_DAXWIRE_C__IDENTIFIER "zalidl_typesupport_daxwire_c"

typedef struct zalidl_daxwire_message_callbacks_t
{
  /* The package, "::" and the kind: "std_msgs::msg", "example_interfaces::action". */
  const char * message_namespace;
  /* The type's name: "Header", "AddTwoInts_Request". */
  const char * message_name;
  /* Writes the record; true when every write succeeded. Stores the length of
   * every string it writes in that string's size field. False for a null
   * record. */
  bool (*cdr_serialize)(const void * untyped_ros_message, marl_buffer_t * cdr);
  /* Reads into the record, up to the capacities its strings and sequences
   * already have; never allocates. */
  bool (*cdr_deserialize)(marl_buffer_t * cdr, void * untyped_ros_message);
  /* Serialized size from stream position 0, cut to 32 bits; 0 for null. */
  uint32_t (*get_serialized_size)(const void * untyped_ros_message);
  /* Serialized size from the given stream position; 0 for null. */
  size_t (*get_serialized_size_from_offset)(
    const void * untyped_ros_message, size_t current_alignment);
  /* Largest serialized size from position 0 (a bound only when every member
   * is bounded). */
  size_t (*max_serialized_size)(void);
} zalidl_daxwire_message_callbacks_t;

/* The callbacks record behind an XRCE CDR message handle. */
static inline const zalidl_daxwire_message_callbacks_t * zalidl_daxwire_message_callbacks_of(
  const zalidl_message_type_support_t * handle)
{
  return (const zalidl_daxwire_message_callbacks_t *)handle->data;
}

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_TYPESUPPORT_DAXWIRE_C__MESSAGE_TYPE_SUPPORT_H_ */
