#ifndef NEXA_PARAMETER__MEMORY_H_
#define NEXA_PARAMETER__MEMORY_H_

/* Everything a parameter server will ever use, allocated at once through the
 * default allocator, and its release. Server creation and destruction call
 * these; an application may call them itself on a cleared server record.
 *
 * Normal mode: N = max_parameters stored parameters and descriptors, every
 * request and response holds N elements, every text buffer 50 bytes.
 * Low-memory mode: N stored parameters and descriptors without descriptor
 * names or texts, one element per request and response, and the list
 * response's names share the store's name buffers. In both modes the
 * event's parameter sequences only ever point into the store. */

#include "nex/node.h"
#include "nex/types.h"
#include "nexa_parameter/server.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Normal-mode preparation; reads notify_changes from the server record and
 * uses the node only for the event's node name (copied). Every step runs
 * whatever the earlier ones gave. NEX_RET_OK; NEX_RET_ERROR when any
 * allocation failed (release with nexa_parameter_server_fini_memory);
 * NEX_RET_INVALID_ARGUMENT for a null argument (nothing prepared). */
nex_ret_t init_parameter_server_memory(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options);

/* Low-memory preparation; the event's node record refers to the node's own
 * name text. Results as above; release with
 * nexa_parameter_server_fini_memory_low. */
nex_ret_t init_parameter_server_memory_low(
  nexa_parameter_server_t * server, nex_node_t * node, const nexa_parameter_options_t * options);

/* Release everything the matching preparation allocated, also after a
 * preparation that failed part-way, and nothing it did not (shared texts and
 * the store entries the event points at stay). Sizes and capacities become
 * 0. Nothing for null. */
void nexa_parameter_server_fini_memory(nexa_parameter_server_t * server);
void nexa_parameter_server_fini_memory_low(nexa_parameter_server_t * server);

#ifdef __cplusplus
}
#endif

#endif /* NEXA_PARAMETER__MEMORY_H_ */
