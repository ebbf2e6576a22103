#ifndef CORVA__SNPRINTF_H_
#define CORVA__SNPRINTF_H_

#include <stdarg.h>
#include <stddef.h>

#include "corva/macros.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The platform's bounded printer. A null buffer with size 0 asks for the
 * length only. A null format, a null buffer with a non-zero size, or a buffer
 * with size 0 set errno to EINVAL and return -1. */
int corva_snprintf(char * buffer, size_t buffer_size, const char * format, ...)
  CORVA_PRINTF_ATTRIBUTE(3, 4);

int corva_vsnprintf(char * buffer, size_t buffer_size, const char * format, va_list args)
  CORVA_PRINTF_ATTRIBUTE(3, 0);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__SNPRINTF_H_ */
