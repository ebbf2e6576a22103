#ifndef NEX__SUBSCRIPTION_H_
#define NEX__SUBSCRIPTION_H_

/* Subscriptions. Codes shared by every operation on a subscription after
 * init and fini: NEX_RET_SUBSCRIPTION_INVALID when the handle, its record or
 * its middleware subscription is missing (the context is not tested),
 * NEX_RET_INVALID_ARGUMENT for a null message or pointer argument. A take
 * that finds nothing returns NEX_RET_SUBSCRIPTION_TAKE_FAILED and leaves the
 * message as it was; a take that fails gives the converted middleware code. */

#include <stdbool.h>
#include <stddef.h>

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "tela/message_sequence.h"
#include "tela/qos_profile.h"
#include "tela/subscription_content_filter_options.h"
#include "tela/tela.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The most expression parameters a content filter takes. */
#define NEX_SUBSCRIPTION_CONTENT_FILTER_MAX_PARAMETERS 100u

typedef struct nex_subscription_impl_s nex_subscription_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_subscription_s
{
  nex_subscription_impl_t * impl;
} nex_subscription_t;

typedef struct nex_subscription_options_s
{
  tela_qos_profile_t qos;
  /* Allocates the subscription's record and its content-filter options. */
  corva_allocator_t allocator;
  /* Its content-filter options pointer is managed by the functions below; a
   * subscription made with such options takes them over. */
  tela_subscription_options_t tela_subscription_options;
} nex_subscription_options_t;

typedef struct nex_subscription_content_filter_options_s
{
  tela_subscription_content_filter_options_t tela_subscription_content_filter_options;
} nex_subscription_content_filter_options_t;

nex_subscription_t nex_get_zero_initialized_subscription(void);

/* Keep last 10, reliable, volatile, zero durations, the default allocator and
 * the middleware's default subscription options. */
nex_subscription_options_t nex_subscription_get_default_options(void);

/* Sets (or replaces) the options' content-filter expression and parameters.
 * NEX_RET_INVALID_ARGUMENT for more than 100 parameters, null options or
 * expression, or an invalid allocator; NEX_RET_BAD_ALLOC when memory runs
 * out; the converted middleware code when it fails (the options keep what
 * they held, save when restoring it or releasing its spare copy failed). */
nex_ret_t nex_subscription_options_set_content_filter_options(
  const char * filter_expression, size_t expression_parameters_argc,
  const char * expression_parameter_argv[], nex_subscription_options_t * options);

/* Finalises and frees the options' content-filter options.
 * NEX_RET_INVALID_ARGUMENT for null options or an invalid allocator; the
 * converted middleware code when the fini fails (the options keep them). */
nex_ret_t nex_subscription_options_fini(nex_subscription_options_t * options);

/* NEX_RET_INVALID_ARGUMENT for null options, handle, type support or name,
 * or an invalid allocator; NEX_RET_NODE_INVALID for an invalid node;
 * NEX_RET_ALREADY_INIT for a handle that already has a record;
 * NEX_RET_TOPIC_NAME_INVALID for a name that fails expansion or validation;
 * NEX_RET_BAD_ALLOC when memory runs out; NEX_RET_ERROR for any other
 * failure, the middleware's included (the handle stays zero). */
nex_ret_t nex_subscription_init(
  nex_subscription_t * subscription, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const nex_subscription_options_t * options);

/* NEX_RET_SUBSCRIPTION_INVALID for a null handle; NEX_RET_NODE_INVALID for a
 * node that is not valid except context (one without middleware node
 * included); NEX_RET_OK for a handle without record; NEX_RET_ERROR when the
 * middleware destroy or the content-filter fini failed (the record is freed
 * all the same). After the context was shut down only the client library's
 * record is freed. */
nex_ret_t nex_subscription_fini(nex_subscription_t * subscription, nex_node_t * node);

/* Record and middleware subscription present. */
bool nex_subscription_is_valid(const nex_subscription_t * subscription);

/* Null unless the record and the middleware subscription are present. */
const char * nex_subscription_get_topic_name(const nex_subscription_t * subscription);
const nex_subscription_options_t * nex_subscription_get_options(
  const nex_subscription_t * subscription);
