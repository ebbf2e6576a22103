#ifndef NEX__GRAPH_H_
#define NEX__GRAPH_H_

/* Graph queries: the nodes, topics and services of the data space beyond a
 * node's own entities, as its middleware sees them. Every query checks its
 * arguments and asks the middleware; middleware codes are converted with
 * nex_convert_tela_ret_to_nex_ret (a middleware that offers no graph answers
 * 3). Every output record must arrive in its zero value and is filled with
 * the middleware's findings; the caller finalises it.
 *
 * Codes shared by every query: 200 for a node that is not valid (its context
 * included) or has no options; 11 for a null output or name, or an invalid
 * allocator. */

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
 * zero gives 11. */
nex_ret_t nex_get_topic_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator, bool no_demangle,
  tela_names_and_types_t * topic_names_and_types);

/* The services with their type names. */
nex_ret_t nex_get_service_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator,
  tela_names_and_types_t * service_names_and_types);

/* What the named node publishes, subscribes to, serves or calls. An empty
 * namespace stands for "/". 11 also for a null node name or namespace; 202
 * for an invalid namespace and 201 for an invalid node name, found before the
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

/* `size` entries without names, each with an empty type array. 11 for a null
 * record or an invalid allocator; 10 when memory runs out. */
nex_ret_t nex_names_and_types_init(
  tela_names_and_types_t * names_and_types, size_t size, corva_allocator_t * allocator);
/* Frees what the record holds. 11 for null. */
nex_ret_t nex_names_and_types_fini(tela_names_and_types_t * names_and_types);

/* The names and namespaces of the nodes the middleware knows. The arrays are
 * filled by the middleware; `allocator` is not used. 11 for a null array or
 * one that holds anything; 201 when a returned name is null or empty, 202
 * when a returned namespace is null. */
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

/* The endpoints of a topic. An info array that is not zero gives its check's
 * code (1, or 11 for null). */
nex_ret_t nex_get_publishers_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * publishers_info);
nex_ret_t nex_get_subscriptions_info_by_topic(
  const nex_node_t * node, corva_allocator_t * allocator, const char * topic_name, bool no_mangle,
  tela_topic_endpoint_info_array_t * subscriptions_info);

/* Whether a server answers the client's service. 11 for a null client or
 * output; 500 for a client without middleware client. */
nex_ret_t nex_service_server_is_available(
  const nex_node_t * node, const nex_client_t * client, bool * is_available);

/* Waits until the topic has at least `count` publishers (subscribers), woken
 * by the node's graph guard condition, for at most `timeout` nanoseconds (a
 * negative timeout waits without limit). `*success` tells whether the count
 * was reached. 0 when it was; 2 when the time ran out; 200 when the node is
 * or becomes invalid; the code of a failing count, wait or clock read (1 for
 * the clock and for a node without graph guard condition). A count of 0
 * succeeds at once. */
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
