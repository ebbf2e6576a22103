/*
 * Manages the life of init options: a heap record holding the middleware's options and the
 * allocator that made it. Init and copy allocate a record and fill the middleware part, undoing
 * the allocation if that fails; fini releases the middleware part first and the record second. The
 * getters and the domain id setter work directly on the record, so they need options that are
 * initialised and not yet finalised.
 */
#include "nex/init_options.h"

#include "corva/error_handling.h"
#include "init_options_impl.hpp"
#include "tela/tela.h"

namespace
{

bool has_record(const nex_init_options_t * options)
{
  // Guards the reads of `impl` in the functions below, which call it before anything that
  // dereferences the record.
  return options != nullptr && options->impl != nullptr;
}

void free_record(nex_init_options_t * options)
{
  // The allocator sits in the record being freed, so it is copied out before the call. The caller
  // must have checked that `impl` is not null.
  const corva_allocator_t allocator = options->impl->allocator;
  allocator.deallocate(options->impl, allocator.state);
  options->impl = nullptr;
}

}  // namespace

extern "C" {

nex_init_options_t nex_get_zero_initialized_init_options(void)
{
  return nex_init_options_t{nullptr};
}

nex_ret_t nex_init_options_init(nex_init_options_t * init_options, corva_allocator_t allocator)
{
  if (init_options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (init_options->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  if (!corva_allocator_is_valid(&allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  void * memory = allocator.allocate(sizeof(nex_init_options_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // Attached before the middleware part is initialised, so that free_record can undo it on failure
  // and leave `impl` null for another try.
  init_options->impl = static_cast<nex_init_options_impl_t *>(memory);
  init_options->impl->allocator = allocator;
  init_options->impl->tela_init_options = tela_get_zero_initialized_init_options();
  const tela_ret_t tela_ret = tela_init_options_init(&init_options->impl->tela_init_options, allocator);
  if (tela_ret != TELA_RET_OK) {
    free_record(init_options);
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  return NEX_RET_OK;
}

nex_ret_t nex_init_options_copy(const nex_init_options_t * src, nex_init_options_t * dst)
{
  // The order matters: has_record must pass before the source's allocator is read.
  if (!has_record(src) || !corva_allocator_is_valid(&src->impl->allocator) || dst == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (dst->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  // The copy takes the source's allocator, shared `state` included, and later frees itself with
  // it.
  const corva_allocator_t allocator = src->impl->allocator;
  void * memory = allocator.allocate(sizeof(nex_init_options_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  dst->impl = static_cast<nex_init_options_impl_t *>(memory);
  dst->impl->allocator = allocator;
  dst->impl->tela_init_options = tela_get_zero_initialized_init_options();
  const tela_ret_t copy_ret =
    tela_init_options_copy(&src->impl->tela_init_options, &dst->impl->tela_init_options);
  if (copy_ret != TELA_RET_OK) {
    corva_reset_error();
    // A half-made copy holds no middleware record the client library could
    // ever give back, so the record is freed even when finalising that copy
    // fails: keeping it would only leak it.
    const tela_ret_t fini_ret = tela_init_options_fini(&dst->impl->tela_init_options);
    // Clears what the fini may have reported, so that the returned code is the only trace of the
    // failure.
    corva_reset_error();
    free_record(dst);
    // The fini's code takes precedence: if both the copy and its fini fail, the caller learns the
    // fini's code. In either case `dst` ends with a null `impl`.
    if (fini_ret != TELA_RET_OK) {
      return nex_convert_tela_ret_to_nex_ret(fini_ret);
    }
    return nex_convert_tela_ret_to_nex_ret(copy_ret);
  }
  return NEX_RET_OK;
}

nex_ret_t nex_init_options_fini(nex_init_options_t * init_options)
{
  if (!has_record(init_options) || !corva_allocator_is_valid(&init_options->impl->allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_ret_t tela_ret = tela_init_options_fini(&init_options->impl->tela_init_options);
  // The record is kept when the middleware fini fails, so the caller still holds it and can call
  // fini again. This differs from the failed copy above, where the record goes regardless.
  if (tela_ret != TELA_RET_OK) {
    return nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  free_record(init_options);
  return NEX_RET_OK;
}

nex_ret_t nex_init_options_get_domain_id(const nex_init_options_t * init_options, size_t * domain_id)
{
  if (!has_record(init_options) || domain_id == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *domain_id = init_options->impl->tela_init_options.domain_id;
  return NEX_RET_OK;
}

nex_ret_t nex_init_options_set_domain_id(nex_init_options_t * init_options, size_t domain_id)
{
  if (!has_record(init_options)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Stored without a range check, straight into the middleware options.
  init_options->impl->tela_init_options.domain_id = domain_id;
  return NEX_RET_OK;
}

tela_init_options_t * nex_init_options_get_tela_init_options(nex_init_options_t * init_options)
{
  // Gives access to the record's own options, not a copy: changes through the pointer take effect
  // there, and it dangles after fini.
  return has_record(init_options) ? &init_options->impl->tela_init_options : nullptr;
}

const corva_allocator_t * nex_init_options_get_allocator(const nex_init_options_t * init_options)
{
  return has_record(init_options) ? &init_options->impl->allocator : nullptr;
}

}  // extern "C"
