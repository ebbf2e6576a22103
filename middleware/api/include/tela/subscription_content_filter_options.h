#ifndef TELA__SUBSCRIPTION_CONTENT_FILTER_OPTIONS_H_
#define TELA__SUBSCRIPTION_CONTENT_FILTER_OPTIONS_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "corva/string_array.h"
#include "tela/ret_types.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tela_subscription_content_filter_options_s
{
  /* Owned text. */
  char * filter_expression;
  /* Owned texts. */
  corva_string_array_t expression_parameters;
};

/* Expression null, parameters the zero string array. */
tela_subscription_content_filter_options_t tela_get_zero_initialized_content_filter_options(void);

/* Fills zero options with copies of the expression and of the parameter texts,
 * made with the allocator. TELA_RET_INVALID_ARGUMENT for a null expression,
 * null parameter texts with a count above 0, an invalid allocator or null
 * options; TELA_RET_BAD_ALLOC when a copy fails (a null entry among the
 * parameter texts fails too), and nothing made is kept. */
tela_ret_t tela_subscription_content_filter_options_init(
  const char * filter_expression,
  size_t expression_parameters_argc,
  const char * expression_parameter_argv[],
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options);

/* Replaces the options' expression and parameters by copies of the given ones.
 * The new copies are made first, so the given texts may be the options' own,
 * and on failure (TELA_RET_BAD_ALLOC, or TELA_RET_INVALID_ARGUMENT as for
 * init) the options keep what they held. TELA_RET_ERROR when the old
 * parameters cannot be finalised. */
tela_ret_t tela_subscription_content_filter_options_set(
  const char * filter_expression,
  size_t expression_parameters_argc,
  const char * expression_parameter_argv[],
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options);

/* Replaces the destination's content by copies of the source's, as set does,
 * with set's codes. The source may be the destination.
 * TELA_RET_INVALID_ARGUMENT also for a null source or one without an
 * expression. */
tela_ret_t tela_subscription_content_filter_options_copy(
  const tela_subscription_content_filter_options_t * source,
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * destination);

/* Frees the expression and finalises the parameters. TELA_RET_INVALID_ARGUMENT
 * for null options or an invalid allocator; TELA_RET_ERROR when the parameters
 * cannot be finalised. */
tela_ret_t tela_subscription_content_filter_options_fini(
  tela_subscription_content_filter_options_t * options, const corva_allocator_t * allocator);

#ifdef __cplusplus
}
#endif

#endif /* TELA__SUBSCRIPTION_CONTENT_FILTER_OPTIONS_H_ */
