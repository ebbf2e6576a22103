/*
 * Checks a node name, which is a single token without slashes, and reports the first broken rule
 * with the index where it was found. The terminated form reaches the sized form through a shared
 * helper, and the sized form tests for empty, then characters, then the leading digit, then
 * length. A refused name still returns TELA_RET_OK; only unusable arguments give an error code.
 */
#include "tela/validate_node_name.h"

#include "name_checks.hpp"

using tela_detail::is_digit;
using tela_detail::is_name_character;
using tela_detail::report;

extern "C" {

tela_ret_t tela_validate_node_name(
  const char * node_name, int * validation_result, size_t * invalid_index)
{
  return tela_detail::check_terminated(
    tela_validate_node_name_with_size, node_name, validation_result, invalid_index);
}

tela_ret_t tela_validate_node_name_with_size(
  const char * node_name,
  size_t node_name_length,
  int * validation_result,
  size_t * invalid_index)
{
  if (node_name == nullptr || validation_result == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (node_name_length == 0) {
    report(validation_result, invalid_index, TELA_NODE_NAME_INVALID_IS_EMPTY_STRING, 0);
    return TELA_RET_OK;
  }
  // The whole name is scanned before the leading digit is looked at, so "9-a" is reported for the
  // '-' at index 1 and not for the 9.
  for (size_t i = 0; i < node_name_length; ++i) {
    if (!is_name_character(node_name[i])) {
      report(
        validation_result, invalid_index, TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS, i);
      return TELA_RET_OK;
    }
  }
  // Reading the first character is fine here because the empty name has already returned.
  if (is_digit(node_name[0])) {
    report(validation_result, invalid_index, TELA_NODE_NAME_INVALID_STARTS_WITH_NUMBER, 0);
    return TELA_RET_OK;
  }
  // A name of exactly the maximum length passes; the first excess character is one past the index
  // reported.
  if (node_name_length > TELA_NODE_NAME_MAX_NAME_LENGTH) {
    report(
      validation_result, invalid_index, TELA_NODE_NAME_INVALID_TOO_LONG,
      TELA_NODE_NAME_MAX_NAME_LENGTH - 1U);
    return TELA_RET_OK;
  }
  *validation_result = TELA_NODE_NAME_VALID;
  return TELA_RET_OK;
}

const char * tela_node_name_validation_result_string(int validation_result)
{
  switch (validation_result) {
    case TELA_NODE_NAME_VALID:
      return nullptr;
    case TELA_NODE_NAME_INVALID_IS_EMPTY_STRING:
      return "node name must not be empty";
    case TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS:
      return "node name must not contain characters other than alphanumerics or '_'";
    case TELA_NODE_NAME_INVALID_STARTS_WITH_NUMBER:
      return "node name must not start with a number";
    case TELA_NODE_NAME_INVALID_TOO_LONG:
      return "node name length should not exceed '255'";
    default:
      return "unknown result code for tela node name validation";
  }
}

}  // extern "C"
