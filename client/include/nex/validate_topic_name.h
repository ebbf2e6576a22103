#ifndef NEX__VALIDATE_TOPIC_NAME_H_
#define NEX__VALIDATE_TOPIC_NAME_H_

/* Validation of topic and service names as an application writes them:
 * relative, private ("~" first) or absolute, with substitutions in braces. */

#include <stddef.h>
#include <stdint.h>

#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t nex_topic_name_validation_result;
enum
{
  NEX_TOPIC_NAME_VALID = 0,
  NEX_TOPIC_NAME_EMPTY = 1,
  NEX_TOPIC_NAME_ENDS_WITH_SLASH = 2,
  NEX_TOPIC_NAME_BAD_CHARACTER = 3,
  NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT = 4,
  NEX_TOPIC_NAME_UNMATCHED_BRACE = 5,
  NEX_TOPIC_NAME_MISPLACED_TILDE = 6,
  NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH = 7,
  NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER = 8,
  NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT = 9
};

/* Validates a zero-terminated name. The first fault found is written to
 * *validation_result; *invalid_index receives the index of the offending
 * character only for an invalid name and only when invalid_index is not null.
 * A malformed name is a result, not an error: returns NEX_RET_INVALID_ARGUMENT
 * for a null name or result pointer, else NEX_RET_OK. */
nex_ret_t nex_validate_topic_name(
  const char * topic_name, int * validation_result, size_t * invalid_index);

/* The same over the first topic_name_length bytes, which need not be
 * zero-terminated; nothing at or past that length is read. */
nex_ret_t nex_validate_topic_name_with_size(
  const char * topic_name,
  size_t topic_name_length,
  int * validation_result,
  size_t * invalid_index);

/* The text of a result; null for NEX_TOPIC_NAME_VALID. */
const char * nex_topic_name_validation_result_string(int validation_result);

#ifdef __cplusplus
}
#endif

#endif /* NEX__VALIDATE_TOPIC_NAME_H_ */
