#ifndef NEX__REMAP_H_
#define NEX__REMAP_H_

/* Remapping rules: a rule names what it matches (optionally only for one node)
 * and what replaces it. The node's own (local) rules are searched first, then
 * the process's (global) rules; the first match wins. */

#include <stdint.h>

#include "corva/allocator.h"
#include "corva/string_map.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bits of a rule's type. */
#define NEX_REMAP_TOPIC_NAME 1
#define NEX_REMAP_SERVICE_NAME 2
#define NEX_REMAP_NODE_NAME 4
#define NEX_REMAP_NAMESPACE 8

/* One rule. The library has no parser that makes rules, so the application
 * fills the record: every text it holds is allocated with `allocator`, and
 * nex_remap_fini frees them with it. */
typedef struct nex_remap_impl_s
{
  /* A set of NEX_REMAP_* bits. */
  int32_t type;
  /* When set, the rule applies only to the node of that name. */
  char * node_name;
  /* The name to match (topic and service rules), as written by a user; it is
   * expanded for the node before it is compared. */
  char * match;
  /* The new name. */
  char * replacement;
  corva_allocator_t allocator;
} nex_remap_impl_t;

typedef struct nex_remap_s
{
  nex_remap_impl_t * impl;
} nex_remap_t;

/* Parsed arguments; for remapping only their rules matter. Zero value: impl
 * null. */
typedef struct nex_arguments_impl_s nex_arguments_impl_t;
typedef struct nex_arguments_s
{
  nex_arguments_impl_t * impl;
} nex_arguments_t;

/* The rules held by a set of arguments, searched in array order. */
struct nex_arguments_impl_s
{
  nex_remap_t * remap_rules;
  int num_remap_rules;
};

nex_remap_t nex_get_zero_initialized_remap(void);

/* Sets *output_rule to the first of the num_rules rules that applies to a name
 * of one of the kinds in type_bitmask on this node, or to null when none does
 * (then NEX_RET_OK). A topic or service rule's match is expanded for the node
 * before it is compared with `name` (which must be fully qualified); with a
 * null name no such rule matches. A rule whose match fails to expand is
 * skipped, except that NEX_RET_NODE_INVALID_NAME,
 * NEX_RET_NODE_INVALID_NAMESPACE and NEX_RET_BAD_ALLOC are returned at once.
 * Rules without implementation are skipped. NEX_RET_INVALID_ARGUMENT for a
 * null node name or output, or null rules with num_rules above 0. */
nex_ret_t nex_remap_first_match(
  nex_remap_t * remap_rules,
  int num_rules,
  int type_bitmask,
  const char * name,
  const char * node_name,
  const char * node_namespace,
  const corva_string_map_t * substitutions,
  corva_allocator_t allocator,
  nex_remap_t ** output_rule);

/* Remaps a name with the local rules, then the global ones (arguments without
 * implementation count as absent). *output_name is a new text allocated with
 * `allocator`, or null when no rule matches (then NEX_RET_OK). The search's
 * failure codes are passed on (see nex_remap_first_match). A matching topic or
 * service rule gives the expansion of its replacement (its failure code;
 * NEX_RET_ERROR for a null result); a node-name or namespace rule a copy of
 * its replacement (NEX_RET_ERROR when the replacement is null, the allocator
 * invalid or the copy fails). NEX_RET_INVALID_ARGUMENT for a null node name or
 * output, or when neither set of arguments is present. */
nex_ret_t nex_remap_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  int type_bitmask,
  const char * name,
  const char * node_name,
  const char * node_namespace,
  const corva_string_map_t * substitutions,
  corva_allocator_t allocator,
  char ** output_name);

/* nex_remap_name for a fully qualified topic or service name with the default
 * substitutions, and its codes. NEX_RET_INVALID_ARGUMENT also for a null name
 * or output or an invalid allocator; NEX_RET_ERROR when the substitution map
 * cannot be made or finalised. */
nex_ret_t nex_remap_topic_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * topic_name,
  const char * node_name,
  const char * node_namespace,
  corva_allocator_t allocator,
  char ** output_name);

nex_ret_t nex_remap_service_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * service_name,
  const char * node_name,
  const char * node_namespace,
  corva_allocator_t allocator,
  char ** output_name);

/* nex_remap_name for the node's name or namespace, and its codes.
 * NEX_RET_INVALID_ARGUMENT also for an invalid allocator. */
nex_ret_t nex_remap_node_name(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * node_name,
  corva_allocator_t allocator,
  char ** output_name);

nex_ret_t nex_remap_node_namespace(
  const nex_arguments_t * local_arguments,
  const nex_arguments_t * global_arguments,
  const char * node_name,
  corva_allocator_t allocator,
  char ** output_namespace);

/* Deep copy with the rule's allocator. NEX_RET_INVALID_ARGUMENT for a null
 * rule or output, a rule without implementation or with an invalid allocator,
 * or an output that already has one; NEX_RET_BAD_ALLOC when memory runs out
 * (the output stays zero). */
nex_ret_t nex_remap_copy(const nex_remap_t * rule, nex_remap_t * rule_out);

/* Frees the rule's texts and record. NEX_RET_INVALID_ARGUMENT for null or a
 * rule with an invalid allocator (it is kept); NEX_RET_ERROR for a rule
 * without implementation. */
nex_ret_t nex_remap_fini(nex_remap_t * remap);

#ifdef __cplusplus
}
#endif

#endif /* NEX__REMAP_H_ */
