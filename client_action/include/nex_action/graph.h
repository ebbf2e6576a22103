#ifndef NEX_ACTION__GRAPH_H_
#define NEX_ACTION__GRAPH_H_

/* Actions in the graph. The data space knows no actions, only their topics
 * and services: every topic whose name ends in "/_action/feedback" stands for
 * one action, named by the topic name without that suffix and typed by the
 * topic's type names without a "_FeedbackMessage" ending. A topic holding the
 * suffix twice is not one (only its first occurrence counts).
 *
 * The output belongs to the caller, who passes it zero and finalises it with
 * nex_names_and_types_fini; every text in it comes from `allocator`. When no
 * action is found the output is left untouched and the result is NEX_RET_OK.
 * The graph comes from outside the device: a null topic name is skipped, a
 * null type name is left out and a missing type list gives an action without
 * types.
 *
 * Codes: NEX_RET_INVALID_ARGUMENT for a null output, before anything is
 * asked; otherwise the client library's graph query code as it is (NEX_RET_
 * NODE_INVALID, NEX_RET_INVALID_ARGUMENT, NEX_RET_UNSUPPORTED with this
 * middleware, which answers no graph query, ...), the output untouched;
 * NEX_RET_BAD_ALLOC when memory runs out (the output is finalised); the code
 * of a failed release of the query's own record (the output finalised). */

#include "corva/allocator.h"
#include "nex/node.h"
#include "nex/types.h"
#include "tela/names_and_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every action in the graph, from all topics. */
nex_ret_t nex_action_get_names_and_types(
  const nex_node_t * node, corva_allocator_t * allocator,
  tela_names_and_types_t * action_names_and_types);

/* The actions the named node serves, from the topics it publishes (a server
 * publishes the feedback topic). An empty namespace stands for "/";
 * NEX_RET_NODE_INVALID_NAME and NEX_RET_NODE_INVALID_NAMESPACE for a name or
 * namespace that fails validation. */
nex_ret_t nex_action_get_server_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * action_names_and_types);

/* The actions the named node uses as a client, from the topics it subscribes
 * to; codes as above. */
nex_ret_t nex_action_get_client_names_and_types_by_node(
  const nex_node_t * node, corva_allocator_t * allocator, const char * node_name,
  const char * node_namespace, tela_names_and_types_t * action_names_and_types);

#ifdef __cplusplus
}
#endif

#endif /* NEX_ACTION__GRAPH_H_ */
