#ifndef NEX__NODE_OPTIONS_H_
#define NEX__NODE_OPTIONS_H_

#include <stdbool.h>

#include "corva/allocator.h"
#include "nex/types.h"
#include "tela/qos_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A node's options, owned by the caller and copied by the node. The reserved
 * settings are carried along and read by nothing. */
typedef struct nex_node_options_s
{
  /* Allocates the node's record and everything the node owns. */
  corva_allocator_t allocator;
  /* True by default. */
  bool reserved_setting_a;
  /* False by default. */
  bool reserved_setting_b;
  /* All fields zero by default. */
  tela_qos_profile_t reserved_qos;
} nex_node_options_t;

/* The default allocator, the first reserved setting true, the second false and
 * a zero QoS profile. */
nex_node_options_t nex_node_get_default_options(void);

/* Copies every field. NEX_RET_INVALID_ARGUMENT when either is null or both are
 * the same record. The allocator is not checked. */
nex_ret_t nex_node_options_copy(const nex_node_options_t * options, nex_node_options_t * options_out);

/* The options own nothing. NEX_RET_INVALID_ARGUMENT for null options or an
 * invalid allocator. */
nex_ret_t nex_node_options_fini(nex_node_options_t * options);

/* Reads "ZAL_DISABLE_LOANED_MESSAGES": true exactly when it is "1".
 * NEX_RET_INVALID_ARGUMENT for a null output, else NEX_RET_OK: reading the
 * environment fails only for a null argument. */
nex_ret_t nex_get_disable_loaned_message(bool * disable_loaned_message);

#ifdef __cplusplus
}
#endif

#endif /* NEX__NODE_OPTIONS_H_ */
