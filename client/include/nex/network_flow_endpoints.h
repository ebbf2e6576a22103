#ifndef NEX__NETWORK_FLOW_ENDPOINTS_H_
#define NEX__NETWORK_FLOW_ENDPOINTS_H_

/* The network flow endpoints of a publisher or a subscription: the transport
 * addresses and ports its data travels through, as the middleware reports
 * them. */

#include "corva/allocator.h"
#include "nex/publisher.h"
#include "nex/subscription.h"
#include "nex/types.h"
#include "tela/network_flow_endpoint_array.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Fills the zero array with endpoints allocated with `allocator`, which the
 * array keeps a pointer to: it must outlive the array.
 * NEX_RET_INVALID_ARGUMENT for an invalid publisher or subscription (its
 * context included, for a publisher), an invalid allocator or a null array;
 * NEX_RET_ERROR for an array that is not zero; otherwise the converted
 * middleware code (NEX_RET_UNSUPPORTED from the linked middleware, which
 * knows no endpoints). */
nex_ret_t nex_publisher_get_network_flow_endpoints(
  const nex_publisher_t * publisher, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array);
nex_ret_t nex_subscription_get_network_flow_endpoints(
  const nex_subscription_t * subscription, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array);

#ifdef __cplusplus
}
#endif

#endif /* NEX__NETWORK_FLOW_ENDPOINTS_H_ */
