#ifndef PIXO_UTILITIES__STRING_UTILITIES_H_
#define PIXO_UTILITIES__STRING_UTILITIES_H_

/* Small helpers over the runtime's character string record
 * (zalidl_runtime_c__String: data, size, capacity).
 *
 * Records go in and come out by value: a function that changes a string
 * returns the new record, which replaces the caller's (the buffer may have
 * moved), so an ignored result warns. All memory comes from the process-wide
 * default allocator of the moment. Every string these functions return keeps
 * size below capacity and a NUL at data[size], or is the zero record (data
 * NULL, size and capacity 0). No state; the error state is never set. */

#include <stddef.h>

#include "corva/macros.h"
#include "zalidl_runtime/string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A new string holding a copy of text: size = its length, capacity one more.
 * The zero record for a NULL text or a failed allocation. */
CORVA_WARN_UNUSED zalidl_runtime_c__String pixo_string_utilities_init(const char * text);

/* A new empty string with room for size characters: size 0, capacity
 * size + 1, every byte zero. The zero record when the allocation fails. */
CORVA_WARN_UNUSED zalidl_runtime_c__String pixo_string_utilities_init_with_size(size_t size);

/* The string holding text instead. The buffer grows to exactly the text's
 * length plus one when the text does not fit; otherwise buffer and capacity
 * stay. text may point into the string itself. For a NULL text or a failed
 * allocation the string comes back unchanged. */
CORVA_WARN_UNUSED zalidl_runtime_c__String pixo_string_utilities_set(
  zalidl_runtime_c__String str, const char * text);

/* The string's data pointer (NULL for the zero record). */
char * pixo_string_utilities_get_c_str(zalidl_runtime_c__String str);

/* The string with text appended. The buffer grows to exactly the new size
 * plus one when the text does not fit (no reserve). text may point into the
 * string itself. For a NULL text or a failed allocation the string comes back
 * unchanged. */
CORVA_WARN_UNUSED zalidl_runtime_c__String pixo_string_utilities_append(
  zalidl_runtime_c__String str, const char * text);

/* The string shortened by n characters (to empty when n exceeds its size);
 * the capacity stays and nothing is freed. */
CORVA_WARN_UNUSED zalidl_runtime_c__String pixo_string_utilities_remove_tail_chars(
  zalidl_runtime_c__String str, size_t n);

/* Frees the buffer through the default allocator and makes *str the zero
 * record. Nothing for NULL; a zero record stays zero. */
void pixo_string_utilities_destroy(zalidl_runtime_c__String * str);

#ifdef __cplusplus
}
#endif

#endif /* PIXO_UTILITIES__STRING_UTILITIES_H_ */
