#ifndef TELA_DAXWIRE__MEMORY_H_
#define TELA_DAXWIRE__MEMORY_H_

/* The fixed pools of the middleware implementation: one static pool and one
 * static record array per kind of record, zero at load. A pool is initialised
 * once per process; later inits leave it, and its records in use, as they
 * are. Nothing here allocates. Single-threaded: no lock. */

#include <stdbool.h>
#include <stddef.h>

#include "tela_daxwire/types.h"

#ifdef __cplusplus
extern "C" {
#endif

extern tela_daxce_mempool_t session_memory;
extern tela_daxce_mempool_t static_buffer_memory;
extern tela_daxce_mempool_t node_memory;
extern tela_daxce_mempool_t subscription_memory;
extern tela_daxce_mempool_t publisher_memory;
extern tela_daxce_mempool_t service_memory;
extern tela_daxce_mempool_t client_memory;
extern tela_daxce_mempool_t topics_memory;
extern tela_daxce_mempool_t init_options_memory;
extern tela_daxce_mempool_t wait_set_memory;
extern tela_daxce_mempool_t guard_condition_memory;

extern tela_context_impl_t custom_sessions[TELA_DAXCE_MAX_SESSIONS];
extern tela_init_options_impl_t custom_init_options[TELA_DAXCE_MAX_INIT_OPTIONS];

/* The record arrays of the other pools. A pool built with size 0 (an
 * application without services, say) has no array and costs no memory; the
 * TELA_DAXCE_..._ARRAY names give the array, or null for such a pool. */
#if TELA_DAXCE_MAX_SAMPLE_BUFFERS > 0
extern tela_daxce_static_input_buffer_t custom_static_buffers[TELA_DAXCE_MAX_SAMPLE_BUFFERS];
#define TELA_DAXCE_STATIC_BUFFER_ARRAY custom_static_buffers
#else
#define TELA_DAXCE_STATIC_BUFFER_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_NODES > 0
extern tela_daxce_node_t custom_nodes[TELA_DAXCE_MAX_NODES];
#define TELA_DAXCE_NODE_ARRAY custom_nodes
#else
#define TELA_DAXCE_NODE_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_SUBSCRIPTIONS > 0
extern tela_daxce_subscription_t custom_subscriptions[TELA_DAXCE_MAX_SUBSCRIPTIONS];
#define TELA_DAXCE_SUBSCRIPTION_ARRAY custom_subscriptions
#else
#define TELA_DAXCE_SUBSCRIPTION_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_PUBLISHERS > 0
extern tela_daxce_publisher_t custom_publishers[TELA_DAXCE_MAX_PUBLISHERS];
#define TELA_DAXCE_PUBLISHER_ARRAY custom_publishers
#else
#define TELA_DAXCE_PUBLISHER_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_SERVICES > 0
extern tela_daxce_service_t custom_services[TELA_DAXCE_MAX_SERVICES];
#define TELA_DAXCE_SERVICE_ARRAY custom_services
#else
#define TELA_DAXCE_SERVICE_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_CLIENTS > 0
extern tela_daxce_client_t custom_clients[TELA_DAXCE_MAX_CLIENTS];
#define TELA_DAXCE_CLIENT_ARRAY custom_clients
#else
#define TELA_DAXCE_CLIENT_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_TOPICS > 0
extern tela_daxce_topic_t custom_topics[TELA_DAXCE_MAX_TOPICS];
#define TELA_DAXCE_TOPIC_ARRAY custom_topics
#else
#define TELA_DAXCE_TOPIC_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_WAIT_SETS > 0
extern tela_daxce_wait_set_t custom_wait_set[TELA_DAXCE_MAX_WAIT_SETS];
#define TELA_DAXCE_WAIT_SET_ARRAY custom_wait_set
#else
#define TELA_DAXCE_WAIT_SET_ARRAY NULL
#endif
#if TELA_DAXCE_MAX_GUARD_CONDITIONS > 0
extern tela_daxce_guard_condition_t custom_guard_condition[TELA_DAXCE_MAX_GUARD_CONDITIONS];
#define TELA_DAXCE_GUARD_CONDITION_ARRAY custom_guard_condition
#else
#define TELA_DAXCE_GUARD_CONDITION_ARRAY NULL
#endif

/* Moves the head of the free list to the head of the in-use list and returns
 * it; null when no record is free (or for a null pool). */
tela_daxce_mempool_item_t * get_memory(tela_daxce_mempool_t * memory);
/* Moves an item in use to the head of the free list. An item that is not in
 * the pool's in-use list is left alone. */
void put_memory(tela_daxce_mempool_t * memory, tela_daxce_mempool_item_t * item);
/* Whether a record is free. */
bool has_memory(const tela_daxce_mempool_t * memory);
/* Whether the item is in the pool's in-use list. */
bool tela_daxce_is_in_use(const tela_daxce_mempool_t * memory, const void * item);

/* Pool initialisers: nothing happens for count 0 or a pool already
 * initialised; otherwise every record of the array is pushed, in index order,
 * onto the free list, which therefore hands out the last record first. */
void tela_daxce_init_session_memory(
  tela_daxce_mempool_t * memory, tela_context_impl_t * array, size_t count);
void tela_daxce_init_static_input_buffer_memory(
  tela_daxce_mempool_t * memory, tela_daxce_static_input_buffer_t * array, size_t count);
void tela_daxce_init_node_memory(
  tela_daxce_mempool_t * memory, tela_daxce_node_t * array, size_t count);
void tela_daxce_init_subscription_memory(
  tela_daxce_mempool_t * memory, tela_daxce_subscription_t * array, size_t count);
void tela_daxce_init_publisher_memory(
  tela_daxce_mempool_t * memory, tela_daxce_publisher_t * array, size_t count);
void tela_daxce_init_service_memory(
  tela_daxce_mempool_t * memory, tela_daxce_service_t * array, size_t count);
void tela_daxce_init_client_memory(
  tela_daxce_mempool_t * memory, tela_daxce_client_t * array, size_t count);
void tela_daxce_init_topic_memory(
  tela_daxce_mempool_t * memory, tela_daxce_topic_t * array, size_t count);
void tela_daxce_init_init_options_impl_memory(
  tela_daxce_mempool_t * memory, tela_init_options_impl_t * array, size_t count);
void tela_daxce_init_wait_set_memory(
  tela_daxce_mempool_t * memory, tela_daxce_wait_set_t * array, size_t count);
void tela_daxce_init_guard_condition_memory(
  tela_daxce_mempool_t * memory, tela_daxce_guard_condition_t * array, size_t count);

/* Return a record to its pool; the topic's owner becomes null. Null is
 * accepted. */
void tela_daxce_fini_session_memory(tela_context_impl_t * session);
void tela_daxce_fini_topic_memory(tela_daxce_topic_t * topic);

/* For a handle of another implementation, nothing. Otherwise the handle's
 * identifier is cleared and, when its `data` is set, that record goes back to
 * its pool and `data` is cleared (a node record also loses its context; a
 * subscription, service or client record also its buffered payloads). Null
 * is accepted. */
void tela_daxce_fini_node_memory(tela_node_t * node);
void tela_daxce_fini_publisher_memory(tela_publisher_t * publisher);
void tela_daxce_fini_subscription_memory(tela_subscription_t * subscription);
void tela_daxce_fini_service_memory(tela_service_t * service);
void tela_daxce_fini_client_memory(tela_client_t * client);

/* ---- Sample buffers ---------------------------------------------------------
 * A received sample, request or reply waits in a buffer of the pool
 * static_buffer_memory, owned by its subscription, service or client record,
 * until a take consumes it, its lifespan runs out or its entity goes. The
 * in-use list keeps arrival order: the most recent arrival heads it. */

/* The buffer for a new payload of `owner`, chosen by its history: a free
 * buffer while the owner holds fewer than `depth` samples (or depth is 0),
 * null when none is free; at its depth keep-last (and the system default)
 * overwrites the owner's oldest sample, while keep-all takes nothing. An
 * overwritten buffer moves to the head of the in-use list. Null: no room for
 * the payload now. */
tela_daxce_static_input_buffer_t * tela_daxce_get_static_input_buffer_for_entity(
  void * owner, tela_qos_profile_t qos);
/* The owner's oldest buffered payload (smallest time stamp; among equal
 * stamps the earliest arrival), or null. */
tela_daxce_static_input_buffer_t * tela_daxce_find_static_input_buffer_by_owner(
  const void * owner);
/* Drops every buffered payload older than its owner's lifespan (30 s for a
 * lifespan of 0), stamped later than the agent's time now, or whose owner no
 * longer exists. */
void tela_daxce_clean_expired_static_input_buffer(void);
/* The number of buffers in use that `owner` owns. */
size_t tela_daxce_count_static_input_buffer_for_entity(const void * owner);

/* Returns to the pool every sample buffer in use whose owner is `owner`. */
void tela_daxce_release_static_input_buffers_of(const void * owner);
/* Returns to the pool every sample buffer in use that belongs to an entity of
 * `context`, or to an entity that no longer exists. */
void tela_daxce_release_static_input_buffers_of_context(const tela_context_impl_t * context);

#ifdef __cplusplus
}
#endif

#endif /* TELA_DAXWIRE__MEMORY_H_ */
