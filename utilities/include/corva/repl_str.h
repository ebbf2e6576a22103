#ifndef CORVA__REPL_STR_H_
#define CORVA__REPL_STR_H_

#include "corva/allocator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new text, allocated with `allocator`, in which every non-overlapping
 * occurrence of `from` (searched left to right) is replaced by `to`. Without
 * an occurrence, or with an empty `from`, a copy. Null for a null argument, an
 * invalid allocator, or when memory runs out. */
char * corva_repl_str(
  const char * str, const char * from, const char * to, const corva_allocator_t * allocator);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__REPL_STR_H_ */
