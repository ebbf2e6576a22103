/*
 * Checks an absolute topic name against a fixed sequence of rules and reports the first one
 * broken, with the index of the offending character. The return code only says whether the
 * arguments were usable: a badly formed name still returns TELA_RET_OK, and the verdict is in
 * validation_result. The terminated form goes through a shared helper to the sized form, which
 * holds the rules, and a separate function turns a verdict into text.
 */
#include "tela/validate_full_topic_name.h"

#include "name_checks.hpp"

using tela_detail::is_digit;
using tela_detail::is_name_character;
using tela_detail::report;

extern "C" {

tela_ret_t tela_validate_full_topic_name(
  const char * topic_name, int * validation_result, size_t * invalid_index)
{
  return tela_detail::check_terminated(
    tela_validate_full_topic_name_with_size, topic_name, validation_result, invalid_index);
}

tela_ret_t tela_validate_full_topic_name_with_size(
  const char * topic_name,
  size_t topic_name_length,
  int * validation_result,
  size_t * invalid_index)
{
  if (topic_name == nullptr || validation_result == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (topic_name_length == 0) {
    report(validation_result, invalid_index, TELA_TOPIC_INVALID_IS_EMPTY_STRING, 0);
    return TELA_RET_OK;
  }
  if (topic_name[0] != '/') {
    report(validation_result, invalid_index, TELA_TOPIC_INVALID_NOT_ABSOLUTE, 0);
    return TELA_RET_OK;
  }
  // The length is at least 1 from here on, so this subtraction cannot wrap.
  const size_t last = topic_name_length - 1U;
  // This also refuses the name "/" alone, with index 0.
  if (topic_name[last] == '/') {
    report(validation_result, invalid_index, TELA_TOPIC_INVALID_ENDS_WITH_FORWARD_SLASH, last);
    return TELA_RET_OK;
  }
  for (size_t i = 0; i < topic_name_length; ++i) {
    if (!is_name_character(topic_name[i]) && topic_name[i] != '/') {
      report(validation_result, invalid_index, TELA_TOPIC_INVALID_CONTAINS_UNALLOWED_CHARACTERS, i);
      return TELA_RET_OK;
    }
  }
  // One pass, so whichever of the two token faults comes first decides. The
  // last character is not a '/', so every '/' seen here has a successor.
  for (size_t i = 0; i < last; ++i) {
    if (topic_name[i] != '/') {
      continue;
    }
    // For "/a//b" the slash at 2 is followed by another, so index 3 is reported: the second slash,
    // not the first.
    if (topic_name[i + 1U] == '/') {
      report(
        validation_result, invalid_index, TELA_TOPIC_INVALID_CONTAINS_REPEATED_FORWARD_SLASH,
        i + 1U);
      return TELA_RET_OK;
    }
    // For "/a/1b" the slash at 2 is followed by a digit, which gives index 3.
    if (is_digit(topic_name[i + 1U])) {
      report(
        validation_result, invalid_index, TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER, i + 1U);
      return TELA_RET_OK;
    }
  }
  // Length comes last, so a name that is too long and also malformed gets the other verdict. The
  // namespace check depends on this: "too long" tells it that every other rule has passed. The
  // index is that of the last character that would still fit.
  if (topic_name_length > TELA_TOPIC_MAX_NAME_LENGTH) {
    report(
      validation_result, invalid_index, TELA_TOPIC_INVALID_TOO_LONG,
      TELA_TOPIC_MAX_NAME_LENGTH - 1U);
    return TELA_RET_OK;
  }
  *validation_result = TELA_TOPIC_VALID;
  return TELA_RET_OK;
}

const char * tela_full_topic_name_validation_result_string(int validation_result)
{
  switch (validation_result) {
    case TELA_TOPIC_VALID:
      // A valid name has no message, so callers must expect null here.
      return nullptr;
    case TELA_TOPIC_INVALID_IS_EMPTY_STRING:
      return "topic name must not be empty";
    case TELA_TOPIC_INVALID_NOT_ABSOLUTE:
      return "topic name must be absolute, it must lead with a '/'";
    case TELA_TOPIC_INVALID_ENDS_WITH_FORWARD_SLASH:
      return "topic name must not end with a '/'";
    case TELA_TOPIC_INVALID_CONTAINS_UNALLOWED_CHARACTERS:
      return "topic name must not contain characters other than alphanumerics, '_', or '/'";
    case TELA_TOPIC_INVALID_CONTAINS_REPEATED_FORWARD_SLASH:
      return "topic name must not contain repeated '/'";
    case TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER:
      return "topic name must not have a token that starts with a number";
    case TELA_TOPIC_INVALID_TOO_LONG:
      return "topic length should not exceed '255U - 8U'";
    default:
      // The text is compared by callers as it stands, misspelling included.
      return "unknown result code for tlea topic name validation";
  }
}

}  // extern "C"
