#ifndef CORVA__STRING_MAP_H_
#define CORVA__STRING_MAP_H_

#include <stdbool.h>
#include <stddef.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct corva_string_map_impl_s;

/* A map from texts to texts. Keys and values are copied in and owned by the
 * map. Entries sit in slots; removing one leaves a hole that a later new key
 * fills. The zero handle (impl null) is the uninitialised map. Unless stated
 * otherwise functions return CORVA_RET_INVALID_ARGUMENT for null arguments and
 * CORVA_RET_STRING_MAP_INVALID for a map without implementation. */
typedef struct corva_string_map_s
{
  struct corva_string_map_impl_s * impl;
} corva_string_map_t;

corva_string_map_t corva_get_zero_initialized_string_map(void);

/* CORVA_RET_INVALID_ARGUMENT for a null map or an invalid allocator;
 * CORVA_RET_STRING_MAP_ALREADY_INIT when the map is already initialised;
 * CORVA_RET_BAD_ALLOC when memory is missing (the handle stays zero). The
 * allocator is copied. */
corva_ret_t corva_string_map_init(
  corva_string_map_t * string_map, size_t initial_capacity, corva_allocator_t allocator);

/* Frees every key and value; the handle becomes zero. CORVA_RET_OK for an
 * uninitialised map, CORVA_RET_INVALID_ARGUMENT for null. */
corva_ret_t corva_string_map_fini(corva_string_map_t * string_map);

corva_ret_t corva_string_map_get_capacity(
  const corva_string_map_t * string_map, size_t * capacity);
corva_ret_t corva_string_map_get_size(const corva_string_map_t * string_map, size_t * size);

/* Sets the number of slots. Never below the number of entries: a smaller
 * request is raised to it, and a shrink first moves the entries, in slot
 * order, to the front so none is lost. 0 frees the slots of an empty map.
 * CORVA_RET_BAD_ALLOC when memory is missing or the size would overflow (map
 * unchanged). */
corva_ret_t corva_string_map_reserve(corva_string_map_t * string_map, size_t capacity);

/* Removes every entry; the capacity stays. */
corva_ret_t corva_string_map_clear(corva_string_map_t * string_map);

/* Stores a copy of value under key without growing: an existing key's value
 * is replaced; a new key takes the first free slot, CORVA_RET_NOT_ENOUGH_SPACE
 * when there is none. CORVA_RET_BAD_ALLOC when a copy fails (the map is
 * unchanged). */
corva_ret_t corva_string_map_set_no_resize(
  corva_string_map_t * string_map, const char * key, const char * value);

/* As corva_string_map_set_no_resize, but a full map doubles its capacity (1
 * when it is 0) and the set is tried once more; CORVA_RET_BAD_ALLOC when the
 * growth fails. */
corva_ret_t corva_string_map_set(
  corva_string_map_t * string_map, const char * key, const char * value);

/* Frees the key's entry; its slot becomes a hole. CORVA_RET_STRING_KEY_NOT_FOUND
 * when the key is absent. */
corva_ret_t corva_string_map_unset(corva_string_map_t * string_map, const char * key);

/* False for null arguments or an uninitialised map. */
bool corva_string_map_key_exists(const corva_string_map_t * string_map, const char * key);

/* As corva_string_map_key_exists for the key made of the first key_length
 * characters of key (fewer when key ends sooner); reads no further. */
bool corva_string_map_key_existsn(
  const corva_string_map_t * string_map, const char * key, size_t key_length);

/* The value stored under key (owned by the map, valid until the entry
 * changes), or null. */
const char * corva_string_map_get(const corva_string_map_t * string_map, const char * key);

/* As corva_string_map_get for the first key_length characters of key. */
const char * corva_string_map_getn(
  const corva_string_map_t * string_map, const char * key, size_t key_length);

/* Walks the stored keys in slot order. With null, the first key; otherwise
 * key must be a pointer this function returned (not an equal text), and the
 * key after it is returned. Null at the end, for a pointer the map does not
 * hold, or for an empty map. */
const char * corva_string_map_get_next_key(
  const corva_string_map_t * string_map, const char * key);

/* Sets every entry of source into destination, in slot order, growing the
 * destination as corva_string_map_set does. CORVA_RET_STRING_MAP_INVALID when
 * either map has no implementation. A failing set stops the copy with its
 * code; the entries set before it stay. */
corva_ret_t corva_string_map_copy(
  const corva_string_map_t * source, corva_string_map_t * destination);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__STRING_MAP_H_ */
