#ifndef NEX__CONTEXT_H_
#define NEX__CONTEXT_H_

/* The context: what nex_init brings up and nex_shutdown takes down. Every
 * node, and through it every entity, belongs to one context. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "nex/init_options.h"
#include "nex/types.h"
#include "tela/init_options.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The context's implementation record, private to the library. */
typedef struct nex_context_impl_s nex_context_impl_t;

/* Owned by the caller. Zero value: impl null, instance id 0. A context is
 * valid while its instance id is not 0. */
typedef struct nex_context_s
{
  nex_context_impl_t * impl;
  uint32_t instance_id;
} nex_context_t;

nex_context_t nex_get_zero_initialized_context(void);

/* Starts a context: copies the options and the arguments (argc strings, argv
 * null when argc is 0 or less), assigns the next instance id, reads the domain
 * id from "ZAL_DOMAIN_ID" when the options leave it unset and the
 * localhost-only mode from "ZAL_LOCALHOST_ONLY" when they leave that unset,
 * and initialises the middleware. NEX_RET_INVALID_ARGUMENT for malformed
 * arguments, null options or context, options without record or with an
 * invalid allocator; NEX_RET_ALREADY_INIT when the context already has a
 * record (also after shutdown, until nex_context_fini); both leave the
 * context as it was. Past these checks: NEX_RET_BAD_ALLOC when memory runs
 * out; NEX_RET_ERROR for a "ZAL_DOMAIN_ID" that is not a valid domain id; the
 * code of nex_init_options_copy when the options cannot be copied; the
 * converted middleware code when the middleware's init fails. On any of these
 * failures the context is left in its zero value. */
nex_ret_t nex_init(
  int argc, const char * const * argv, const nex_init_options_t * options, nex_context_t * context);

/* Shuts the middleware context down; the record stays until
 * nex_context_fini. NEX_RET_INVALID_ARGUMENT for a null context or one
 * without record; NEX_RET_ALREADY_SHUTDOWN for a context that is not valid;
 * the converted middleware code when its shutdown fails (the context then
 * stays valid). */
nex_ret_t nex_shutdown(nex_context_t * context);

/* Frees what nex_init made. NEX_RET_INVALID_ARGUMENT for a null context, a
 * context that is still valid (not shut down) or an invalid allocator in its
 * record; NEX_RET_OK for a context without record. When the fini of the
 * context's copy of the init options fails, its code, with nothing freed: the
 * context keeps its record and a later nex_context_fini tries again. Else the
 * converted code of the middleware context's fini when that fails (the record
 * is freed all the same). */
nex_ret_t nex_context_fini(nex_context_t * context);

/* False for null, else whether the instance id is not 0. */
bool nex_context_is_valid(const nex_context_t * context);

/* 0 for null. */
uint32_t nex_context_get_instance_id(const nex_context_t * context);

/* The middleware context's actual domain id. NEX_RET_INVALID_ARGUMENT for a
 * null or invalid context, one without record, or a null output. */
nex_ret_t nex_context_get_domain_id(nex_context_t * context, size_t * domain_id);

/* The context's own copy of the init options, or its middleware context; null
 * for a null context or one without record. */
const nex_init_options_t * nex_context_get_init_options(const nex_context_t * context);
tela_context_t * nex_context_get_tela_context(nex_context_t * context);

/* Reads "ZAL_DOMAIN_ID": decimal, hexadecimal after 0x or octal after a leading
 * 0; characters after a non-zero number are ignored. A missing or empty value
 * leaves *domain_id untouched and returns NEX_RET_OK. NEX_RET_ERROR when the
 * value is not a number, is negative, or does not fit a domain id
 * (TELA_DEFAULT_DOMAIN_ID and above); *domain_id is then untouched.
 * NEX_RET_INVALID_ARGUMENT for a null output. */
nex_ret_t nex_get_default_domain_id(size_t * domain_id);

/* Reads "ZAL_LOCALHOST_ONLY": exactly "1" gives TELA_LOCALHOST_ONLY_ENABLED,
 * anything else TELA_LOCALHOST_ONLY_DISABLED. NEX_RET_INVALID_ARGUMENT for a
 * null output. */
nex_ret_t nex_get_localhost_only(tela_localhost_only_t * localhost_only);

#ifdef __cplusplus
}
#endif

#endif /* NEX__CONTEXT_H_ */