const tela_qos_profile_t * nex_subscription_get_actual_qos(const nex_subscription_t * subscription);
/* Needs only the record. */
tela_subscription_t * nex_subscription_get_tela_handle(const nex_subscription_t * subscription);

/* Takes the oldest sample into `message`. `message_info` may be null. */
nex_ret_t nex_take(
  const nex_subscription_t * subscription, void * message, tela_message_info_t * message_info,
  tela_subscription_allocation_t * allocation);
/* Up to `count` samples; both sizes become the number taken.
 * NEX_RET_INVALID_ARGUMENT when a sequence is null or its capacity is below
 * count; NEX_RET_OK when any sample was taken, whatever the middleware
 * answered; NEX_RET_SUBSCRIPTION_TAKE_FAILED when none was and the middleware
 * answered success or TELA_RET_ERROR; else its converted code. */
nex_ret_t nex_take_sequence(
  const nex_subscription_t * subscription, size_t count,
  tela_message_sequence_t * message_sequence, tela_message_info_sequence_t * message_info_sequence,
  tela_subscription_allocation_t * allocation);
nex_ret_t nex_take_serialized_message(
  const nex_subscription_t * subscription, tela_serialized_message_t * serialized_message,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation);
/* *loaned_message must be null on entry (NEX_RET_INVALID_ARGUMENT
 * otherwise). */
nex_ret_t nex_take_loaned_message(
  const nex_subscription_t * subscription, void ** loaned_message,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation);
nex_ret_t nex_return_loaned_message_from_subscription(
  const nex_subscription_t * subscription, void * loaned_message);
/* The converted middleware code. */
nex_ret_t nex_subscription_get_publisher_count(
  const nex_subscription_t * subscription, size_t * publisher_count);
/* False for a missing record or middleware subscription and when
 * "ZAL_DISABLE_LOANED_MESSAGES" cannot be read; the middleware subscription's
 * flag exactly when the variable is "0"; false for any other value, unset
 * included. */
bool nex_subscription_can_loan_messages(const nex_subscription_t * subscription);
/* NEX_RET_INVALID_ARGUMENT for a missing handle, record or middleware
 * subscription; otherwise the middleware's code as it is. */
nex_ret_t nex_subscription_set_on_new_message_callback(
  const nex_subscription_t * subscription, tela_event_callback_t callback, const void * user_data);

/* Content filters of a live subscription. */
/* The middleware first, then the subscription's own options: the converted
 * code when the middleware refuses, else the code of
 * nex_subscription_options_set_content_filter_options for the subscription's
 * options (the middleware then already holds the new filter). */
nex_ret_t nex_subscription_set_content_filter(
  const nex_subscription_t * subscription,
  const nex_subscription_content_filter_options_t * options);
/* Fills `options` with the subscription's allocator. NEX_RET_INVALID_ARGUMENT
 * also for an invalid allocator; else the converted middleware code. */
nex_ret_t nex_subscription_get_content_filter(
  const nex_subscription_t * subscription, nex_subscription_content_filter_options_t * options);
/* The middleware's content-filter flag; false for a missing handle. */
bool nex_subscription_is_cft_enabled(const nex_subscription_t * subscription);

nex_subscription_content_filter_options_t
nex_get_zero_initialized_subscription_content_filter_options(void);
/* Init, set and fini, with the subscription's allocator.
 * NEX_RET_SUBSCRIPTION_INVALID as above; NEX_RET_INVALID_ARGUMENT for null
 * options, an invalid allocator or more than 100 parameters; else the
 * converted middleware code. */
nex_ret_t nex_subscription_content_filter_options_init(
  const nex_subscription_t * subscription, const char * filter_expression,
  size_t expression_parameters_argc, const char * expression_parameter_argv[],
  nex_subscription_content_filter_options_t * options);
nex_ret_t nex_subscription_content_filter_options_set(
  const nex_subscription_t * subscription, const char * filter_expression,
  size_t expression_parameters_argc, const char * expression_parameter_argv[],
  nex_subscription_content_filter_options_t * options);
nex_ret_t nex_subscription_content_filter_options_fini(
  const nex_subscription_t * subscription, nex_subscription_content_filter_options_t * options);

#ifdef __cplusplus
}
#endif

#endif /* NEX__SUBSCRIPTION_H_ */
