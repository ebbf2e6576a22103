#ifndef TELA__RET_TYPES_H_
#define TELA__RET_TYPES_H_

#include <stdint.h>

#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes of the middleware interface: plain integers, 0 for success. */
typedef int32_t tela_ret_t;

#define TELA_RET_OK 0
/* Failure; also: nothing to take, an unknown handle. */
#define TELA_RET_ERROR 1
/* Nothing ready, or the agent did not confirm in time. */
#define TELA_RET_TIMEOUT 2
/* The implementation does not offer the operation. */
#define TELA_RET_UNSUPPORTED 3
#define TELA_RET_BAD_ALLOC 10
/* A null or malformed argument. */
#define TELA_RET_INVALID_ARGUMENT 11
/* The handle belongs to another middleware implementation. */
#define TELA_RET_INCORRECT_TELA_IMPLEMENTATION 12
/* The node named in a graph query does not exist (graph queries only). */
#define TELA_RET_NODE_NAME_NON_EXISTENT 203

/* CORVA_RET_OK, CORVA_RET_BAD_ALLOC and CORVA_RET_INVALID_ARGUMENT become
 * TELA_RET_OK, TELA_RET_BAD_ALLOC and TELA_RET_INVALID_ARGUMENT; every other
 * code becomes TELA_RET_ERROR. */
tela_ret_t tela_convert_corva_ret_to_tela_ret(corva_ret_t corva_ret);

#ifdef __cplusplus
}
#endif

#endif /* TELA__RET_TYPES_H_ */
