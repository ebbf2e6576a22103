#ifndef TELA__VALIDATE_FULL_TOPIC_NAME_H_
#define TELA__VALIDATE_FULL_TOPIC_NAME_H_

#include <stddef.h>

#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TELA_TOPIC_VALID 0
#define TELA_TOPIC_INVALID_IS_EMPTY_STRING 1
#define TELA_TOPIC_INVALID_NOT_ABSOLUTE 2
#define TELA_TOPIC_INVALID_ENDS_WITH_FORWARD_SLASH 3
#define TELA_TOPIC_INVALID_CONTAINS_UNALLOWED_CHARACTERS 4
#define TELA_TOPIC_INVALID_CONTAINS_REPEATED_FORWARD_SLASH 5
#define TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER 6
#define TELA_TOPIC_INVALID_TOO_LONG 7

/* Room is left for the prefixes that the data space adds to a topic name. */
#define TELA_TOPIC_MAX_NAME_LENGTH (255U - 8U)

/* Checks, in this order: empty (index 0), not starting with '/' (index 0),
 * ending with '/' (index of the last character), a character other than A-Z,
 * a-z, 0-9, '_' or '/' (index of the first), then in one scan from the start
 * a '/' followed by '/' (index of the second) or by a digit (index of the
 * digit), and longer than TELA_TOPIC_MAX_NAME_LENGTH (index 246). Results and
 * return codes as for node names. */
tela_ret_t tela_validate_full_topic_name(
  const char * topic_name, int * validation_result, size_t * invalid_index);

/* The same over the first topic_name_length characters. */
tela_ret_t tela_validate_full_topic_name_with_size(
  const char * topic_name,
  size_t topic_name_length,
  int * validation_result,
  size_t * invalid_index);

/* The text of a result; null for TELA_TOPIC_VALID. */
const char * tela_full_topic_name_validation_result_string(int validation_result);

#ifdef __cplusplus
}
#endif

#endif /* TELA__VALIDATE_FULL_TOPIC_NAME_H_ */
