/*
 * Sorts through std::qsort after checking arguments; fewer than two elements need no sorting, so
 * ptr may then be null.
 */
#include "corva/qsort.h"

#include <cstdlib>

extern "C" {

corva_ret_t corva_qsort(
  void * ptr, size_t count, size_t size, int (*comp)(const void *, const void *))
{
  if (comp == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (count < 2) {
    return CORVA_RET_OK;
  }
  if (ptr == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  std::qsort(ptr, count, size, comp);
  return CORVA_RET_OK;
}

}  // extern "C"
