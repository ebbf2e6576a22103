#ifndef TELA__NAMES_AND_TYPES_H_
#define TELA__NAMES_AND_TYPES_H_

#include <stddef.h>

#include "corva/allocator.h"
#include "corva/string_array.h"
#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Names, each with its type names: types[i] belongs to names.data[i]. */
typedef struct tela_names_and_types_s
{
  corva_string_array_t names;
  /* names.size string arrays, or null. */
  corva_string_array_t * types;
} tela_names_and_types_t;

/* Names the zero string array, types null. */
tela_names_and_types_t tela_get_zero_initialized_names_and_types(void);

/* TELA_RET_OK for a zero record; TELA_RET_INVALID_ARGUMENT for null or a
 * record holding anything. */
tela_ret_t tela_names_and_types_check_zero(tela_names_and_types_t * names_and_types);

/* `size` null names, each with an empty type array. TELA_RET_INVALID_ARGUMENT
 * for a null argument or an invalid allocator, TELA_RET_BAD_ALLOC when memory
 * runs out (nothing is kept). */
tela_ret_t tela_names_and_types_init(
  tela_names_and_types_t * names_and_types, size_t size, corva_allocator_t * allocator);

/* Frees every type array, the types and the names; the record ends zero.
 * TELA_RET_INVALID_ARGUMENT for null, a names allocator that is not valid
 * while types are held, or a name or type array that holds texts without a
 * valid allocator. */
tela_ret_t tela_names_and_types_fini(tela_names_and_types_t * names_and_types);

#ifdef __cplusplus
}
#endif

#endif /* TELA__NAMES_AND_TYPES_H_ */
