#ifndef NEX__NODE_H_
#define NEX__NODE_H_

/* The node handle and name resolution for a node. */

#include <stdbool.h>

#include "corva/allocator.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The context a node belongs to (defined with the context). */
struct nex_context_s;

/* The node's implementation record, private to the library. */
typedef struct nex_node_impl_s nex_node_impl_t;

/* A node, owned by the caller. Zero value: context and impl null. */
typedef struct nex_node_s
{
  /* Not owned. */
  struct nex_context_s * context;
  nex_node_impl_t * impl;
} nex_node_t;

/* Turns input_name, as an application writes it for this node, into the fully
 * qualified name: expansion with the default (empty) substitutions, then the
 * middleware's full topic name check. On success *output_name receives a new
 * text allocated with `allocator` that the caller frees with it.
 * Returns 11 for a null node or output; NEX_RET_ERROR for a node without
 * implementation or middleware node; the expansion's code (11, 10, 103, 105,
 * 201, 202) when it fails; NEX_RET_TOPIC_NAME_INVALID for a name whose
 * expansion or final check fails, NEX_RET_SERVICE_NAME_INVALID instead when
 * is_service is true; 10 or NEX_RET_ERROR when the substitution map cannot be
 * made. */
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
