/*
 * Decides whether a topic name, which may hold a leading '~' and '{...}' substitutions, is well
 * formed, and reports one fault with its position. The sized function works in stages: the first
 * and last characters, then a pass over characters and braces, then a pass over token starts. A
 * fault found in an earlier stage hides those of later stages. The unsized entry point only
 * measures the string, and the last function turns a verdict into a message.
 */
#include "nex/validate_topic_name.h"

#include <cstring>

#include "name_characters.hpp"

using nex_detail::is_alnum;
using nex_detail::is_digit;

static_assert(sizeof(int) == sizeof(nex_topic_name_validation_result),
  "results travel through an int");

namespace
{

// Returns NEX_RET_OK even for a fault, because the check itself succeeded: callers must read the
// result as well.
nex_ret_t report(int * result, size_t * index, int value, size_t position)
{
  *result = value;
  if (index != nullptr) {
    *index = position;
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nex_validate_topic_name(
  const char * topic_name, int * validation_result, size_t * invalid_index)
{
  if (topic_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_validate_topic_name_with_size(
    topic_name, std::strlen(topic_name), validation_result, invalid_index);
}

nex_ret_t nex_validate_topic_name_with_size(
  const char * topic_name,
  size_t topic_name_length,
  int * validation_result,
  size_t * invalid_index)
{
  if (topic_name == nullptr || validation_result == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  int * const r = validation_result;
  size_t * const at = invalid_index;
  const size_t n = topic_name_length;
  // Has to come first: with length 0 there is no first character to read, and n - 1U would wrap
  // round to SIZE_MAX.
  if (n == 0) {
    return report(r, at, NEX_TOPIC_NAME_EMPTY, 0);
  }
  if (is_digit(topic_name[0])) {
    return report(r, at, NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, 0);
  }
  // A lone "/" ends here too, reported at index 0.
  if (topic_name[n - 1U] == '/') {
    return report(r, at, NEX_TOPIC_NAME_ENDS_WITH_SLASH, n - 1U);
  }

  // A flag is enough, not a depth, because a second '{' before the '}' is refused. opening_brace
  // has a meaning only while in_braces is true.
  bool in_braces = false;
  size_t opening_brace = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = topic_name[i];
    if (is_alnum(c)) {
      // Only the character right after the brace matters: "{1a}" fails at index 1, while "{a1}"
      // passes.
      if (is_digit(c) && in_braces && i > 0 && i - 1U == opening_brace) {
        return report(r, at, NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT, i);
      }
    } else if (c == '_') {
      // Allowed everywhere.
    } else if (c == '/') {
      if (in_braces) {
        return report(r, at, NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER, i);
      }
    } else if (c == '~') {
      // Applies inside braces as well: "{~}" is reported as a misplaced tilde at index 1, not as a
      // bad substitution character.
      if (i != 0) {
        return report(r, at, NEX_TOPIC_NAME_MISPLACED_TILDE, i);
      }
    } else if (c == '{') {
      if (in_braces) {
        return report(r, at, NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER, i);
      }
      in_braces = true;
      opening_brace = i;
    } else if (c == '}') {
      if (!in_braces) {
        return report(r, at, NEX_TOPIC_NAME_UNMATCHED_BRACE, i);
      }
      in_braces = false;
    } else {
      return report(
        r, at,
        in_braces ? NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER : NEX_TOPIC_NAME_BAD_CHARACTER, i);
    }
  }
  // The position is that of the brace left open: "a/{b" gives 2. In "/1a{" this reports index 3,
  // and the digit at index 1 is not reached.
  if (in_braces) {
    return report(r, at, NEX_TOPIC_NAME_UNMATCHED_BRACE, opening_brace);
  }

  // One left-to-right pass over the token faults, so the lower index wins.
  // The last character has nothing after it and is not looked at as a '/'.
  for (size_t i = 0; i + 1U < n; ++i) {
    // A lone "~" is valid, as the loop does not run for length 1. For "~a" the index is 1, where
    // the slash was expected.
    if (i == 0 && topic_name[0] == '~' && topic_name[1] != '/') {
      return report(r, at, NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH, 1);
    }
    // The index is that of the digit, not the slash: "a/1b" gives 2.
    if (topic_name[i] == '/' && is_digit(topic_name[i + 1U])) {
      return report(r, at, NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, i + 1U);
    }
  }
  *validation_result = NEX_TOPIC_NAME_VALID;
  return NEX_RET_OK;
}

// Null is returned for a valid name only; a number outside the list still gets a text.
const char * nex_topic_name_validation_result_string(int validation_result)
{
  switch (validation_result) {
    case NEX_TOPIC_NAME_VALID:
      return nullptr;
    case NEX_TOPIC_NAME_EMPTY:
      return "topic name must not be empty string";
    case NEX_TOPIC_NAME_ENDS_WITH_SLASH:
      return "topic name must not end with a forward slash";
    case NEX_TOPIC_NAME_BAD_CHARACTER:
      return "topic name must not contain characters other than alphanumerics, '_', '~', '{', or '}'";
    case NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT:
      return "topic name token must not start with a number";
    case NEX_TOPIC_NAME_UNMATCHED_BRACE:
      return "topic name must not have unmatched (unbalanced) curly braces '{}'";
    case NEX_TOPIC_NAME_MISPLACED_TILDE:
      return "topic name must not have tilde '~' unless it is the first character";
    case NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH:
      return "topic name must not have a tilde '~' that is not followed by a forward slash '/'";
    case NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER:
      return "substitution name must not contain characters other than alphanumerics or '_'";
    case NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT:
      return "substitution name must not start with a number";
    default:
      return "unknown result code for nex topic name validation";
  }
}

}  // extern "C"
