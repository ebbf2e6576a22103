#ifndef CORVA__HASH_MAP_H_
#define CORVA__HASH_MAP_H_

#include <stdbool.h>
#include <stddef.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct corva_hash_map_impl_s;

/* A hash map of fixed-size keys and values, copied in and out by value, with
 * separate chaining. The zero handle (impl null) is the uninitialised map.
 * Every function below but init returns CORVA_RET_INVALID_ARGUMENT for null
 * arguments and CORVA_RET_NOT_INITIALIZED for an uninitialised map. */
typedef struct corva_hash_map_s
{
  struct corva_hash_map_impl_s * impl;
} corva_hash_map_t;

/* Hashes the key that the pointer points to. */
typedef size_t (*corva_hash_map_key_hasher_t)(const void * key);

/* Compares two keys given by pointer: 0 when equal. */
typedef int (*corva_hash_map_key_cmp_t)(const void * left, const void * right);

/* djb2 over a NUL-terminated text. The key is a pointer to a text pointer
 * (keys of size sizeof(char *)); only the pointer is copied into the map, so
 * the text must outlive its entry. */
size_t corva_hash_map_string_hash_func(const void * key);

/* strcmp of the texts that the two keys (pointers to text pointers) point to. */
int corva_hash_map_string_cmp_func(const void * left, const void * right);

corva_hash_map_t corva_get_zero_initialized_hash_map(void);

/* CORVA_RET_INVALID_ARGUMENT for a null or already initialised map, a missing
 * function, an invalid allocator, or a zero capacity or size;
 * CORVA_RET_BAD_ALLOC when memory is missing. The allocator is copied. */
corva_ret_t corva_hash_map_init(
  corva_hash_map_t * hash_map, size_t initial_hash_map_capacity, size_t key_size,
  size_t data_size, corva_hash_map_key_hasher_t key_hashing_func,
  corva_hash_map_key_cmp_t key_cmp_func, const corva_allocator_t * allocator);

/* Frees every entry and bucket; the handle becomes zero. */
corva_ret_t corva_hash_map_fini(corva_hash_map_t * hash_map);

corva_ret_t corva_hash_map_get_capacity(const corva_hash_map_t * hash_map, size_t * capacity);
corva_ret_t corva_hash_map_get_size(const corva_hash_map_t * hash_map, size_t * size);

/* Stores a copy of the data under a copy of the key, overwriting the data of
 * an existing key. Doubles the bucket count once the size reaches three
 * quarters of it; when that growth cannot get memory the map keeps its
 * capacity and the call still succeeds. CORVA_RET_BAD_ALLOC when the entry
 * cannot be stored (the map is unchanged). */
corva_ret_t corva_hash_map_set(corva_hash_map_t * hash_map, const void * key, const void * data);

/* Removes the key's entry; CORVA_RET_OK also when the key is absent. */
corva_ret_t corva_hash_map_unset(corva_hash_map_t * hash_map, const void * key);

/* False for null arguments or an uninitialised map. */
bool corva_hash_map_key_exists(const corva_hash_map_t * hash_map, const void * key);

/* Copies the key's data out; CORVA_RET_NOT_FOUND when the key is absent. */
corva_ret_t corva_hash_map_get(const corva_hash_map_t * hash_map, const void * key, void * data);

/* Iteration. With previous_key null, copies out the first entry's key and
 * data. Otherwise the entry whose key equals the content of the key buffer is
 * found (CORVA_RET_NOT_FOUND when absent) and the entry after it is copied
 * out. CORVA_RET_HASH_MAP_NO_MORE_ENTRIES when there is no further entry.
 * Usual loop:
 *   ret = corva_hash_map_get_next_key_and_data(&map, NULL, &key, &data);
 *   while (ret == CORVA_RET_OK) {
 *     ...;
 *     ret = corva_hash_map_get_next_key_and_data(&map, &key, &key, &data);
 *   }
 * The map must not change during the walk. */
corva_ret_t corva_hash_map_get_next_key_and_data(
  const corva_hash_map_t * hash_map, const void * previous_key, void * key, void * data);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__HASH_MAP_H_ */
