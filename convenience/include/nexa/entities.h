#ifndef NEXA__ENTITIES_H_
#define NEXA__ENTITIES_H_

/* One call per node, publisher, client, service and timer, with the layer's
 * default QoS or the caller's. Each writes the client library's zero value
 * into the caller's record first, then calls the client library. Results:
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT when a required pointer is null
 * (nothing touched); otherwise the client library's code unchanged, with the
 * error state cleared (e.g. NEX_RET_NODE_INVALID_NAME, NEX_RET_NODE_INVALID,
 * NEX_RET_TOPIC_NAME_INVALID, NEX_RET_SERVICE_NAME_INVALID, NEX_RET_BAD_ALLOC,
 * NEX_RET_ERROR). Every pointer is required unless said otherwise. */

#include <stdint.h>

#include "nex/client.h"
#include "nex/node.h"
#include "nex/node_options.h"
#include "nex/publisher.h"
#include "nex/service.h"
#include "nex/timer.h"
#include "nex/types.h"
#include "nexa/support.h"
#include "tela/qos_profile.h"
#include "zalidl_runtime/type_support.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A node on the support's context with the client library's default node
 * options. */
nex_ret_t nexa_node_init_default(
  nex_node_t * node, const char * name, const char * namespace_, nexa_support_t * support);

/* The same with the caller's node options. */
nex_ret_t nexa_node_init_with_options(
  nex_node_t * node, const char * name, const char * namespace_, nexa_support_t * support,
  const nex_node_options_t * node_options);

/* Keep last 10, reliable, volatile. */
nex_ret_t nexa_publisher_init_default(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name);

/* Keep last 5, best effort, volatile. */
nex_ret_t nexa_publisher_init_best_effort(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name);

/* With a copy of the caller's QoS profile. */
nex_ret_t nexa_publisher_init(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const tela_qos_profile_t * qos_profile);

/* Keep last 10, reliable, volatile. */
nex_ret_t nexa_client_init_default(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name);

/* Keep last 10 (not the 5 of the best-effort publisher), best effort,
 * volatile. */
nex_ret_t nexa_client_init_best_effort(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name);

/* With a copy of the caller's QoS profile. */
nex_ret_t nexa_client_init(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const tela_qos_profile_t * qos_profile);

/* A service with a copy of the caller's QoS profile over the client library's
 * default service options. The service keeps its own copy of the name, so the
 * caller may reuse the text's buffer at once. */
nex_ret_t nexa_service_init(
  nex_service_t * service, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const tela_qos_profile_t * qos_profile);

/* A timer on the support's steady clock and context, with a copy of the
 * support's allocator. The period and the callback are the client library's
 * to check (NEX_RET_INVALID_ARGUMENT for a negative period; the callback may
 * be null). */
nex_ret_t nexa_timer_init_default(
  nex_timer_t * timer, nexa_support_t * support, int64_t period, nex_timer_callback_t callback);

#ifdef __cplusplus
}
#endif

#endif /* NEXA__ENTITIES_H_ */
