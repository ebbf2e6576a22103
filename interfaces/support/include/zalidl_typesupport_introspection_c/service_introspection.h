#ifndef ZALIDL_TYPESUPPORT_INTROSPECTION_C__SERVICE_INTROSPECTION_H_
#define ZALIDL_TYPESUPPORT_INTROSPECTION_C__SERVICE_INTROSPECTION_H_

/* The introspection type support of a service: the record that a service
 * handle with the identifier "zalidl_typesupport_introspection_c" carries as
 * its data. The service's getter sets the request and response members on its
 * first call; they are NULL before. */

#include "zalidl_typesupport_introspection_c/message_introspection.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zalidl_typesupport_introspection_c__ServiceMembers
{
  /* The package, "__" and "srv" (a service file) or "action" (the services
   * of an action file). */
  const char * service_namespace;
  /* "LoadNode", "Fibonacci_SendGoal". */
  const char * service_name;
  const zalidl_typesupport_introspection_c__MessageMembers * request_members;
  const zalidl_typesupport_introspection_c__MessageMembers * response_members;
} zalidl_typesupport_introspection_c__ServiceMembers;

/* The service-members record behind an introspection service handle. */
static inline const zalidl_typesupport_introspection_c__ServiceMembers *
zalidl_typesupport_introspection_c__service_members_of(const zalidl_service_type_support_t * handle)
{
  return (const zalidl_typesupport_introspection_c__ServiceMembers *)handle->data;
}

#ifdef __cplusplus
}
#endif

#endif /* ZALIDL_TYPESUPPORT_INTROSPECTION_C__SERVICE_INTROSPECTION_H_ */
