#ifndef CORVA__TYPES_H_
#define CORVA__TYPES_H_

/* Return codes of the core utilities: plain integers, 0 for success. */

#ifdef __cplusplus
extern "C" {
#endif

typedef int corva_ret_t;

#define CORVA_RET_OK 0
/* Unspecified failure, also an operation this configuration does not offer. */
#define CORVA_RET_ERROR 2
#define CORVA_RET_BAD_ALLOC 10
/* A null or out-of-range argument, or an invalid allocator. */
#define CORVA_RET_INVALID_ARGUMENT 11
/* The string map is full and may not grow. */
#define CORVA_RET_NOT_ENOUGH_SPACE 12
/* A container's implementation record is missing. */
#define CORVA_RET_NOT_INITIALIZED 13
#define CORVA_RET_NOT_FOUND 14
#define CORVA_RET_STRING_MAP_ALREADY_INIT 30
#define CORVA_RET_STRING_MAP_INVALID 31
#define CORVA_RET_STRING_KEY_NOT_FOUND 32
#define CORVA_RET_LOGGING_SEVERITY_MAP_INVALID 40
#define CORVA_RET_LOGGING_SEVERITY_STRING_INVALID 41
/* A hash map iteration has passed the last entry. */
#define CORVA_RET_HASH_MAP_NO_MORE_ENTRIES 50

#ifdef __cplusplus
}
#endif

#endif /* CORVA__TYPES_H_ */
