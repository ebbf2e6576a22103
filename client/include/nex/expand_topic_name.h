#ifndef NEX__EXPAND_TOPIC_NAME_H_
#define NEX__EXPAND_TOPIC_NAME_H_

/* Expansion of a topic or service name, as an application writes it, into the
 * fully qualified name for a node. */

#include "corva/allocator.h"
#include "corva/string_map.h"
#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Expands input_topic_name for the node of the given name and namespace:
 * - an absolute name without braces is copied;
 * - a leading "~" becomes the namespace and the node name ("~/x" on node n in
 *   namespace /a gives /a/n/x);
 * - every "{key}" is replaced in one left-to-right pass: "{node}" by the node
 *   name, "{ns}" and "{namespace}" by the namespace, any other key by its value
 *   in `substitutions`; inserted text is never searched again, so a value that
 *   holds braces is kept as it is;
 * - a name that is still relative gets the namespace and "/" in front.
 * The finished name is not checked again (resolution does that).
 * On success *output_topic_name receives a new text allocated with `allocator`
 * that the caller frees with it.
 * Returns NEX_RET_INVALID_ARGUMENT for a null argument or an invalid
 * allocator, with the output untouched. Every other failure sets the output
 * to null:
 * NEX_RET_TOPIC_NAME_INVALID for an input that fails nex_validate_topic_name;
 * NEX_RET_NODE_INVALID_NAME / NEX_RET_NODE_INVALID_NAMESPACE for a node name or
 * namespace that fails the middleware's checks; NEX_RET_UNKNOWN_SUBSTITUTION
 * for a key without value and NEX_RET_BAD_ALLOC when memory runs out or the
 * name would pass 2047 characters while a namespace is put in front. */
nex_ret_t nex_expand_topic_name(
  const char * input_topic_name,
  const char * node_name,
  const char * node_namespace,
  const corva_string_map_t * substitutions,
  corva_allocator_t allocator,
  char ** output_topic_name);

/* The default substitutions: none. Adds nothing to the map and returns
 * NEX_RET_OK; NEX_RET_INVALID_ARGUMENT for a null map. */
nex_ret_t nex_get_default_topic_name_substitutions(corva_string_map_t * string_map);

#ifdef __cplusplus
}
#endif

#endif /* NEX__EXPAND_TOPIC_NAME_H_ */
