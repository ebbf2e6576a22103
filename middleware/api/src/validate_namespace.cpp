/*
 * Checks a namespace by running the full topic name rules on it and then applying its own length
 * limit. The single "/" is accepted up front, and the topic check's verdicts are passed on
 * unchanged except for its length verdict. As with topics, a malformed namespace still returns
 * TELA_RET_OK and the verdict is in validation_result.
 */
#include "tela/validate_namespace.h"

#include <cstring>

#include "tela/validate_full_topic_name.h"

#include "name_checks.hpp"

using tela_detail::report;

extern "C" {

tela_ret_t tela_validate_namespace(
  const char * namespace_, int * validation_result, size_t * invalid_index)
{
  return tela_detail::check_terminated(
    tela_validate_namespace_with_size, namespace_, validation_result, invalid_index);
}

tela_ret_t tela_validate_namespace_with_size(
  const char * namespace_,
  size_t namespace_length,
  int * validation_result,
  size_t * invalid_index)
{
  if (namespace_ == nullptr || validation_result == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The root namespace needs this early exit: the topic check would refuse it for ending with a
  // slash.
  if (namespace_length == 1U && namespace_[0] == '/') {
    *validation_result = TELA_NAMESPACE_VALID;
    return TELA_RET_OK;
  }
  // The text up to its NUL is checked, but never beyond the length given: a
  // sized caller may hand over a buffer that is not terminated.
  const void * terminator = std::memchr(namespace_, '\0', namespace_length);
  // With "/a", a NUL and more bytes in the buffer, the NUL is at 2 and two characters are checked.
  // A given length of 0 finds no NUL, stays 0 and ends as the empty verdict.
  const size_t checked_length = terminator == nullptr ?
    namespace_length :
    static_cast<size_t>(static_cast<const char *>(terminator) - namespace_);
  // Local results keep the topic check's verdict away from the caller until it is known to apply
  // to a namespace.
  int topic_result = TELA_TOPIC_VALID;
  size_t topic_index = 0;
  const tela_ret_t ret = tela_validate_full_topic_name_with_size(
    namespace_, checked_length, &topic_result, &topic_index);
  if (ret != TELA_RET_OK) {
    return ret;
  }
  // A topic that is too long has passed all the other topic rules, so that verdict is dropped and
  // the namespace limit below decides alone. The rest are forwarded as numbers, which ties the two
  // sets of constants together: renumbering either one would change what callers see.
  if (topic_result != TELA_TOPIC_VALID && topic_result != TELA_TOPIC_INVALID_TOO_LONG) {
    // Results 1 to 6 of the topic check have the same meaning for a namespace.
    report(validation_result, invalid_index, topic_result, topic_index);
    return TELA_RET_OK;
  }
  if (namespace_length > TELA_NAMESPACE_MAX_NAME_LENGTH) {
    report(
      validation_result, invalid_index, TELA_NAMESPACE_INVALID_TOO_LONG,
      TELA_NAMESPACE_MAX_NAME_LENGTH - 1U);
    return TELA_RET_OK;
  }
  *validation_result = TELA_NAMESPACE_VALID;
  return TELA_RET_OK;
}

const char * tela_namespace_validation_result_string(int validation_result)
{
  switch (validation_result) {
    case TELA_NAMESPACE_VALID:
      return nullptr;
    case TELA_NAMESPACE_INVALID_IS_EMPTY_STRING:
      return "namespace must not be empty";
    case TELA_NAMESPACE_INVALID_NOT_ABSOLUTE:
      return "namespace must be absolute, it must lead with a '/'";
    case TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH:
      return "namespace must not end with a '/', unless only a '/'";
    case TELA_NAMESPACE_INVALID_CONTAINS_UNALLOWED_CHARACTERS:
      return "namespace must not contain characters other than alphanumerics, '_', or '/'";
    case TELA_NAMESPACE_INVALID_CONTAINS_REPEATED_FORWARD_SLASH:
      return "namespace must not contain repeated '/'";
    case TELA_NAMESPACE_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER:
      return "namespace must not have a token that starts with a number";
    case TELA_NAMESPACE_INVALID_TOO_LONG:
      return "namespace should not exceed 'TELA_NAMESPACE_MAX_NAME_LENGTH'";
    default:
      return "unknown result code for tela namespace validation";
  }
}

}  // extern "C"
