#ifndef CORVA__FORMAT_STRING_H_
#define CORVA__FORMAT_STRING_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "corva/macros.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new text, allocated with allocator.allocate (free it with its
 * deallocate), holding the formatted text. Null for an invalid allocator, a
 * null format, a formatting error, a failed allocation, and when the text and
 * its NUL need more than `limit` bytes: a silently cut name could address
 * another entity. */
char * corva_format_string_limit(
  corva_allocator_t allocator, size_t limit, const char * format, ...)
  CORVA_PRINTF_ATTRIBUTE(3, 4);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__FORMAT_STRING_H_ */
