#ifndef CORVA__ERROR_HANDLING_H_
#define CORVA__ERROR_HANDLING_H_

#include <stdbool.h>
#include <stddef.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The process-wide error state. This configuration keeps no text: message and
 * file are always empty. The layers never set it; they report failures by
 * return code and clear it after a failed call. */
typedef struct corva_error_state_s
{
  char message[1];
  char file[1];
  size_t line_number;
} corva_error_state_t;

/* The error text, returned by value. Holds one character without terminator:
 * read it as text only after corva_error_is_set() gave true. */
typedef struct corva_error_string_s
{
  char str[1];
} corva_error_string_t;

/* CORVA_RET_OK at once when already initialised; CORVA_RET_INVALID_ARGUMENT
 * for an invalid allocator (only checked, never used); otherwise clears the
 * state and returns CORVA_RET_OK. */
corva_ret_t corva_initialize_error_handling_thread_local_storage(corva_allocator_t allocator);

/* Records an error at the given line. Does nothing when either text is null. */
void corva_set_error_state(const char * error_string, const char * file, size_t line_number);

bool corva_error_is_set(void);

const corva_error_state_t * corva_get_error_state(void);

/* "e" (unterminated) when no error is set; otherwise the stored, empty, text. */
corva_error_string_t corva_get_error_string(void);

void corva_reset_error(void);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__ERROR_HANDLING_H_ */
