#ifndef NEX__SERVICE_H_
#define NEX__SERVICE_H_

/* Services. Codes shared by every operation after init and fini:
 * NEX_RET_SERVICE_INVALID when the handle, its record or its middleware
 * service is missing, NEX_RET_INVALID_ARGUMENT for a null pointer argument. A
 * take that finds nothing returns NEX_RET_SERVICE_TAKE_FAILED and leaves the
 * request as it was. */

#include <stdbool.h>

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "tela/qos_profile.h"
#include "tela/tela.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_service_impl_s nex_service_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_service_s
{
  nex_service_impl_t * impl;
} nex_service_t;

typedef struct nex_service_options_s
{
  tela_qos_profile_t qos;
  /* Allocates the service's record. */
  corva_allocator_t allocator;
} nex_service_options_t;

nex_service_t nex_get_zero_initialized_service(void);

/* Keep last 10, reliable, volatile, zero durations, the default allocator. */
nex_service_options_t nex_service_get_default_options(void);

/* NEX_RET_INVALID_ARGUMENT for null options, handle, type support or name,
 * or an invalid allocator; NEX_RET_NODE_INVALID for an invalid node;
 * NEX_RET_ALREADY_INIT for a handle that already has a record;
 * NEX_RET_SERVICE_NAME_INVALID for a name that fails expansion or
 * validation; NEX_RET_BAD_ALLOC when memory runs out; NEX_RET_ERROR for any
 * other failure, the middleware's included (the handle stays zero). */
nex_ret_t nex_service_init(
  nex_service_t * service, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const nex_service_options_t * options);

/* NEX_RET_SERVICE_INVALID for a null handle; NEX_RET_NODE_INVALID for a node
 * that is not valid except context (one without middleware node included);
 * NEX_RET_OK for a handle without record; NEX_RET_ERROR when the middleware
 * destroy failed (the record is freed all the same). After the context was
 * shut down only the client library's record is freed. */
nex_ret_t nex_service_fini(nex_service_t * service, nex_node_t * node);

/* Record and middleware service present. */
bool nex_service_is_valid(const nex_service_t * service);

/* Null unless the record and the middleware service are present. */
const char * nex_service_get_service_name(const nex_service_t * service);
const nex_service_options_t * nex_service_get_options(const nex_service_t * service);
const tela_qos_profile_t * nex_service_request_subscription_get_actual_qos(
  const nex_service_t * service);
const tela_qos_profile_t * nex_service_response_publisher_get_actual_qos(
  const nex_service_t * service);
/* Needs only the record. */
tela_service_t * nex_service_get_tela_handle(const nex_service_t * service);

/* Takes the oldest request; the header's request id identifies it for the
 * response. NEX_RET_BAD_ALLOC from the middleware stays; its other failures
 * give NEX_RET_ERROR. */
nex_ret_t nex_take_request_with_info(
  const nex_service_t * service, tela_service_info_t * request_header, void * request);
/* As above through a request id. */
nex_ret_t nex_take_request(
  const nex_service_t * service, tela_request_id_t * request_id, void * request);
/* NEX_RET_OK and NEX_RET_TIMEOUT pass from the middleware; its other
 * failures give NEX_RET_ERROR. */
nex_ret_t nex_send_response(
  const nex_service_t * service, tela_request_id_t * request_id, void * response);
/* NEX_RET_INVALID_ARGUMENT for a missing handle, record or middleware
 * service; otherwise the middleware's code as it is. */
nex_ret_t nex_service_set_on_new_request_callback(
  const nex_service_t * service, tela_event_callback_t callback, const void * user_data);

#ifdef __cplusplus
}
#endif

#endif /* NEX__SERVICE_H_ */
