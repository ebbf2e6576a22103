#ifndef CORVA__STRERROR_H_
#define CORVA__STRERROR_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the text of the current errno into the buffer, cut and terminated at
 * its last byte. Nothing is written for a null buffer or size 0. */
void corva_strerror(char * buffer, size_t buffer_length);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__STRERROR_H_ */
