#ifndef ZALIDL_TYPESUPPORT_INTROSPECTION_C__MESSAGE_INTROSPECTION_H_
#define ZALIDL_TYPESUPPORT_INTROSPECTION_C__MESSAGE_INTROSPECTION_H_

/* The introspection type support of a message type: the members record that a
 * message handle with the identifier "zalidl_typesupport_introspection_c"
 * carries as its data, and one member record per field of the type.
 *
 * The records are static data of the generated units and live as long as the
 * process. Call the type's getter (directly or through a look-up that ends in
 * it) before reading them: a getter sets its handle's identifier and the
 * nested_type_support of its message members. To descend into a nested type,
 * look its nested_type_support up with zalidl_typesupport_introspection_c__identifier
 * and read the handle's data as the nested members record. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_introspection_c/field_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The identifier text of this type-support implementation; handles carry the
 * pointer held by zalidl_typesupport_introspection_c__identifier. */
#define ZALIDL_TYPESUPPORT_INTROSPECTION_C__IDENTIFIER "zalidl_typesupport_introspection_c"

/* One field of a message record.
 *
 * The six functions take the field's address in a record (the record's
 * address plus offset): for a sequence the sequence record (data, size,
 * capacity), for a fixed array its first element. A single value has none of
 * them; a fixed array has all but resize; a sequence, bounded or not, has all
 * six. No function checks the index: keep it below size_function's result. */
typedef struct zalidl_typesupport_introspection_c__MessageMember
{
  /* The field's name as declared. */
  const char * name;
  /* A zalidl_introspection_field_type value. */
  uint8_t type_id;
  /* Strings (of every form): the bound of each string, 0 when unbounded;
   * 0 for every other kind. */
  size_t string_upper_bound;
  /* Kind ZALIDL_FIELD_TYPE_MESSAGE: the introspection handle of the nested
   * type, set by the containing type's getter; NULL for other kinds. */
  const zalidl_message_type_support_t * nested_type_support;
  /* True for fixed arrays and sequences. */
  bool is_array;
  /* N of a fixed array T[N] or a bounded sequence T[<=N]; else 0. */
  size_t array_size;
  /* True only for a bounded sequence. */
  bool is_upper_bound;
  /* Byte offset of the field in the message record. */
  uint32_t offset;
  /* Always NULL: defaults are set by the type's init. */
  const void * default_value;
  /* Number of elements: a sequence's size (not its capacity), a fixed
   * array's N. */
  size_t (*size_function)(const void * field);
  /* Address of element index. */
  const void * (*get_const_function)(const void * field, size_t index);
  void * (*get_function)(void * field, size_t index);
  /* Copies the element's bytes out as they are stored: a string or nested
   * record comes out as a view of the element's buffers, which the element
   * keeps owning; the caller must not finalise it. */
  void (*fetch_function)(const void * field, size_t index, void * element);
  /* Copies the caller's element's bytes in, without finalising what the
   * element held; the element then owns the buffers the caller's element
   * pointed to. */
  void (*assign_function)(void * field, size_t index, const void * element);
  /* Finalises the sequence and initialises it anew with size elements (the
   * bound is not consulted); false when the initialisation fails, the
   * sequence then empty. */
  bool (*resize_function)(void * field, size_t size);
} zalidl_typesupport_introspection_c__MessageMember;

/* The description of one message type. */
typedef struct zalidl_typesupport_introspection_c__MessageMembers
{
  /* The package, "__" and the kind of the definition file:
   * "nex_interfaces__msg", "composition_interfaces__srv", "test_msgs__action". */
  const char * message_namespace;
  /* The type's name: "ParameterValue", "LoadNode_Request". */
  const char * message_name;
  /* Number of member records (at least 1). */
  uint32_t member_count;
  /* Size of the message record. */
  size_t size_of;
  /* The member records, in declaration order. */
  const zalidl_typesupport_introspection_c__MessageMember * members;
  /* Runs the type's __init on the record; its result. */
  bool (*init_function)(void * message);
  /* Runs the type's __fini on the record. */
  void (*fini_function)(void * message);
} zalidl_typesupport_introspection_c__MessageMembers;

/* The members record behind an introspection message handle. */
static inline const zalidl_typesupport_introspection_c__MessageMembers *
zalidl_typesupport_introspection_c__message_members_of(const zalidl_message_type_support_t * handle)
{
  return (const zalidl_typesupport_introspection_c__MessageMembers *)handle->data;
}

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_TYPESUPPORT_INTROSPECTION_C__MESSAGE_INTROSPECTION_H_ */
