#ifndef NEX__NODE_H_
#define NEX__NODE_H_

/* Nodes: the named members of the data space through which an application
 * creates its publishers, subscriptions, clients and services. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/guard_condition.h"
#include "nex/node_options.h"
#include "nex/types.h"
#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The node's implementation record, private to the library. */
typedef struct nex_node_impl_s nex_node_impl_t;

/* A node, owned by the caller. Zero value: context and impl null. */
typedef struct nex_node_s
{
  /* Not owned. */
  struct nex_context_s * context;
  nex_node_impl_t * impl;
} nex_node_t;

nex_node_t nex_get_zero_initialized_node(void);

/* Validates the name and namespace (an empty namespace is "/", one without a
 * leading "/" gets one), creates the middleware node and wraps its graph guard
 * condition. NEX_RET_INVALID_ARGUMENT for a null node, name, namespace,
 * context or options, or an invalid allocator; NEX_RET_ALREADY_INIT for a node
 * that already has a record; NEX_RET_NOT_INIT for a context that is not
 * valid; NEX_RET_NODE_INVALID_NAME for an invalid name,
 * NEX_RET_NODE_INVALID_NAMESPACE for an invalid namespace, the converted
 * middleware code when either check cannot run (the node is untouched);
 * NEX_RET_BAD_ALLOC when the namespace cannot be prefixed or the record
 * allocated; NEX_RET_ERROR for every later failure, memory included, after
 * which the node is in its zero value. */
nex_ret_t nex_node_init(
  nex_node_t * node, const char * name, const char * namespace_, nex_context_t * context,
  const nex_node_options_t * options);

/* Destroys the middleware node (unless the context's shutdown already did)
 * and frees the node's record; the context pointer stays. NEX_RET_NODE_INVALID
 * for a null node; NEX_RET_OK for a node without record; NEX_RET_ERROR when
 * the middleware destroy or the graph guard condition's fini failed (every
 * step runs regardless). */
nex_ret_t nex_node_fini(nex_node_t * node);

/* Node, record and middleware node present. */
bool nex_node_is_valid_except_context(const nex_node_t * node);
/* As above, and the node's context valid. */
bool nex_node_is_valid(const nex_node_t * node);

/* Accessors: null (or 0) for a null node, a node without record and, except
 * for nex_node_get_tela_handle, a node without middleware node. */
const char * nex_node_get_name(const nex_node_t * node);
const char * nex_node_get_namespace(const nex_node_t * node);
const char * nex_node_get_fully_qualified_name(const nex_node_t * node);
const nex_node_options_t * nex_node_get_options(const nex_node_t * node);
tela_node_t * nex_node_get_tela_handle(const nex_node_t * node);
const nex_guard_condition_t * nex_node_get_graph_guard_condition(const nex_node_t * node);
/* Always null in this system. */
const char * nex_node_get_logger_name(const nex_node_t * node);
/* The context's instance id; 0 when the node is not valid except context. */
uint32_t nex_node_get_nex_instance_id(const nex_node_t * node);

/* The context's domain id. NEX_RET_NODE_INVALID for a node that is not valid
 * (its context included); NEX_RET_INVALID_ARGUMENT for a null output or a
 * context without record. */
nex_ret_t nex_node_get_domain_id(const nex_node_t * node, size_t * domain_id);

/* A new text allocated with `allocator`: the node name for the root
 * namespace, else the namespace without its leading "/" and with every "/"
 * turned into ".", then ".", then the name (cam in /robot/front gives
 * robot.front.cam). Null on any failure. */
char * nex_create_node_logger_name(
  const char * node_name, const char * node_namespace, const corva_allocator_t * allocator);

/* Turns input_name, as an application writes it for this node, into the fully
 * qualified name: expansion with the default (empty) substitutions, then the
 * middleware's full topic name check. On success *output_name receives a new
 * text allocated with `allocator` that the caller frees with it.
 * Returns NEX_RET_INVALID_ARGUMENT for a null node or output; NEX_RET_ERROR
 * for a node without implementation or middleware node; the code of
 * nex_expand_topic_name when the expansion fails; NEX_RET_TOPIC_NAME_INVALID
 * for a name whose expansion or final check fails, NEX_RET_SERVICE_NAME_INVALID
 * instead when is_service is true; NEX_RET_BAD_ALLOC or NEX_RET_ERROR when the
 * substitution map cannot be made; NEX_RET_ERROR when the final check cannot
 * run or the map cannot be finalised. */
nex_ret_t nex_node_resolve_name(
  const nex_node_t * node,
  const char * input_name,
  corva_allocator_t allocator,
  bool is_service,
  char ** output_name);

#ifdef __cplusplus
}
#endif

#endif /* NEX__NODE_H_ */
