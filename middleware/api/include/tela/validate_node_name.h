#ifndef TELA__VALIDATE_NODE_NAME_H_
#define TELA__VALIDATE_NODE_NAME_H_

#include <stddef.h>

#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TELA_NODE_NAME_VALID 0
#define TELA_NODE_NAME_INVALID_IS_EMPTY_STRING 1
#define TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS 2
#define TELA_NODE_NAME_INVALID_STARTS_WITH_NUMBER 3
#define TELA_NODE_NAME_INVALID_TOO_LONG 4

#define TELA_NODE_NAME_MAX_NAME_LENGTH 255U

/* Checks, in this order: empty (index 0), a character other than A-Z, a-z,
 * 0-9 or '_' (index of the first), a leading digit (index 0), longer than
 * TELA_NODE_NAME_MAX_NAME_LENGTH (index 254). The result goes to
 * *validation_result; the index, when invalid_index is not null, only for an
 * invalid name. Returns TELA_RET_INVALID_ARGUMENT for a null name or result
 * pointer, else TELA_RET_OK. */
tela_ret_t tela_validate_node_name(
  const char * node_name, int * validation_result, size_t * invalid_index);

/* The same over the first node_name_length characters. */
tela_ret_t tela_validate_node_name_with_size(
  const char * node_name,
  size_t node_name_length,
  int * validation_result,
  size_t * invalid_index);

/* The text of a result; null for TELA_NODE_NAME_VALID. */
const char * tela_node_name_validation_result_string(int validation_result);

#ifdef __cplusplus
}
#endif

#endif /* TELA__VALIDATE_NODE_NAME_H_ */
