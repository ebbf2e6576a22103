#ifndef NEX__SRC__ENTITY_INIT_FINI_HPP_
#define NEX__SRC__ENTITY_INIT_FINI_HPP_

// Init and fini shared by publishers, subscriptions, clients and services.
// The four differ only where a traits record says so:
//
// - Handle, Impl, Options, TypeSupport: the kind's records.
// - kIsService: the name is resolved as a service name, and one that fails
//   expansion or validation gives NEX_RET_SERVICE_NAME_INVALID in place of
//   NEX_RET_TOPIC_NAME_INVALID.
// - kChecksRecordFirst: the publisher refuses a handle that already has a
//   record (NEX_RET_ALREADY_INIT) before it looks at the node, the type
//   support and the name; the other kinds look at those first. Callers see
//   the order in which codes win, so each kind keeps its own.
// - kZeroFillsRecord: the subscription's record comes from zero_allocate,
//   the others' from allocate; an application's allocator sees which.
// - kNullHandleFiniCode: what fini answers for a null handle.
// - tela_handle_of(impl), create(node, type support, name, options),
//   destroy(node, entity), read_actual_qos(impl): the middleware calls.
// - finish_init(impl, node): what a record holds beyond the options and the
//   actual QoS (the publisher its context, the client its sequence number).
// - release_extras(impl): what fini releases before the record (the
//   subscription's content filter); false when that failed.

#include "entity_impl.hpp"
#include "owned_text.hpp"

namespace nex_detail
{

template<typename Traits>
nex_ret_t init_entity(
  typename Traits::Handle * handle, const nex_node_t * node,
  const typename Traits::TypeSupport * type_support, const char * name,
  const typename Traits::Options * options)
{
  if (options == nullptr || !corva_allocator_is_valid(&options->allocator) || handle == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (Traits::kChecksRecordFirst && handle->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  if (type_support == nullptr || name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (handle->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  const corva_allocator_t allocator = options->allocator;
  char * resolved_text = nullptr;
  const nex_ret_t resolve_ret =
    nex_node_resolve_name(node, name, allocator, Traits::kIsService, &resolved_text);
  if (resolve_ret != NEX_RET_OK) {
    return fold_resolution_code(
      resolve_ret, Traits::kIsService ? NEX_RET_SERVICE_NAME_INVALID : NEX_RET_TOPIC_NAME_INVALID);
  }
  // The middleware keeps its own copy of the name.
  const OwnedText resolved(resolved_text, allocator);

  using Impl = typename Traits::Impl;
  void * memory = Traits::kZeroFillsRecord ?
    allocator.zero_allocate(1u, sizeof(Impl), allocator.state) :
    allocator.allocate(sizeof(Impl), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  auto * impl = static_cast<Impl *>(memory);
  handle->impl = impl;
  tela_node_t * tela_node = nex_node_get_tela_handle(node);
  Traits::tela_handle_of(impl) = Traits::create(tela_node, type_support, resolved.get(), options);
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
  Traits::finish_init(impl, node);
  return NEX_RET_OK;
}

template<typename Traits>
nex_ret_t fini_entity(typename Traits::Handle * handle, nex_node_t * node)
{
  if (handle == nullptr) {
    return Traits::kNullHandleFiniCode;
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
    ret = NEX_RET_ERROR;
  }
  if (!Traits::release_extras(impl)) {
    ret = NEX_RET_ERROR;
  }
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  // Init checked the allocator and nothing writes the record's copy; the
  // check keeps a damaged record from calling through a null function.
  const corva_allocator_t allocator = impl->options.allocator;
  if (corva_allocator_is_valid(&allocator)) {
    free_with(allocator, impl);
  }
  handle->impl = nullptr;
  return ret;
}

}  // namespace nex_detail

#endif  // NEX__SRC__ENTITY_INIT_FINI_HPP_
