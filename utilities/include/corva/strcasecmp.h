#ifndef CORVA__STRCASECMP_H_
#define CORVA__STRCASECMP_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Case-insensitive comparison stored in *value; returns 0, or -1 (nothing
 * stored) when any pointer is null. */
int corva_strcasecmp(const char * s1, const char * s2, int * value);
int corva_strncasecmp(const char * s1, const char * s2, size_t n, int * value);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__STRCASECMP_H_ */
