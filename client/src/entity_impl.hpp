#ifndef NEX__SRC__ENTITY_IMPL_HPP_
#define NEX__SRC__ENTITY_IMPL_HPP_

// The implementation records of publishers, subscriptions, clients and
// services, and what their inits and finis share.

#include <cstdint>

#include "corva/error_handling.h"
#include "nex/client.h"
#include "nex/node.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/subscription.h"
#include "node_impl.hpp"
#include "tela/tela.h"

struct nex_publisher_impl_s
{
  nex_publisher_options_t options;
  tela_qos_profile_t actual_qos;
  nex_context_t * context;
  tela_publisher_t * tela_publisher;
};

// Zero-filled when allocated.
struct nex_subscription_impl_s
{
  nex_subscription_options_t options;
  tela_qos_profile_t actual_qos;
  tela_subscription_t * tela_subscription;
};

struct nex_client_impl_s
{
  nex_client_options_t options;
  tela_qos_profile_t actual_request_publisher_qos;
  tela_qos_profile_t actual_response_subscription_qos;
  tela_client_t * tela_client;
  // The number the middleware gave the last request sent; written with an
  // atomic exchange.
  int64_t sequence_number;
};

struct nex_service_impl_s
{
  nex_service_options_t options;
  tela_qos_profile_t actual_request_subscription_qos;
  tela_qos_profile_t actual_response_publisher_qos;
  tela_service_t * tela_service;
};

namespace nex_detail
{

// Folds the codes of name resolution into what an entity init reports: the
// kind's name code for a name that cannot be expanded or fails its check,
// NEX_RET_BAD_ALLOC for memory, NEX_RET_ERROR for anything else.
inline nex_ret_t fold_resolution_code(nex_ret_t ret, nex_ret_t name_invalid_code)
{
  if (ret == NEX_RET_BAD_ALLOC) {
    return NEX_RET_BAD_ALLOC;
  }
  if (ret == name_invalid_code || ret == NEX_RET_UNKNOWN_SUBSTITUTION) {
    return name_invalid_code;
  }
  return NEX_RET_ERROR;
}

// The check every entity fini makes of the node: NEX_RET_NODE_INVALID for a
// node that is not valid except context, which includes one without
// middleware node.
inline nex_ret_t check_node_for_fini(const nex_node_t * node)
{
  if (!nex_node_is_valid_except_context(node)) {
    return NEX_RET_NODE_INVALID;
  }
  return NEX_RET_OK;
}

// Whether a middleware take found nothing: success with the taken flag
// false. A failure with the flag false is a sample that was there but could
// not be read (too large for the message's room, say); it is gone, and the
// caller must learn that rather than "nothing waiting".
inline bool is_empty_take(tela_ret_t ret, bool taken)
{
  return ret == TELA_RET_OK && !taken;
}

inline void free_with(const corva_allocator_t & allocator, void * pointer)
{
  allocator.deallocate(pointer, allocator.state);
}

}  // namespace nex_detail

#endif  // NEX__SRC__ENTITY_IMPL_HPP_
