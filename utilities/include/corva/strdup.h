#ifndef CORVA__STRDUP_H_
#define CORVA__STRDUP_H_

#include <stddef.h>

#include "corva/allocator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A copy of the text with its NUL, from allocator.allocate. Null for a null
 * text or a failed allocation. */
char * corva_strdup(const char * str, corva_allocator_t allocator);

/* A block of max_length + 1 bytes holding the text's first
 * min(strlen, max_length) characters and a NUL. Null for a null text or a
 * failed allocation. */
char * corva_strndup(const char * str, size_t max_length, corva_allocator_t allocator);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__STRDUP_H_ */
