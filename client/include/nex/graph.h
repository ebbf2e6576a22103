#ifndef NEX__GRAPH_H_
#define NEX__GRAPH_H_

/* Graph queries: the nodes, topics and services of the data space beyond a
 * node's own entities, as its middleware sees them. Every query checks its
 * arguments and asks the middleware; middleware codes are converted with
 * nex_convert_tela_ret_to_nex_ret (a middleware that offers no graph answers
 * NEX_RET_UNSUPPORTED). Every output record must arrive in its zero value and
 * is filled with the middleware's findings; the caller finalises it.
 *
 * Codes shared by every query: NEX_RET_NODE_INVALID for a node that is not
 * valid (its context included) or has no options; NEX_RET_INVALID_ARGUMENT
 * for a null output or name, or an invalid allocator. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/string_array.h"
#include "nex/client.h"
#include "nex/node.h"
#include "nex/types.h"
#include "tela/names_and_types.h"
#include "tela/topic_endpoint_info_array.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The topics with their type names. A names-and-types record that is not
 * zero gives NEX_RET_INVALID_ARGUMENT, here and in every query below that
 * fills one. */
nex_ret_t nex_get_topic_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle,
  tela_names_and_types_t * topic_names_and_types);

/* The services with their type names. */
nex_ret_t nex_get_service_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator,
  tela_names_and_types_t * service_names_and_types);

/* What the named node publishes, subscribes to, serves or calls. An empty
 * namespace stands for "/". NEX_RET_INVALID_ARGUMENT also for a null node
 * name or namespace; NEX_RET_NODE_INVALID_NAMESPACE for an invalid namespace
 * and NEX_RET_NODE_INVALID_NAME for an invalid node name, found before the
 * middleware is asked. */
nex_ret_t nex_get_publisher_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * topic_names_and_types);
nex_ret_t nex_get_subscriber_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * topic_names_and_types);
nex_ret_t nex_get_service_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types);
nex_ret_t nex_get_client_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * service_names_and_types);

/* `size` entries without names, each with an empty type array.
 * NEX_RET_INVALID_ARGUMENT for a null record or an invalid allocator;
 * NEX_RET_BAD_ALLOC when memory runs out; else the converted middleware
 * code. */
nex_ret_t nex_names_and_types_init(
  tela_names_and_types_t * names_and_types, size_t size, corva_allocator_t * allocator);
/* Frees what the record holds. NEX_RET_INVALID_ARGUMENT for null; else the
 * converted middleware code. */
nex_ret_t nex_names_and_types_fini(tela_names_and_types_t * names_and_types);

/* The names and namespaces of the nodes the middleware knows. The arrays are
 * filled by the middleware; `allocator` is not used. NEX_RET_INVALID_ARGUMENT
 * for a null array or one that holds anything; NEX_RET_NODE_INVALID_NAME when
 * a returned name is null or empty, NEX_RET_NODE_INVALID_NAMESPACE when a
 * returned namespace is null or there are not as many namespaces as names. */
nex_ret_t nex_get_node_names(
  const nex_node_t * node, corva_allocator_t allocator, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces);
/* The same with each node's enclave; the returned texts are not checked. */
nex_ret_t nex_get_node_names_with_enclaves(
  const nex_node_t * node, corva_allocator_t allocator, corva_string_array_t * node_names,
  corva_string_array_t * node_namespaces, corva_string_array_t * enclaves);

/* How many publishers or subscriptions the topic has. */
nex_ret_t nex_count_publishers(const nex_node_t * node, const char * topic_name, size_t * count);
nex_ret_t nex_count_subscribers(const nex_node_t * node, const char * topic_name, size_t * count);

/* The endpoints of a topic. An info array that is not zero gives
 * NEX_RET_ERROR, a null one NEX_RET_INVALID_ARGUMENT. */
nex_ret_t nex_get_publishers_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * publishers_info);
nex_ret_t nex_get_subscriptions_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * subscriptions_info);

/* Whether a server answers the client's service. NEX_RET_INVALID_ARGUMENT
 * for a null client or output; NEX_RET_CLIENT_INVALID for a client without
 * middleware client. */
nex_ret_t nex_service_server_is_available(
  const nex_node_t * node, const nex_client_t * client, bool * is_available);

/* Waits until the topic has at least `count` publishers (subscribers), woken
 * by the node's graph guard condition, for at most `timeout` nanoseconds (a
 * negative timeout waits without limit). `*success` tells whether the count
 * was reached. NEX_RET_OK when it was; NEX_RET_TIMEOUT when the time ran out;
 * NEX_RET_NODE_INVALID when the node is or becomes invalid; the converted
 * code of a failing count; the code of a failing wait-set call (init, add,
 * clear, nex_wait); NEX_RET_ERROR when the system clock cannot be read or the
 * node has no graph guard condition. The first failure is the one returned: a
 * failing fini of the wait set is reported only when nothing failed before it
 * (then also after a success, with `*success` true). A count of 0 succeeds at
 * once. */
nex_ret_t nex_wait_for_publishers(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name,
  const size_t count, int64_t timeout, bool * success);
nex_ret_t nex_wait_for_subscribers(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name,
  const size_t count, int64_t timeout, bool * success);

#ifdef __cplusplus
}
#endif

#endif /* NEX__GRAPH_H_ */
