#ifndef CORVA__UINT8_ARRAY_H_
#define CORVA__UINT8_ARRAY_H_

#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A growable byte buffer. */
typedef struct corva_uint8_array_s
{
  uint8_t * buffer;
  size_t buffer_length;
  size_t buffer_capacity;
  corva_allocator_t allocator;
} corva_uint8_array_t;

corva_uint8_array_t corva_get_zero_initialized_uint8_array(void);

/* CORVA_RET_INVALID_ARGUMENT for a null array or invalid allocator; capacity
 * 0 allocates nothing; CORVA_RET_BAD_ALLOC, with length and capacity 0, when
 * the allocation fails. */
corva_ret_t corva_uint8_array_init(
  corva_uint8_array_t * uint8_array, size_t buffer_capacity, const corva_allocator_t * allocator);

/* Frees the buffer; every field but the allocator zero.
 * CORVA_RET_INVALID_ARGUMENT for null or an invalid allocator. */
corva_ret_t corva_uint8_array_fini(corva_uint8_array_t * uint8_array);

/* CORVA_RET_INVALID_ARGUMENT for null, a capacity of 0 or an invalid
 * allocator. On failure (CORVA_RET_BAD_ALLOC) the old buffer is freed and the
 * array left empty. */
corva_ret_t corva_uint8_array_resize(corva_uint8_array_t * uint8_array, size_t new_capacity);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__UINT8_ARRAY_H_ */
