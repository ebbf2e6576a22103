#ifndef CORVA__PROCESS_H_
#define CORVA__PROCESS_H_

#include "corva/allocator.h"

#ifdef __cplusplus
extern "C" {
#endif

int corva_get_pid(void);

/* A new text, from allocator.allocate, holding the last path component of the
 * name the process was invoked by. Null for an invalid allocator, an unknown
 * name, or when memory runs out. */
char * corva_get_executable_name(corva_allocator_t allocator);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__PROCESS_H_ */
