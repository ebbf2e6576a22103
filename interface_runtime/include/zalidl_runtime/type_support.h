#ifndef ZALIDL_RUNTIME__TYPE_SUPPORT_H_
#define ZALIDL_RUNTIME__TYPE_SUPPORT_H_

/* Type-support handles and their look-up by identifier.
 *
 * Each interface type has one handle per type-support implementation (the XRCE
 * CDR type support, "zalidl_typesupport_daxwire_c"; the introspection type
 * support, "zalidl_typesupport_introspection_c"). A handle names its
 * implementation by an identifier text and carries that implementation's data.
 * A dispatching handle carries instead a map of implementations, each reached
 * through a getter, and stands for all of them.
 *
 * Code that works on any type calls get_message_typesupport_handle (or the
 * service form) with the identifier of the implementation it understands; it
 * gets that implementation's handle whether it was given a handle of one
 * implementation or a dispatching handle, and null when the type has no such
 * implementation. Every look-up answers null for a null handle or identifier.
 * Nothing is loaded at run time: every getter is linked in. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zalidl_message_type_support_s zalidl_message_type_support_t;
typedef struct zalidl_service_type_support_s zalidl_service_type_support_t;
typedef struct zalidl_sequence_bound_s zalidl_sequence_bound_t;

/* A handle's own look-up: (the handle, the wanted identifier text) -> the
 * handle of the wanted implementation, or null. */
typedef const zalidl_message_type_support_t * (*zalidl_message_typesupport_handle_function_t)(
  const zalidl_message_type_support_t * handle, const char * identifier);
typedef const zalidl_service_type_support_t * (*zalidl_service_typesupport_handle_function_t)(
  const zalidl_service_type_support_t * handle, const char * identifier);
typedef const zalidl_sequence_bound_t * (*zalidl_sequence_bound_handle_function_t)(
  const zalidl_sequence_bound_t * handle, const char * identifier);

/* The handle of a message type. */
struct zalidl_message_type_support_s
{
  /* The implementation's identifier text; for a dispatching handle the very
   * pointer held by zalidl_typesupport_c__typesupport_identifier. */
  const char * typesupport_identifier;
  /* The implementation's data: the XRCE CDR callbacks record, the
   * introspection members record, or a zalidl_type_support_map_t for a
   * dispatching handle. */
  const void * data;
  /* The handle's own look-up function. */
  zalidl_message_typesupport_handle_function_t func;
};

/* The handle of a service type: the same fields; data is the XRCE CDR service
 * callbacks record, the introspection service-members record or a map. */
struct zalidl_service_type_support_s
{
  const char * typesupport_identifier;
  const void * data;
  zalidl_service_typesupport_handle_function_t func;
};

/* The handle of the bound of a sequence type: the same fields. */
struct zalidl_sequence_bound_s
{
  const char * typesupport_identifier;
  const void * data;
  zalidl_sequence_bound_handle_function_t func;
};

/* The getter of one implementation's handle, as a dispatch map stores it.
 * Message and service getters return their own handle types: a map stores
 * them converted to this type, and the dispatch converts each back to the
 * getter of its handle's kind before calling it, so a map behind a message
 * handle lists message getters only, and one behind a service handle service
 * getters only. */
typedef const void * (*zalidl_type_support_map_getter_t)(void);

/* The data of a dispatching handle. The three arrays are index-aligned. */
typedef struct zalidl_type_support_map_s
{
  /* Number of implementations listed. */
  size_t size;
  /* The interface package, such as "test_msgs". */
  const char * package_name;
  /* The identifier text of each implementation. */
  const char * const * typesupport_identifier;
  /* The exported name of each implementation's getter; kept for reference,
   * the look-up does not use it. */
  const char * const * symbol_name;
  /* The getter of each implementation, returning its handle of the same type. */
  const zalidl_type_support_map_getter_t * data;
} zalidl_type_support_map_t;

/* The type support of an action: its five handles. */
typedef struct zalidl_action_type_support_s
{
  /* The action's send-goal service. */
  const zalidl_service_type_support_t * goal_service_type_support;
  /* The action's get-result service. */
  const zalidl_service_type_support_t * result_service_type_support;
  /* The cancel-goal service (of action_msgs). */
  const zalidl_service_type_support_t * cancel_service_type_support;
  /* The action's feedback message. */
  const zalidl_message_type_support_t * feedback_message_type_support;
  /* The goal-status-array message (of action_msgs). */
  const zalidl_message_type_support_t * status_message_type_support;
} zalidl_action_type_support_t;

/* Points to the introspection identifier text,
 * "zalidl_typesupport_introspection_c", from before any code runs. */
extern const char * const zalidl_typesupport_introspection_c__identifier;

/* Points to the identifier text of dispatching handles, which carry this very
 * pointer. The text differs from every implementation's identifier. */
extern const char * const zalidl_typesupport_c__typesupport_identifier;

/* The text that zalidl_typesupport_c__typesupport_identifier points to. Its
 * address is known at link time, so a dispatching handle can be constant data
 * that carries the very pointer without any code running to store it. */
extern const char zalidl_typesupport_c__typesupport_identifier_text[];

/* The look-ups used by all callers: call the handle's own function with the
 * handle and the wanted identifier, and return its answer. Null for a null
 * handle, identifier or function. */
const zalidl_message_type_support_t * get_message_typesupport_handle(
  const zalidl_message_type_support_t * handle, const char * identifier);
const zalidl_service_type_support_t * get_service_typesupport_handle(
  const zalidl_service_type_support_t * handle, const char * identifier);
const zalidl_sequence_bound_t * get_sequence_bound_handle(
  const zalidl_sequence_bound_t * handle, const char * identifier);

/* The own look-up of every handle of a single implementation: the handle
 * itself when its identifier text equals the wanted one (texts are compared,
 * not pointers), else null. */
const zalidl_message_type_support_t * get_message_typesupport_handle_function(
  const zalidl_message_type_support_t * handle, const char * identifier);
const zalidl_service_type_support_t * get_service_typesupport_handle_function(
  const zalidl_service_type_support_t * handle, const char * identifier);
const zalidl_sequence_bound_t * get_sequence_bound_handle_function(
  const zalidl_sequence_bound_t * handle, const char * identifier);

/* The own look-up of dispatching handles: the handle itself when its
 * identifier text equals the wanted one; null when the handle's identifier is
 * not the pointer held by zalidl_typesupport_c__typesupport_identifier;
 * otherwise what the getter of the first map entry whose identifier text equals
 * the wanted one returns; null when no entry matches. */
const zalidl_message_type_support_t * zalidl_typesupport_c__get_message_typesupport_handle_function(
  const zalidl_message_type_support_t * handle, const char * identifier);
const zalidl_service_type_support_t * zalidl_typesupport_c__get_service_typesupport_handle_function(
  const zalidl_service_type_support_t * handle, const char * identifier);

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_RUNTIME__TYPE_SUPPORT_H_ */
