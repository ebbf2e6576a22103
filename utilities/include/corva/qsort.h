#ifndef CORVA__QSORT_H_
#define CORVA__QSORT_H_

#include <stddef.h>

#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sorts count items of `size` bytes with the platform's quicksort.
 * CORVA_RET_INVALID_ARGUMENT for a null comparison; CORVA_RET_OK without
 * touching anything for fewer than 2 items; CORVA_RET_INVALID_ARGUMENT for
 * null items. */
corva_ret_t corva_qsort(
  void * ptr, size_t count, size_t size, int (*comp)(const void *, const void *));

#ifdef __cplusplus
}
#endif

#endif /* CORVA__QSORT_H_ */
