#ifndef CORVA__CHAR_ARRAY_H_
#define CORVA__CHAR_ARRAY_H_

#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>

#include "corva/allocator.h"
#include "corva/macros.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A growable character buffer. It may start over caller memory
 * (owns_buffer false); the first growth then moves the content into a buffer
 * of its own, which the array owns from then on.
 * buffer_length counts the bytes in use, the terminating NUL included. */
typedef struct corva_char_array_s
{
  char * buffer;
  bool owns_buffer;
  size_t buffer_length;
  size_t buffer_capacity;
  corva_allocator_t allocator;
} corva_char_array_t;

/* All fields zero, zero allocator. */
corva_char_array_t corva_get_zero_initialized_char_array(void);

/* Every function below answers a null array, or an invalid allocator when it
 * needs one, with CORVA_RET_ERROR, a failed allocation with
 * CORVA_RET_BAD_ALLOC. */

/* Owns its buffer from the start; capacity 0 allocates nothing, otherwise the
 * buffer holds the empty text. On failure the capacity is 0. */
corva_ret_t corva_char_array_init(
  corva_char_array_t * char_array, size_t buffer_capacity, const corva_allocator_t * allocator);

/* Frees an owned buffer (a borrowed one is left alone); buffer null, length and
 * capacity 0. */
corva_ret_t corva_char_array_fini(corva_char_array_t * char_array);

/* Sets the capacity to exactly new_capacity (CORVA_RET_INVALID_ARGUMENT for
 * 0). A borrowed buffer is
 * replaced by an owned one holding the content that fits. When the content is
 * cut, the buffer stays terminated at its last byte. */
corva_ret_t corva_char_array_resize(corva_char_array_t * char_array, size_t new_capacity);

/* Grows to exactly `needed` bytes when the capacity is smaller. */
corva_ret_t corva_char_array_expand_as_needed(corva_char_array_t * char_array, size_t needed);

/* Prints the formatted text into the buffer, growing it to fit.
 * CORVA_RET_ERROR also for a null format or a format that cannot be printed. */
corva_ret_t corva_char_array_vsprintf(
  corva_char_array_t * char_array, const char * format, va_list args);

/* Copies n bytes (no terminator added); length = n.
 * CORVA_RET_INVALID_ARGUMENT for a null src with n above 0. */
corva_ret_t corva_char_array_memcpy(corva_char_array_t * char_array, const char * src, size_t n);

/* Copies the text with its NUL; length = strlen(src) + 1. A null src is
 * CORVA_RET_INVALID_ARGUMENT. */
corva_ret_t corva_char_array_strcpy(corva_char_array_t * char_array, const char * src);

/* Appends at most n characters of src to the text held (a buffer that holds no
 * text yet counts as ""); length = strlen(old text) + n + 1.
 * CORVA_RET_INVALID_ARGUMENT for a null src; CORVA_RET_BAD_ALLOC also when the
 * length would overflow. */
corva_ret_t corva_char_array_strncat(corva_char_array_t * char_array, const char * src, size_t n);

/* Appends the whole text; CORVA_RET_INVALID_ARGUMENT for a null src. */
corva_ret_t corva_char_array_strcat(corva_char_array_t * char_array, const char * src);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__CHAR_ARRAY_H_ */
