/*
 * Judges an enclave name by running the middleware's namespace check on it and translating the
 * outcome. The unsized entry point measures the string and hands over to the sized one, whose
 * return code says whether a verdict was reached, while the verdict itself goes out through
 * validation_result. Length is the one rule decided here, because the two kinds of name have
 * different limits. The last function turns a verdict into a message.
 */
#include "nex/validate_enclave_name.h"

#include <cstring>

#include "tela/validate_namespace.h"

static_assert(sizeof(int) == sizeof(nex_enclave_name_validation_result),
  "results travel through an int");
// The enclave results 1 to 6 are the namespace results, passed on unchanged.
static_assert(NEX_ENCLAVE_NAME_EMPTY == TELA_NAMESPACE_INVALID_IS_EMPTY_STRING, "same meaning");
static_assert(NEX_ENCLAVE_NAME_NOT_ABSOLUTE == TELA_NAMESPACE_INVALID_NOT_ABSOLUTE, "same meaning");
static_assert(
  NEX_ENCLAVE_NAME_ENDS_WITH_SLASH == TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH,
  "same meaning");
static_assert(
  NEX_ENCLAVE_NAME_BAD_CHARACTER == TELA_NAMESPACE_INVALID_CONTAINS_UNALLOWED_CHARACTERS,
  "same meaning");
static_assert(
  NEX_ENCLAVE_NAME_REPEATED_SLASH == TELA_NAMESPACE_INVALID_CONTAINS_REPEATED_FORWARD_SLASH,
  "same meaning");
static_assert(
  NEX_ENCLAVE_NAME_TOKEN_STARTS_WITH_DIGIT == TELA_NAMESPACE_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER,
  "same meaning");

extern "C" {

nex_ret_t nex_validate_enclave_name(
  const char * enclave, int * validation_result, size_t * invalid_index)
{
  // std::strlen needs a real string, so null is refused before the length is taken. A null
  // validation_result is left to the sized variant.
  if (enclave == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_validate_enclave_name_with_size(
    enclave, std::strlen(enclave), validation_result, invalid_index);
}

// A faulty name still returns NEX_RET_OK. With another return code neither output is written.
// invalid_index may be null, and after a valid name it keeps whatever the caller had in it.
nex_ret_t nex_validate_enclave_name_with_size(
  const char * enclave,
  size_t enclave_length,
  int * validation_result,
  size_t * invalid_index)
{
  if (enclave == nullptr || validation_result == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The sized namespace check reads nothing at or past enclave_length, so a
  // caller may pass a buffer that is not terminated.
  int result = TELA_NAMESPACE_VALID;
  // Locals take the middleware's answer, so the caller's outputs stay untouched until the verdict
  // is settled.
  size_t index = 0;
  const tela_ret_t ret = tela_validate_namespace_with_size(enclave, enclave_length, &result, &index);
  if (ret != TELA_RET_OK) {
    return nex_convert_tela_ret_to_nex_ret(ret);
  }
  switch (result) {
    case TELA_NAMESPACE_VALID:
      *validation_result = NEX_ENCLAVE_NAME_VALID;
      return NEX_RET_OK;
    case TELA_NAMESPACE_INVALID_IS_EMPTY_STRING:
    case TELA_NAMESPACE_INVALID_NOT_ABSOLUTE:
    case TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH:
    case TELA_NAMESPACE_INVALID_CONTAINS_UNALLOWED_CHARACTERS:
    case TELA_NAMESPACE_INVALID_CONTAINS_REPEATED_FORWARD_SLASH:
    case TELA_NAMESPACE_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER:
      *validation_result = result;
      if (invalid_index != nullptr) {
        *invalid_index = index;
      }
      return NEX_RET_OK;
    // The comparison is strict: a name exactly at the enclave limit is valid. The middleware's
    // index is dropped here, since it refers to the namespace limit.
    case TELA_NAMESPACE_INVALID_TOO_LONG:
      // Too long for a namespace; an enclave name may be longer, up to its own
      // limit.
      if (enclave_length > NEX_ENCLAVE_NAME_MAX_NAME_LENGTH) {
        *validation_result = NEX_ENCLAVE_NAME_TOO_LONG;
        // Points at the last character that still fits, not at the first one beyond the limit.
        if (invalid_index != nullptr) {
          *invalid_index = NEX_ENCLAVE_NAME_MAX_NAME_LENGTH - 1U;
        }
      } else {
        *validation_result = NEX_ENCLAVE_NAME_VALID;
      }
      return NEX_RET_OK;
    default:
      return NEX_RET_ERROR;
  }
}

// Null means valid, so test for it before printing. The other results are string literals, which
// the caller must not free.
const char * nex_enclave_name_validation_result_string(int validation_result)
{
  switch (validation_result) {
    case NEX_ENCLAVE_NAME_VALID:
      return nullptr;
    case NEX_ENCLAVE_NAME_EMPTY:
      return "context name must not be empty";
    case NEX_ENCLAVE_NAME_NOT_ABSOLUTE:
      return "context name must be absolute, it must lead with a '/'";
    case NEX_ENCLAVE_NAME_ENDS_WITH_SLASH:
      return "context name must not end with a '/', unless only a '/'";
    case NEX_ENCLAVE_NAME_BAD_CHARACTER:
      return "context name must not contain characters other than alphanumerics, '_', or '/'";
    case NEX_ENCLAVE_NAME_REPEATED_SLASH:
      return "context name must not contain repeated '/'";
    case NEX_ENCLAVE_NAME_TOKEN_STARTS_WITH_DIGIT:
      return "context name must not have a token that starts with a number";
    case NEX_ENCLAVE_NAME_TOO_LONG:
      return "context name should not exceed 'NEX_ENCLAVE_NAME_MAX_NAME_LENGTH'";
    default:
      return "unknown result code for nex context name validation";
  }
}

}  // extern "C"
