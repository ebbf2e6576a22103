#ifndef NEX__SRC__SERVICE_ENTITY_HPP_
#define NEX__SRC__SERVICE_ENTITY_HPP_

// Init and fini shared by clients and services: the two differ only in the
// middleware calls and the record they fill, which a traits record names.
//
// A traits record provides: Handle, Impl, Options; tela_handle_of(impl);
// create(node, type support, name, qos); destroy(node, entity);
// read_actual_qos(impl) -> tela_ret_t; null_handle_fini_code.

#include "entity_impl.hpp"
#include "owned_text.hpp"

namespace nex_detail
{

template<typename Traits>
nex_ret_t init_service_entity(
  typename Traits::Handle * handle, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const typename Traits::Options * options)
{
  if (options == nullptr || !corva_allocator_is_valid(&options->allocator) || handle == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  if (type_support == nullptr || service_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (handle->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  const corva_allocator_t allocator = options->allocator;
  char * resolved_text = nullptr;
  const nex_ret_t resolve_ret =
    nex_node_resolve_name(node, service_name, allocator, true, &resolved_text);
  if (resolve_ret != NEX_RET_OK) {
    return fold_resolution_code(resolve_ret, NEX_RET_SERVICE_NAME_INVALID);
  }
  // The middleware keeps its own copy of the name.
  const OwnedText resolved(resolved_text, allocator);

  void * memory = allocator.allocate(sizeof(typename Traits::Impl), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  auto * impl = static_cast<typename Traits::Impl *>(memory);
  handle->impl = impl;
  tela_node_t * tela_node = nex_node_get_tela_handle(node);
  Traits::tela_handle_of(impl) =
    Traits::create(tela_node, type_support, resolved.get(), &options->qos);
  if (Traits::tela_handle_of(impl) == nullptr) {
    corva_reset_error();
    free_with(allocator, impl);
    handle->impl = nullptr;
    return NEX_RET_ERROR;
  }
  if (Traits::read_actual_qos(impl) != TELA_RET_OK) {
    corva_reset_error();
    (void)Traits::destroy(tela_node, Traits::tela_handle_of(impl));
    free_with(allocator, impl);
    handle->impl = nullptr;
    return NEX_RET_ERROR;
  }
  impl->options = *options;
  Traits::finish_init(impl);
  return NEX_RET_OK;
}

template<typename Traits>
nex_ret_t fini_service_entity(typename Traits::Handle * handle, nex_node_t * node)
{
  if (handle == nullptr) {
    return Traits::null_handle_fini_code;
  }
  const nex_ret_t node_ret = check_node_for_fini(node);
  if (node_ret != NEX_RET_OK) {
    return node_ret;
  }
  typename Traits::Impl * impl = handle->impl;
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  // After a shutdown the middleware entity went with its node.
  if (node_middleware_alive(node) &&
      Traits::destroy(node->impl->tela_node, Traits::tela_handle_of(impl)) != TELA_RET_OK)
  {
    corva_reset_error();
    ret = NEX_RET_ERROR;
  }
  free_with(impl->options.allocator, impl);
  handle->impl = nullptr;
  return ret;
}

}  // namespace nex_detail

#endif  // NEX__SRC__SERVICE_ENTITY_HPP_
