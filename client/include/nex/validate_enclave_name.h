#ifndef NEX__VALIDATE_ENCLAVE_NAME_H_
#define NEX__VALIDATE_ENCLAVE_NAME_H_

/* Validation of enclave names: absolute names built like namespaces, but up to
 * NEX_ENCLAVE_NAME_MAX_NAME_LENGTH characters long. */

#include <stddef.h>
#include <stdint.h>

#include "nex/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define NEX_ENCLAVE_NAME_MAX_NAME_LENGTH 255U

/* Results 1 to 6 are the middleware's namespace validation results, passed on
 * with the middleware's index; 7 is the enclave's own length limit. */
typedef int32_t nex_enclave_name_validation_result;
enum
{
  NEX_ENCLAVE_NAME_VALID = 0,
  NEX_ENCLAVE_NAME_EMPTY = 1,
  NEX_ENCLAVE_NAME_NOT_ABSOLUTE = 2,
  NEX_ENCLAVE_NAME_ENDS_WITH_SLASH = 3,
  NEX_ENCLAVE_NAME_BAD_CHARACTER = 4,
  NEX_ENCLAVE_NAME_REPEATED_SLASH = 5,
  NEX_ENCLAVE_NAME_TOKEN_STARTS_WITH_DIGIT = 6,
  NEX_ENCLAVE_NAME_TOO_LONG = 7
};

/* Validates a zero-terminated enclave name. The result goes to
 * *validation_result, the index of the fault to *invalid_index only for an
 * invalid name and only when invalid_index is not null. A malformed name is a
 * result, not an error: returns NEX_RET_INVALID_ARGUMENT for a null name or
 * result pointer, else NEX_RET_OK: the middleware's namespace check under it
 * fails only for null pointers and gives only results this function knows
 * (an unknown one would give NEX_RET_ERROR). */
nex_ret_t nex_validate_enclave_name(
  const char * enclave, int * validation_result, size_t * invalid_index);

/* The same for a name of enclave_length characters; nothing at or past that
 * length is read. */
nex_ret_t nex_validate_enclave_name_with_size(
  const char * enclave,
  size_t enclave_length,
  int * validation_result,
  size_t * invalid_index);

/* The text of a result; null for NEX_ENCLAVE_NAME_VALID. */
const char * nex_enclave_name_validation_result_string(int validation_result);

#ifdef __cplusplus
}
#endif

#endif /* NEX__VALIDATE_ENCLAVE_NAME_H_ */
