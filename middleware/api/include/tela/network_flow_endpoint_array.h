#ifndef TELA__NETWORK_FLOW_ENDPOINT_ARRAY_H_
#define TELA__NETWORK_FLOW_ENDPOINT_ARRAY_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "tela/network_flow_endpoint.h"
#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tela_network_flow_endpoint_array_s
{
  size_t size;
  tela_network_flow_endpoint_t * network_flow_endpoint;
  /* The allocator that made the endpoints; the caller keeps it alive. */
  corva_allocator_t * allocator;
} tela_network_flow_endpoint_array_t;

tela_network_flow_endpoint_array_t tela_get_zero_initialized_network_flow_endpoint_array(void);

/* TELA_RET_OK for a zero array, TELA_RET_ERROR when any field is set,
 * TELA_RET_INVALID_ARGUMENT for null. */
tela_ret_t tela_network_flow_endpoint_array_check_zero(
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array);

/* `size` zero endpoints from the allocator's allocate; keeps the allocator.
 * TELA_RET_INVALID_ARGUMENT for a null argument or an invalid allocator;
 * TELA_RET_BAD_ALLOC when the allocation gives null. */
tela_ret_t tela_network_flow_endpoint_array_init(
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array,
  size_t size,
  corva_allocator_t * allocator);

/* Frees the endpoints and clears the record. TELA_RET_INVALID_ARGUMENT for a
 * null array or one without a valid allocator. */
tela_ret_t tela_network_flow_endpoint_array_fini(
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array);

#ifdef __cplusplus
}
#endif

#endif /* TELA__NETWORK_FLOW_ENDPOINT_ARRAY_H_ */
