#ifndef CORVA__ARRAY_LIST_H_
#define CORVA__ARRAY_LIST_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct corva_array_list_impl_s;

/* A growable array of fixed-size elements, copied in and out by value. The
 * zero handle (impl null) is the uninitialised list. Every function but init
 * returns CORVA_RET_INVALID_ARGUMENT for a null handle and
 * CORVA_RET_NOT_INITIALIZED for an uninitialised one. */
typedef struct corva_array_list_s
{
  struct corva_array_list_impl_s * impl;
} corva_array_list_t;

corva_array_list_t corva_get_zero_initialized_array_list(void);

/* CORVA_RET_INVALID_ARGUMENT for a null list, an invalid allocator, a zero
 * capacity or element size, or a list that is already initialised;
 * CORVA_RET_BAD_ALLOC when memory is missing or the block size would overflow.
 * The allocator is copied. */
corva_ret_t corva_array_list_init(
  corva_array_list_t * array_list, size_t initial_capacity, size_t data_size,
  const corva_allocator_t * allocator);

/* Frees the element block and the implementation; the handle becomes zero. */
corva_ret_t corva_array_list_fini(corva_array_list_t * array_list);

/* Copies data_size bytes from data to the end, doubling the capacity when
 * full (CORVA_RET_BAD_ALLOC, list unchanged, when that fails).
 * CORVA_RET_INVALID_ARGUMENT for null data. */
corva_ret_t corva_array_list_add(corva_array_list_t * array_list, const void * data);

/* Copy one element in or out. CORVA_RET_INVALID_ARGUMENT for null data or an
 * index not below the size. */
corva_ret_t corva_array_list_set(corva_array_list_t * array_list, size_t index, const void * data);
corva_ret_t corva_array_list_get(const corva_array_list_t * array_list, size_t index, void * data);

/* Removes one element; the ones after it move down. CORVA_RET_INVALID_ARGUMENT
 * for an index not below the size. */
corva_ret_t corva_array_list_remove(corva_array_list_t * array_list, size_t index);

/* CORVA_RET_INVALID_ARGUMENT for a null size. */
corva_ret_t corva_array_list_get_size(const corva_array_list_t * array_list, size_t * size);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__ARRAY_LIST_H_ */
