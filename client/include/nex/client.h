#ifndef NEX__CLIENT_H_
#define NEX__CLIENT_H_

/* Service clients. Codes shared by every operation after init and fini:
 * NEX_RET_CLIENT_INVALID when the handle, its record or its middleware client
 * is missing, NEX_RET_INVALID_ARGUMENT for a null pointer argument. A take
 * that finds nothing returns NEX_RET_CLIENT_TAKE_FAILED and leaves the
 * response as it was. */

#include <stdbool.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "tela/qos_profile.h"
#include "tela/tela.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_client_impl_s nex_client_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_client_s
{
  nex_client_impl_t * impl;
} nex_client_t;

typedef struct nex_client_options_s
{
  tela_qos_profile_t qos;
  /* Allocates the client's record. */
  corva_allocator_t allocator;
} nex_client_options_t;

nex_client_t nex_get_zero_initialized_client(void);

/* Keep last 10, reliable, volatile, zero durations, the default allocator. */
nex_client_options_t nex_client_get_default_options(void);

/* NEX_RET_INVALID_ARGUMENT for null options, handle, type support or name,
 * or an invalid allocator; NEX_RET_NODE_INVALID for an invalid node;
 * NEX_RET_ALREADY_INIT for a handle that already has a record;
 * NEX_RET_SERVICE_NAME_INVALID for a name that fails expansion or
 * validation; NEX_RET_BAD_ALLOC when memory runs out; NEX_RET_ERROR for any
 * other failure, the middleware's included (the handle stays zero). */
nex_ret_t nex_client_init(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const nex_client_options_t * options);

/* NEX_RET_INVALID_ARGUMENT for a null handle; NEX_RET_NODE_INVALID for a node
 * that is not valid except context (one without middleware node included);
 * NEX_RET_OK for a handle without record; NEX_RET_ERROR when the middleware
 * destroy failed (the record is freed all the same). After the context was
 * shut down only the client library's record is freed. */
nex_ret_t nex_client_fini(nex_client_t * client, nex_node_t * node);

/* Record and middleware client present. */
bool nex_client_is_valid(const nex_client_t * client);

/* Null unless the record and the middleware client are present. */
const char * nex_client_get_service_name(const nex_client_t * client);
const nex_client_options_t * nex_client_get_options(const nex_client_t * client);
const tela_qos_profile_t * nex_client_request_publisher_get_actual_qos(const nex_client_t * client);
const tela_qos_profile_t * nex_client_response_subscription_get_actual_qos(
  const nex_client_t * client);
/* Needs only the record. */
tela_client_t * nex_client_get_tela_handle(const nex_client_t * client);

/* Sends a request; *sequence_number receives the number the middleware gave
 * it, which the client also stores. NEX_RET_ERROR when the middleware fails;
 * the stored number is then unchanged. */
nex_ret_t nex_send_request(const nex_client_t * client, const void * request, int64_t * sequence_number);
/* Takes the oldest response; the header's request id carries the number of
 * the request it answers. NEX_RET_ERROR when the middleware fails. */
nex_ret_t nex_take_response_with_info(
  const nex_client_t * client, tela_service_info_t * request_header, void * response);
/* As above through a request id. */
nex_ret_t nex_take_response(
  const nex_client_t * client, tela_request_id_t * request_id, void * response);
/* NEX_RET_INVALID_ARGUMENT for a missing handle, record or middleware client;
 * otherwise the middleware's code as it is. */
nex_ret_t nex_client_set_on_new_response_callback(
  const nex_client_t * client, tela_event_callback_t callback, const void * user_data);

#ifdef __cplusplus
}
#endif

#endif /* NEX__CLIENT_H_ */
