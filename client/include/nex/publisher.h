#ifndef NEX__PUBLISHER_H_
#define NEX__PUBLISHER_H_

/* Publishers. Codes shared by every operation after init and fini:
 * NEX_RET_PUBLISHER_INVALID for an invalid publisher (no record, no
 * middleware publisher, or its context shut down), NEX_RET_INVALID_ARGUMENT
 * for a null message or pointer argument. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/node.h"
#include "nex/types.h"
#include "tela/qos_profile.h"
#include "tela/tela.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct nex_publisher_impl_s nex_publisher_impl_t;

/* Owned by the caller. Zero value: impl null. */
typedef struct nex_publisher_s
{
  nex_publisher_impl_t * impl;
} nex_publisher_t;

typedef struct nex_publisher_options_s
{
  tela_qos_profile_t qos;
  /* Allocates the publisher's record. */
  corva_allocator_t allocator;
  tela_publisher_options_t tela_publisher_options;
} nex_publisher_options_t;

nex_publisher_t nex_get_zero_initialized_publisher(void);

/* Keep last 10, reliable, volatile, zero durations, liveliness 0, the default
 * allocator and the middleware's default publisher options. */
nex_publisher_options_t nex_publisher_get_default_options(void);

/* Resolves the topic name for the node and creates the middleware publisher.
 * NEX_RET_INVALID_ARGUMENT for null options, handle, type support or name, or
 * an invalid allocator; NEX_RET_ALREADY_INIT for a handle that already has a
 * record; NEX_RET_NODE_INVALID for an invalid node;
 * NEX_RET_TOPIC_NAME_INVALID for a name that fails expansion or validation;
 * NEX_RET_BAD_ALLOC when memory runs out; NEX_RET_ERROR for any other
 * failure, the middleware's included (the handle stays zero). */
nex_ret_t nex_publisher_init(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const nex_publisher_options_t * options);

/* NEX_RET_PUBLISHER_INVALID for a null handle; NEX_RET_NODE_INVALID for a
 * node that is not valid except context (one without middleware node
 * included); NEX_RET_OK for a handle without record; NEX_RET_ERROR when the
 * middleware destroy failed (the record is freed all the same). After the
 * context was shut down only the client library's record is freed: the
 * shutdown already released the middleware's. */
nex_ret_t nex_publisher_fini(nex_publisher_t * publisher, nex_node_t * node);

bool nex_publisher_is_valid(const nex_publisher_t * publisher);
bool nex_publisher_is_valid_except_context(const nex_publisher_t * publisher);

/* Null unless the record and the middleware publisher are present. */
const char * nex_publisher_get_topic_name(const nex_publisher_t * publisher);
const nex_publisher_options_t * nex_publisher_get_options(const nex_publisher_t * publisher);
const tela_qos_profile_t * nex_publisher_get_actual_qos(const nex_publisher_t * publisher);
nex_context_t * nex_publisher_get_context(const nex_publisher_t * publisher);
/* Needs only the record. */
tela_publisher_t * nex_publisher_get_tela_handle(const nex_publisher_t * publisher);

/* NEX_RET_ERROR for any middleware failure. */
nex_ret_t nex_publish(
  const nex_publisher_t * publisher, const void * message,
  tela_publisher_allocation_t * allocation);
/* NEX_RET_BAD_ALLOC from the middleware stays; its other failures give
 * NEX_RET_ERROR. */
nex_ret_t nex_publish_serialized_message(
  const nex_publisher_t * publisher, const tela_serialized_message_t * serialized_message,
  tela_publisher_allocation_t * allocation);
/* NEX_RET_ERROR for any middleware failure. */
nex_ret_t nex_publish_loaned_message(
  const nex_publisher_t * publisher, void * message, tela_publisher_allocation_t * allocation);
/* The middleware code converted by nex_convert_tela_ret_to_nex_ret. */
nex_ret_t nex_borrow_loaned_message(
  const nex_publisher_t * publisher, const zalidl_message_type_support_t * type_support,
  void ** message);
nex_ret_t nex_return_loaned_message_from_publisher(
  const nex_publisher_t * publisher, void * loaned_message);
/* NEX_RET_ERROR for any middleware failure. */
nex_ret_t nex_publisher_assert_liveliness(const nex_publisher_t * publisher);
/* A negative time-out waits without limit, 0 does not wait. NEX_RET_OK,
 * NEX_RET_TIMEOUT and NEX_RET_UNSUPPORTED pass from the middleware; its other
 * failures give NEX_RET_ERROR. */
nex_ret_t nex_publisher_wait_for_all_acked(const nex_publisher_t * publisher, int64_t timeout);
/* The converted middleware code. */
nex_ret_t nex_publisher_get_subscription_count(
  const nex_publisher_t * publisher, size_t * subscription_count);
/* False for an invalid publisher or when "ZAL_DISABLE_LOANED_MESSAGES" is
 * "1"; else the middleware publisher's flag. */
bool nex_publisher_can_loan_messages(const nex_publisher_t * publisher);

#ifdef __cplusplus
}
#endif

#endif /* NEX__PUBLISHER_H_ */
