/*
 * Asks the middleware which network flow endpoints a publisher or a subscription uses. Each
 * exported function checks its own entity, takes its tela handle and passes it with the matching
 * query to one template, which checks the remaining arguments, runs the query and converts the
 * code.
 */
#include "nex/network_flow_endpoints.h"

#include "corva/error_handling.h"
#include "tela/tela.h"

namespace
{

// Ties the query to the handle type, so a publisher handle cannot be paired with the subscription
// query.
template<typename Handle>
using FlowEndpointsQuery =
  tela_ret_t (*)(const Handle *, corva_allocator_t *, tela_network_flow_endpoint_array_t *);

template<typename Handle>
nex_ret_t flow_endpoints(
  const Handle * handle, corva_allocator_t * allocator, tela_network_flow_endpoint_array_t * out,
  FlowEndpointsQuery<Handle> query)
{
  // The null test guards the validity call, and `out` must be non-null before its zero check.
  if (allocator == nullptr || !corva_allocator_is_valid(allocator) || out == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_ret_t zero = tela_network_flow_endpoint_array_check_zero(out);
  if (zero != TELA_RET_OK) {
    return nex_convert_tela_ret_to_nex_ret(zero);
  }
  const tela_ret_t ret = query(handle, allocator, out);
  if (ret != TELA_RET_OK) {
    // Only the code reports the failure.
    corva_reset_error();
  }
  return nex_convert_tela_ret_to_nex_ret(ret);
}

}  // namespace

extern "C" {

nex_ret_t nex_publisher_get_network_flow_endpoints(
  const nex_publisher_t * publisher, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array)
{
  // Checked before the handle is fetched. An invalid publisher yields NEX_RET_INVALID_ARGUMENT,
  // not a code of its own.
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return flow_endpoints<tela_publisher_t>(
    nex_publisher_get_tela_handle(publisher), allocator, network_flow_endpoint_array,
    &tela_publisher_get_network_flow_endpoints);
}

nex_ret_t nex_subscription_get_network_flow_endpoints(
  const nex_subscription_t * subscription, corva_allocator_t * allocator,
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array)
{
  if (!nex_subscription_is_valid(subscription)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return flow_endpoints<tela_subscription_t>(
    nex_subscription_get_tela_handle(subscription), allocator, network_flow_endpoint_array,
    &tela_subscription_get_network_flow_endpoints);
}

}  // extern "C"
