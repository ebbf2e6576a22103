/*
 * Manages an array of network flow endpoints that owns one block of records. Init allocates the
 * block and zeroes each record, and fini frees it through the allocator pointer stored at init, so
 * that allocator must outlive the array. Check_zero tells whether an array holds nothing yet.
 */
#include "tela/network_flow_endpoint_array.h"

#include "owned_memory.hpp"

extern "C" {

tela_network_flow_endpoint_array_t tela_get_zero_initialized_network_flow_endpoint_array(void)
{
  return tela_network_flow_endpoint_array_t{0, nullptr, nullptr};
}

tela_ret_t tela_network_flow_endpoint_array_check_zero(
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array)
{
  if (network_flow_endpoint_array == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // An array in use gives TELA_RET_ERROR, while a null pointer gives TELA_RET_INVALID_ARGUMENT, so
  // the two cases can be told apart.
  if (network_flow_endpoint_array->size != 0 ||
    network_flow_endpoint_array->network_flow_endpoint != nullptr ||
    network_flow_endpoint_array->allocator != nullptr)
  {
    return TELA_RET_ERROR;
  }
  return TELA_RET_OK;
}

tela_ret_t tela_network_flow_endpoint_array_init(
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array,
  size_t size,
  corva_allocator_t * allocator)
{
  if (network_flow_endpoint_array == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  auto * endpoints = static_cast<tela_network_flow_endpoint_t *>(
    tela_detail::allocate_array(*allocator, size, sizeof(tela_network_flow_endpoint_t)));
  if (endpoints == nullptr) {
    return TELA_RET_BAD_ALLOC;
  }
  // The block comes from the plain allocate, which promises no zeroed memory, so each record is
  // set before the array is handed out.
  for (size_t i = 0; i < size; ++i) {
    endpoints[i] = tela_get_zero_initialized_network_flow_endpoint();
  }
  // The fields are written only after the allocation has succeeded; a failed init leaves the
  // caller's array as it was.
  network_flow_endpoint_array->network_flow_endpoint = endpoints;
  network_flow_endpoint_array->size = size;
  network_flow_endpoint_array->allocator = allocator;
  return TELA_RET_OK;
}

tela_ret_t tela_network_flow_endpoint_array_fini(
  tela_network_flow_endpoint_array_t * network_flow_endpoint_array)
{
  if (network_flow_endpoint_array == nullptr ||
    !corva_allocator_is_valid(network_flow_endpoint_array->allocator))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  const corva_allocator_t * allocator = network_flow_endpoint_array->allocator;
  if (network_flow_endpoint_array->network_flow_endpoint != nullptr) {
    allocator->deallocate(network_flow_endpoint_array->network_flow_endpoint, allocator->state);
  }
  *network_flow_endpoint_array = tela_get_zero_initialized_network_flow_endpoint_array();
  return TELA_RET_OK;
}

}  // extern "C"
