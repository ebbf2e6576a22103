#ifndef TELA__TOPIC_ENDPOINT_INFO_ARRAY_H_
#define TELA__TOPIC_ENDPOINT_INFO_ARRAY_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "tela/ret_types.h"
#include "tela/topic_endpoint_info.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tela_topic_endpoint_info_array_s
{
  size_t size;
  tela_topic_endpoint_info_t * info_array;
} tela_topic_endpoint_info_array_t;

tela_topic_endpoint_info_array_t tela_get_zero_initialized_topic_endpoint_info_array(void);

/* TELA_RET_OK for a zero array, TELA_RET_ERROR when it holds anything,
 * TELA_RET_INVALID_ARGUMENT for null. */
tela_ret_t tela_topic_endpoint_info_array_check_zero(
  tela_topic_endpoint_info_array_t * topic_endpoint_info_array);

/* `size` zero endpoint infos from the allocator's allocate.
 * TELA_RET_INVALID_ARGUMENT for a null argument or an invalid allocator;
 * TELA_RET_BAD_ALLOC when the allocation gives null (also for size 0). */
tela_ret_t tela_topic_endpoint_info_array_init_with_size(
  tela_topic_endpoint_info_array_t * topic_endpoint_info_array,
  size_t size,
  corva_allocator_t * allocator);

/* Finalises every info, frees the array; size 0. TELA_RET_INVALID_ARGUMENT
 * for a null argument or an invalid allocator. */
tela_ret_t tela_topic_endpoint_info_array_fini(
  tela_topic_endpoint_info_array_t * topic_endpoint_info_array, corva_allocator_t * allocator);

#ifdef __cplusplus
}
#endif

#endif /* TELA__TOPIC_ENDPOINT_INFO_ARRAY_H_ */
