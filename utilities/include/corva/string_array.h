#ifndef CORVA__STRING_ARRAY_H_
#define CORVA__STRING_ARRAY_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An array of `size` owned texts (entries may be null), all allocated with
 * `allocator`. */
typedef struct corva_string_array_s
{
  size_t size;
  char ** data;
  corva_allocator_t allocator;
} corva_string_array_t;

/* Size 0, data null, zero allocator. */
corva_string_array_t corva_get_zero_initialized_string_array(void);

/* `size` null entries. CORVA_RET_INVALID_ARGUMENT for a null argument or an
 * invalid allocator, CORVA_RET_BAD_ALLOC when the entries cannot be
 * allocated. */
corva_ret_t corva_string_array_init(
  corva_string_array_t * string_array, size_t size, const corva_allocator_t * allocator);

/* Frees every text and the entries; size 0. CORVA_RET_OK for an array without
 * data; CORVA_RET_INVALID_ARGUMENT for null, or for data with an invalid
 * allocator. */
corva_ret_t corva_string_array_fini(corva_string_array_t * string_array);

/* New entries are null; texts beyond a smaller size are freed.
 * CORVA_RET_INVALID_ARGUMENT for null or an invalid allocator; on failure
 * (CORVA_RET_BAD_ALLOC) nothing changes. */
corva_ret_t corva_string_array_resize(corva_string_array_t * string_array, size_t new_size);

/* Stores in *result the first non-zero strcmp over the common entries,
 * otherwise -1, 0 or 1 by the sizes. CORVA_RET_INVALID_ARGUMENT for a null
 * argument or an array without data, CORVA_RET_ERROR for a null entry. */
corva_ret_t corva_string_array_cmp(
  const corva_string_array_t * lhs, const corva_string_array_t * rhs, int * result);

/* A qsort comparison of two `char *` entries; a null text sorts last. */
int corva_string_array_sort_compare(const void * lhs, const void * rhs);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__STRING_ARRAY_H_ */
