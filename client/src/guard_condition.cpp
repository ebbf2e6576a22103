/*
 * Wraps a middleware guard condition, either created here or borrowed from the caller, in a heap
 * record that remembers which of the two it is. Both init functions run through one helper, and
 * fini uses the ownership flag to decide whether to destroy the middleware object. A wrapper must
 * start with a null `impl`, and returns to that state after fini, so it can be initialised again.
 */
#include "nex/guard_condition.h"

#include "guard_condition_impl.hpp"
#include "tela/tela.h"

namespace
{

nex_ret_t init_guard_condition(
  nex_guard_condition_t * guard_condition, const tela_guard_condition_t * borrowed,
  nex_context_t * context, const nex_guard_condition_options_t & options)
{
  const corva_allocator_t & allocator = options.allocator;
  if (!corva_allocator_is_valid(&allocator) || guard_condition == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // This comes before the context checks, so a wrapper already in use reports NEX_RET_ALREADY_INIT
  // even with a null context.
  if (guard_condition->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  if (context == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_context_is_valid(context)) {
    return NEX_RET_NOT_INIT;
  }
  void * memory = allocator.allocate(sizeof(nex_guard_condition_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // The memory is raw and no constructor runs, so each field of the record has to be assigned
  // before `impl` is published.
  auto * impl = static_cast<nex_guard_condition_impl_t *>(memory);
  if (borrowed != nullptr) {
    // Never destroyed through this wrapper, so dropping const is safe.
    impl->tela_guard_condition = const_cast<tela_guard_condition_t *>(borrowed);
    impl->owns_tela_guard_condition = false;
  } else {
    impl->tela_guard_condition = tela_create_guard_condition(nex_context_get_tela_context(context));
    // The record is not yet attached to the wrapper, so it must be freed here or it would leak.
    if (impl->tela_guard_condition == nullptr) {
      allocator.deallocate(impl, allocator.state);
      guard_condition->impl = nullptr;
      return NEX_RET_ERROR;
    }
    impl->owns_tela_guard_condition = true;
  }
  // The options are stored because fini later needs their allocator to free this same record.
  impl->options = options;
  guard_condition->impl = impl;
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_guard_condition_t nex_get_zero_initialized_guard_condition(void)
{
  return nex_guard_condition_t{nullptr};
}

nex_guard_condition_options_t nex_guard_condition_get_default_options(void)
{
  return nex_guard_condition_options_t{corva_get_default_allocator()};
}

nex_ret_t nex_guard_condition_init(
  nex_guard_condition_t * guard_condition, nex_context_t * context,
  const nex_guard_condition_options_t options)
{
  return init_guard_condition(guard_condition, nullptr, context, options);
}

nex_ret_t nex_guard_condition_init_from_tela(
  nex_guard_condition_t * guard_condition, const tela_guard_condition_t * tela_guard_condition,
  nex_context_t * context, const nex_guard_condition_options_t options)
{
  return init_guard_condition(guard_condition, tela_guard_condition, context, options);
}

nex_ret_t nex_guard_condition_fini(nex_guard_condition_t * guard_condition)
{
  if (guard_condition == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_guard_condition_impl_t * impl = guard_condition->impl;
  if (impl == nullptr) {
    // A second fini, or one on a wrapper never initialised, succeeds and does nothing.
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  // A failed destroy is only noted. The record is still freed and `impl` cleared, so calling fini
  // again returns NEX_RET_OK and does not retry the destroy.
  if (impl->owns_tela_guard_condition && impl->tela_guard_condition != nullptr &&
      tela_destroy_guard_condition(impl->tela_guard_condition) != TELA_RET_OK)
  {
    ret = NEX_RET_ERROR;
  }
  // Copied out first, because the allocator lives inside the block it is about to free.
  const corva_allocator_t allocator = impl->options.allocator;
  allocator.deallocate(impl, allocator.state);
  guard_condition->impl = nullptr;
  return ret;
}

nex_ret_t nex_trigger_guard_condition(nex_guard_condition_t * guard_condition)
{
  if (guard_condition == nullptr || guard_condition->impl == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (tela_trigger_guard_condition(guard_condition->impl->tela_guard_condition) != TELA_RET_OK) {
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

const nex_guard_condition_options_t * nex_guard_condition_get_options(
  const nex_guard_condition_t * guard_condition)
{
  if (guard_condition == nullptr || guard_condition->impl == nullptr) {
    return nullptr;
  }
  // Points into the record, so it is valid only until fini.
  return &guard_condition->impl->options;
}

tela_guard_condition_t * nex_guard_condition_get_tela_handle(
  const nex_guard_condition_t * guard_condition)
{
  if (guard_condition == nullptr || guard_condition->impl == nullptr) {
    return nullptr;
  }
  return guard_condition->impl->tela_guard_condition;
}

}  // extern "C"
