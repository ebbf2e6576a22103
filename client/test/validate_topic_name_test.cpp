/*
 * Checks topic name validation with a table that pairs each name with its result and the position
 * of its fault. The rows go through the terminated form and then, as unterminated heap copies,
 * through the sized form, and one helper compares the outcome of both. Besides single faults, the
 * table fixes which fault is reported when a name has several. Further tests cover a length
 * shorter than the text, null arguments and the result texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nex/validate_topic_name.h"

namespace
{

// Preset before a call, so that finding it afterwards shows the validator did not write the index.
constexpr size_t kUnwritten = 999999;

struct NameCase
{
  std::string name;
  int result;
  size_t index;  // kUnwritten: the index must not be written
};

// Indices are byte offsets from 0. A bad character inside braces is reported at itself, as with
// the blank at 4 in "a/{b c}", but a brace left open is reported where it opens, at 2 in "a/{b".
// Order matters too: "a/2b c" has a digit fault at 2, yet the blank at 4 is reported because the
// scan comes first. "~1/a" fails for the missing slash after the tilde, not for its digit.
const std::vector<NameCase> & topic_name_cases()
{
  // Built on the first call and shared by reference, so both table tests see the same rows.
  static const std::vector<NameCase> cases = {
    {"chatter", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"/chatter", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"a/b_c/D9", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"~", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"~/a", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"{node}/cmd", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"/{ns}/x{a_1}", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"{}", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"_9", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"", NEX_TOPIC_NAME_EMPTY, 0},
    {"7up", NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, 0},
    {"/a/", NEX_TOPIC_NAME_ENDS_WITH_SLASH, 2},
    {"/", NEX_TOPIC_NAME_ENDS_WITH_SLASH, 0},
    {"~/", NEX_TOPIC_NAME_ENDS_WITH_SLASH, 1},
    {"a b", NEX_TOPIC_NAME_BAD_CHARACTER, 1},
    {"a-b", NEX_TOPIC_NAME_BAD_CHARACTER, 1},
    {"ab\xc3\xa9", NEX_TOPIC_NAME_BAD_CHARACTER, 2},
    {"a/{b c}", NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER, 4},
    {"a/{b/c}", NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER, 4},
    {"a/{b{c}}", NEX_TOPIC_NAME_BAD_SUBSTITUTION_CHARACTER, 4},
    {"{~}", NEX_TOPIC_NAME_MISPLACED_TILDE, 1},
    {"a/{1b}", NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT, 3},
    {"{1}", NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT, 1},
    // Only the first character of a substitution may not be a digit.
    {"{b1}", NEX_TOPIC_NAME_VALID, kUnwritten},
    {"a}", NEX_TOPIC_NAME_UNMATCHED_BRACE, 1},
    {"a/{b", NEX_TOPIC_NAME_UNMATCHED_BRACE, 2},
    {"a~", NEX_TOPIC_NAME_MISPLACED_TILDE, 1},
    {"/~a", NEX_TOPIC_NAME_MISPLACED_TILDE, 1},
    {"~a", NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH, 1},
    {"~ab", NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH, 1},
    {"~1/a", NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH, 1},
    {"a/2b", NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, 2},
    {"/1", NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, 1},
    {"~/a/3", NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, 4},
    // The scan reports its fault before the later token checks.
    {"a/2b c", NEX_TOPIC_NAME_BAD_CHARACTER, 4},
    // A leading digit and a trailing slash are checked before the scan.
    {"1 /", NEX_TOPIC_NAME_TOKEN_STARTS_WITH_DIGIT, 0},
    {"a b/", NEX_TOPIC_NAME_ENDS_WITH_SLASH, 3},
  };
  return cases;
}

// The fatal assertion returns from this helper only, so after a failed call the caller's loop
// still goes on to the next row. The callers' SCOPED_TRACE tells which name failed.
void expect_case(const NameCase & c, nex_ret_t ret, int result, size_t index)
{
  ASSERT_EQ(NEX_RET_OK, ret);
  EXPECT_EQ(c.result, result);
  EXPECT_EQ(c.index, index);
}

TEST(TopicNameValidation, TableOfResultsAndIndices)
{
  for (const NameCase & c : topic_name_cases()) {
    SCOPED_TRACE("name '" + c.name + "'");
    int result = -1;
    size_t index = kUnwritten;
    const nex_ret_t ret = nex_validate_topic_name(c.name.c_str(), &result, &index);
    expect_case(c, ret, result, index);
  }
}

TEST(TopicNameValidation, SizedFormReadsOnlyItsLength)
{
  for (const NameCase & c : topic_name_cases()) {
    SCOPED_TRACE("name '" + c.name + "'");
    // An unterminated copy on the heap: a read past the length is caught by
    // the address sanitizer.
    std::unique_ptr<char[]> exact(new char[c.name.size() == 0 ? 1U : c.name.size()]);
    // The size excludes the terminator, so the copy ends with the last character of the name. The
    // empty name copies nothing into its one-byte buffer.
    std::memcpy(exact.get(), c.name.data(), c.name.size());
    int result = -1;
    size_t index = kUnwritten;
    const nex_ret_t ret =
      nex_validate_topic_name_with_size(exact.get(), c.name.size(), &result, &index);
    expect_case(c, ret, result, index);
  }
}

TEST(TopicNameValidation, SizedFormStopsAtTheLengthInsideALongerText)
{
  int result = -1;
  size_t index = kUnwritten;
  // "~/a" of "~/a b": the blank lies past the length.
  ASSERT_EQ(NEX_RET_OK, nex_validate_topic_name_with_size("~/a b", 3, &result, &index));
  EXPECT_EQ(NEX_TOPIC_NAME_VALID, result);
  // The length decides, not the text: "abc" with length 0 counts as empty, and the fault position
  // is written as 0.
  ASSERT_EQ(NEX_RET_OK, nex_validate_topic_name_with_size("abc", 0, &result, &index));
  EXPECT_EQ(NEX_TOPIC_NAME_EMPTY, result);
  EXPECT_EQ(0u, index);
}

TEST(TopicNameValidation, NullIndexIsAllowedAndNullNameOrResultIsRefused)
{
  int result = -1;
  // The index is optional; the fault is still found and reported through the result alone.
  EXPECT_EQ(NEX_RET_OK, nex_validate_topic_name("a}", &result, nullptr));
  EXPECT_EQ(NEX_TOPIC_NAME_UNMATCHED_BRACE, result);
  size_t index = kUnwritten;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_validate_topic_name(nullptr, &result, &index));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_validate_topic_name("a", nullptr, &index));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_validate_topic_name_with_size(nullptr, 1, &result, &index));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_validate_topic_name_with_size("a", 1, nullptr, &index));
  // Four refused calls were given this index or a null result beside it, and a refusal must not
  // write to it.
  EXPECT_EQ(kUnwritten, index);
}

TEST(TopicNameValidation, ResultTexts)
{
  EXPECT_EQ(nullptr, nex_topic_name_validation_result_string(NEX_TOPIC_NAME_VALID));
  EXPECT_STREQ("topic name must not be empty string",
    nex_topic_name_validation_result_string(NEX_TOPIC_NAME_EMPTY));
  EXPECT_STREQ("topic name must not have a tilde '~' that is not followed by a forward slash '/'",
    nex_topic_name_validation_result_string(NEX_TOPIC_NAME_TILDE_WITHOUT_SLASH));
  EXPECT_STREQ("substitution name must not start with a number",
    nex_topic_name_validation_result_string(NEX_TOPIC_NAME_SUBSTITUTION_STARTS_WITH_DIGIT));
  // 10 and -1 lie just outside the codes 0 to 9, one on each side, and both get the fallback text.
  EXPECT_STREQ("unknown result code for nex topic name validation",
    nex_topic_name_validation_result_string(10));
  EXPECT_STREQ("unknown result code for nex topic name validation",
    nex_topic_name_validation_result_string(-1));
  // Codes 1 to 9 are the failures; null is kept for the valid result.
  for (int r = 1; r <= 9; ++r) {
    EXPECT_NE(nullptr, nex_topic_name_validation_result_string(r));
  }
}

}  // namespace
