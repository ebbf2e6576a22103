#ifndef ZALIDL_TYPESUPPORT_DAXWIRE_C__SERVICE_TYPE_SUPPORT_H_
#define ZALIDL_TYPESUPPORT_DAXWIRE_C__SERVICE_TYPE_SUPPORT_H_

/* The XRCE CDR type support of a service: its texts and the getters of the
 * message handles of its two halves, each a complete message type support. */

#include "zalidl_runtime/type_support.h"
#include "zalidl_typesupport_daxwire_c/message_type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zalidl_daxwire_service_callbacks_t
{
  /* The package and "::srv"; "::action" for the two services of an action. */
  const char * service_namespace;
  /* The service's name: "AddTwoInts", "Fibonacci_SendGoal". */
  const char * service_name;
  const zalidl_message_type_support_t * (*request_getter)(void);
  const zalidl_message_type_support_t * (*response_getter)(void);
} zalidl_daxwire_service_callbacks_t;

/* The callbacks record behind an XRCE CDR service handle. */
static inline const zalidl_daxwire_service_callbacks_t * zalidl_daxwire_service_callbacks_of(
  const zalidl_service_type_support_t * handle)
{
  return (const zalidl_daxwire_service_callbacks_t *)handle->data;
}

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_TYPESUPPORT_DAXWIRE_C__SERVICE_TYPE_SUPPORT_H_ */
