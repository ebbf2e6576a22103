#ifndef NEX__INIT_OPTIONS_H_
#define NEX__INIT_OPTIONS_H_

/* Init options: what an application fills before it starts a context. */

#include <stddef.h>

#include "corva/allocator.h"
#include "nex/types.h"
#include "tela/init_options.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The options' implementation record, private to the library. */
typedef struct nex_init_options_impl_s nex_init_options_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_init_options_s
{
  nex_init_options_impl_t * impl;
} nex_init_options_t;

nex_init_options_t nex_get_zero_initialized_init_options(void);

/* Allocates the implementation record with `allocator` and initialises the
 * middleware's init options in it. NEX_RET_INVALID_ARGUMENT for null options
 * or an invalid allocator; NEX_RET_ALREADY_INIT when the options already have
 * a record; NEX_RET_BAD_ALLOC when the record cannot be allocated; the
 * middleware's converted code when it fails (NEX_RET_ERROR from the linked
 * middleware once its pool of init options is used up; the options are then
 * left without record). */
nex_ret_t nex_init_options_init(nex_init_options_t * init_options, corva_allocator_t allocator);

/* Gives `dst` its own record (allocated with the source's allocator) holding a
 * copy of the source. NEX_RET_INVALID_ARGUMENT for a null or uninitialised
 * source, an invalid source allocator or a null destination;
 * NEX_RET_ALREADY_INIT when the destination already has a record;
 * NEX_RET_BAD_ALLOC when the record cannot be allocated. When the middleware's
 * copy fails the destination is left without record and the converted code is
 * returned, or the code of finalising the half-made copy when that fails: the
 * linked middleware's fini refuses the zero options its failed copy leaves, so
 * over it every failed copy gives NEX_RET_INVALID_ARGUMENT. */
nex_ret_t nex_init_options_copy(const nex_init_options_t * src, nex_init_options_t * dst);

/* Finalises the middleware options and frees the record.
 * NEX_RET_INVALID_ARGUMENT for null options, options without record or an
 * invalid allocator in it; the converted middleware code when its fini fails
 * (NEX_RET_ERROR for options it does not hold; everything is then kept). */
nex_ret_t nex_init_options_fini(nex_init_options_t * init_options);

/* NEX_RET_INVALID_ARGUMENT for null options, options without record or a
 * null output. */
nex_ret_t nex_init_options_get_domain_id(const nex_init_options_t * init_options, size_t * domain_id);
/* Stores the value unchecked; TELA_DEFAULT_DOMAIN_ID leaves the domain to the
 * environment again. NEX_RET_INVALID_ARGUMENT for null options or options
 * without record. */
nex_ret_t nex_init_options_set_domain_id(nex_init_options_t * init_options, size_t domain_id);

/* The embedded middleware options or allocator; null for null options or
 * options without record. */
tela_init_options_t * nex_init_options_get_tela_init_options(nex_init_options_t * init_options);
const corva_allocator_t * nex_init_options_get_allocator(const nex_init_options_t * init_options);

#ifdef __cplusplus
}
#endif

#endif /* NEX__INIT_OPTIONS_H_ */
