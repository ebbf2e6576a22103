#ifndef NEX__GUARD_CONDITION_H_
#define NEX__GUARD_CONDITION_H_

/* Guard conditions: flags that wake a wait. Each wraps a middleware guard
 * condition that it either creates and owns or borrows. */

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/types.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_guard_condition_impl_s nex_guard_condition_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_guard_condition_s
{
  nex_guard_condition_impl_t * impl;
} nex_guard_condition_t;

typedef struct nex_guard_condition_options_s
{
  /* Allocates and frees the implementation record. */
  corva_allocator_t allocator;
} nex_guard_condition_options_t;

nex_guard_condition_t nex_get_zero_initialized_guard_condition(void);

/* Options holding the default allocator. */
nex_guard_condition_options_t nex_guard_condition_get_default_options(void);

/* Creates and owns a middleware guard condition on the context.
 * NEX_RET_INVALID_ARGUMENT for an invalid allocator, a null guard condition or
 * a null context; NEX_RET_ALREADY_INIT when the guard condition already has a
 * record (it is left unchanged); NEX_RET_NOT_INIT for a context that is not
 * valid; NEX_RET_BAD_ALLOC when the record cannot be allocated; NEX_RET_ERROR
 * when the middleware cannot create one. */
nex_ret_t nex_guard_condition_init(
  nex_guard_condition_t * guard_condition, nex_context_t * context,
  const nex_guard_condition_options_t options);

/* As nex_guard_condition_init, but wraps `tela_guard_condition` without owning
 * it when it is not null; its owner must outlive the wrapper. */
nex_ret_t nex_guard_condition_init_from_tela(
  nex_guard_condition_t * guard_condition, const tela_guard_condition_t * tela_guard_condition,
  nex_context_t * context, const nex_guard_condition_options_t options);

/* Destroys the middleware guard condition when owned and frees the record.
 * NEX_RET_INVALID_ARGUMENT for null; NEX_RET_OK for a zero guard condition;
 * NEX_RET_ERROR when the destroy failed (the record is freed all the same). */
nex_ret_t nex_guard_condition_fini(nex_guard_condition_t * guard_condition);

/* NEX_RET_INVALID_ARGUMENT for null or a zero guard condition; NEX_RET_ERROR
 * when the middleware fails. */
nex_ret_t nex_trigger_guard_condition(nex_guard_condition_t * guard_condition);

/* Null for null or a zero guard condition. */
const nex_guard_condition_options_t * nex_guard_condition_get_options(
  const nex_guard_condition_t * guard_condition);
tela_guard_condition_t * nex_guard_condition_get_tela_handle(
  const nex_guard_condition_t * guard_condition);

#ifdef __cplusplus
}
#endif

#endif /* NEX__GUARD_CONDITION_H_ */
