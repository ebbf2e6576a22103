#ifndef TELA__ALLOCATORS_H_
#define TELA__ALLOCATORS_H_

#include <stddef.h>

#include "tela/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Blocks and handle records from the process-wide default allocator, fetched
 * afresh at each call. Every block is zero-filled; null when the allocation
 * fails. Free each with its own free function (null is accepted). */
void * tela_allocate(size_t size);
void tela_free(void * pointer);

tela_node_t * tela_node_allocate(void);
void tela_node_free(tela_node_t * node);

tela_publisher_t * tela_publisher_allocate(void);
void tela_publisher_free(tela_publisher_t * publisher);

tela_subscription_t * tela_subscription_allocate(void);
void tela_subscription_free(tela_subscription_t * subscription);

tela_guard_condition_t * tela_guard_condition_allocate(void);
void tela_guard_condition_free(tela_guard_condition_t * guard_condition);

tela_client_t * tela_client_allocate(void);
void tela_client_free(tela_client_t * client);

tela_service_t * tela_service_allocate(void);
void tela_service_free(tela_service_t * service);

tela_wait_set_t * tela_wait_set_allocate(void);
void tela_wait_set_free(tela_wait_set_t * wait_set);

#ifdef __cplusplus
}
#endif

#endif /* TELA__ALLOCATORS_H_ */
