#ifndef TELA__VALIDATE_NAMESPACE_H_
#define TELA__VALIDATE_NAMESPACE_H_

#include <stddef.h>

#include "tela/ret_types.h"
#include "tela/validate_full_topic_name.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TELA_NAMESPACE_VALID 0
#define TELA_NAMESPACE_INVALID_IS_EMPTY_STRING 1
#define TELA_NAMESPACE_INVALID_NOT_ABSOLUTE 2
#define TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH 3
#define TELA_NAMESPACE_INVALID_CONTAINS_UNALLOWED_CHARACTERS 4
#define TELA_NAMESPACE_INVALID_CONTAINS_REPEATED_FORWARD_SLASH 5
#define TELA_NAMESPACE_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER 6
#define TELA_NAMESPACE_INVALID_TOO_LONG 7

/* A namespace leaves room for a '/' and a one-character name below it within
 * the topic name limit. */
#define TELA_NAMESPACE_MAX_NAME_LENGTH (TELA_TOPIC_MAX_NAME_LENGTH - 2U)

/* "/" alone is valid. Otherwise the namespace is checked as a full topic name
 * (the results TELA_NAMESPACE_INVALID_IS_EMPTY_STRING to
 * TELA_NAMESPACE_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER with their index) and
 * then against TELA_NAMESPACE_MAX_NAME_LENGTH (TELA_NAMESPACE_INVALID_TOO_LONG,
 * index 244). Return codes as for node names. */
tela_ret_t tela_validate_namespace(
  const char * namespace_, int * validation_result, size_t * invalid_index);

/* The same for a namespace of namespace_length characters; no character at or
 * beyond namespace_length is read. */
tela_ret_t tela_validate_namespace_with_size(
  const char * namespace_,
  size_t namespace_length,
  int * validation_result,
  size_t * invalid_index);

/* The text of a result; null for TELA_NAMESPACE_VALID. */
const char * tela_namespace_validation_result_string(int validation_result);

#ifdef __cplusplus
}
#endif

#endif /* TELA__VALIDATE_NAMESPACE_H_ */
