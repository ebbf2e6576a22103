/*
 * Checks the three name validators (node names, full topic names, namespaces) and the functions
 * that turn their result codes into text. Each validator has a table of names with the expected
 * result code and index, and a shared helper runs it twice: through the form that takes a length,
 * then through the form that relies on the terminator. Two further tests cover what tables cannot
 * express, namely lengths that disagree with the terminator, and null arguments. The last one
 * compares the texts by numeric code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tela/validate_full_topic_name.h"
#include "tela/validate_namespace.h"
#include "tela/validate_node_name.h"

namespace
{

// Larger than any index the tables expect, so a valid name whose index is written after all shows
// up as a mismatch.
constexpr size_t kUnwritten = 999999;

struct NameCase
{
  std::string name;
  int result;
  size_t index;  // kUnwritten: the index must not be written
};

// A template, so that the sized C functions and the lambdas around the unsized ones both fit. The
// rows hold no embedded NUL, which is why both forms must give the same answers.
template<typename Validate>
void expect_cases(const std::vector<NameCase> & cases, Validate validate)
{
  for (const NameCase & c : cases) {
    SCOPED_TRACE("name '" + c.name + "'");
    // Set afresh for each row, so that an answer left by the previous row cannot satisfy this one.
    int result = -1;
    size_t index = kUnwritten;
    // An invalid name still returns TELA_RET_OK: the return code tells that the check ran,
    // `result` what it found. A failure here leaves only this helper, so the calling test still
    // goes on to its second run.
    ASSERT_EQ(TELA_RET_OK, validate(c.name.c_str(), c.name.size(), &result, &index));
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.index, index);
  }
}

std::string repeat(char c, size_t n)
{
  return std::string(n, c);
}

TEST(NodeNameValidation, TableOfResultsAndIndices)
{
  // The limit is 255 characters, and a longer name reports 254, the last index that fits, not the
  // first one beyond it. Length is judged last: "9" plus 300 letters is too long as well, yet the
  // leading digit is reported. Of several bad characters the first counts, so "ab c d" gives 2,
  // not 4.
  const std::vector<NameCase> cases = {
    {"talker", TELA_NODE_NAME_VALID, kUnwritten},
    {"_x9", TELA_NODE_NAME_VALID, kUnwritten},
    {"", TELA_NODE_NAME_INVALID_IS_EMPTY_STRING, 0},
    {"ab-c", TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 2},
    {"a/b", TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 1},
    {"ab c d", TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 2},
    {"9abc", TELA_NODE_NAME_INVALID_STARTS_WITH_NUMBER, 0},
    // A bad character is reported before a leading digit.
    {"9a.b", TELA_NODE_NAME_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 2},
    {repeat('a', 255), TELA_NODE_NAME_VALID, kUnwritten},
    {repeat('a', 256), TELA_NODE_NAME_INVALID_TOO_LONG, 254},
    {"9" + repeat('a', 300), TELA_NODE_NAME_INVALID_STARTS_WITH_NUMBER, 0},
  };
  expect_cases(cases, tela_validate_node_name_with_size);
  expect_cases(
    cases, [](const char * name, size_t, int * result, size_t * index) {
      return tela_validate_node_name(name, result, index);
    });
}

TEST(FullTopicNameValidation, TableOfResultsAndIndices)
{
  // The missing leading slash is found before the digit, so "9abc" is not absolute here, though
  // the same text breaks the digit rule as a node name. The limit is 247 characters: a slash and
  // 246 letters pass, one letter more reports index 246.
  const std::vector<NameCase> cases = {
    {"/chatter", TELA_TOPIC_VALID, kUnwritten},
    {"/a/b_c/D9", TELA_TOPIC_VALID, kUnwritten},
    {"", TELA_TOPIC_INVALID_IS_EMPTY_STRING, 0},
    {"chatter", TELA_TOPIC_INVALID_NOT_ABSOLUTE, 0},
    {"9abc", TELA_TOPIC_INVALID_NOT_ABSOLUTE, 0},
    {"/", TELA_TOPIC_INVALID_ENDS_WITH_FORWARD_SLASH, 0},
    {"/a/", TELA_TOPIC_INVALID_ENDS_WITH_FORWARD_SLASH, 2},
    {"/a b", TELA_TOPIC_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 2},
    {"/a/~b", TELA_TOPIC_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 3},
    {"//a", TELA_TOPIC_INVALID_CONTAINS_REPEATED_FORWARD_SLASH, 1},
    {"/a//b", TELA_TOPIC_INVALID_CONTAINS_REPEATED_FORWARD_SLASH, 3},
    {"/a/1b", TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER, 3},
    {"/1", TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER, 1},
    // One scan: whichever token fault comes first decides.
    {"/1//a", TELA_TOPIC_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER, 1},
    {"/a//1", TELA_TOPIC_INVALID_CONTAINS_REPEATED_FORWARD_SLASH, 3},
    {"/" + repeat('a', 246), TELA_TOPIC_VALID, kUnwritten},
    {"/" + repeat('a', 247), TELA_TOPIC_INVALID_TOO_LONG, 246},
  };
  expect_cases(cases, tela_validate_full_topic_name_with_size);
  expect_cases(
    cases, [](const char * name, size_t, int * result, size_t * index) {
      return tela_validate_full_topic_name(name, result, index);
    });
}

TEST(NamespaceValidation, TableOfResultsAndIndices)
{
  // Unlike a topic, a lone "/" is valid. The limit is 245 characters, two fewer than for a topic.
  // In the last row the name has 303 characters and its final slash, at 302, is both repeated and
  // trailing; only the result code shows that the trailing slash wins.
  const std::vector<NameCase> cases = {
    {"/", TELA_NAMESPACE_VALID, kUnwritten},
    {"/robot/arm", TELA_NAMESPACE_VALID, kUnwritten},
    {"", TELA_NAMESPACE_INVALID_IS_EMPTY_STRING, 0},
    {"robot", TELA_NAMESPACE_INVALID_NOT_ABSOLUTE, 0},
    {"9abc", TELA_NAMESPACE_INVALID_NOT_ABSOLUTE, 0},
    {"/a/", TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH, 2},
    {"/a.b", TELA_NAMESPACE_INVALID_CONTAINS_UNALLOWED_CHARACTERS, 2},
    {"//a", TELA_NAMESPACE_INVALID_CONTAINS_REPEATED_FORWARD_SLASH, 1},
    {"/a/9", TELA_NAMESPACE_INVALID_NAME_TOKEN_STARTS_WITH_NUMBER, 3},
    {"/" + repeat('a', 244), TELA_NAMESPACE_VALID, kUnwritten},
    {"/" + repeat('a', 245), TELA_NAMESPACE_INVALID_TOO_LONG, 244},
    // Too long for a topic as well: still the namespace's own limit and index.
    {"/" + repeat('a', 300), TELA_NAMESPACE_INVALID_TOO_LONG, 244},
    // A token fault is reported before the length.
    {"/" + repeat('a', 300) + "//", TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH, 302},
  };
  expect_cases(cases, tela_validate_namespace_with_size);
  expect_cases(
    cases, [](const char * name, size_t, int * result, size_t * index) {
      return tela_validate_namespace(name, result, index);
    });
}

TEST(NamespaceValidation, SizedFormReadsNothingBeyondItsLength)
{
  // Not terminated: a read past the third byte is caught by the sanitizer.
  const char unterminated[3] = {'/', 'a', 'b'};
  int result = -1;
  ASSERT_EQ(TELA_RET_OK, tela_validate_namespace_with_size(unterminated, 3, &result, nullptr));
  EXPECT_EQ(TELA_NAMESPACE_VALID, result);

  // A longer text is judged by its first `length` characters.
  ASSERT_EQ(TELA_RET_OK, tela_validate_namespace_with_size("/ab/", 3, &result, nullptr));
  // The whole text would fail for its trailing slash; cut to 3 characters it is "/ab".
  EXPECT_EQ(TELA_NAMESPACE_VALID, result);

  // A length beyond the terminator: the text up to its NUL is checked, the
  // length still counts against the limit.
  size_t index = 0;
  ASSERT_EQ(TELA_RET_OK, tela_validate_namespace_with_size("/a/", 10, &result, &index));
  EXPECT_EQ(TELA_NAMESPACE_INVALID_ENDS_WITH_FORWARD_SLASH, result);
  EXPECT_EQ(2u, index);
  // The text has two characters but the given length of 300 exceeds 245. The index reported, 244,
  // therefore lies beyond the text, and a caller must not use it to look up a character there.
  ASSERT_EQ(TELA_RET_OK, tela_validate_namespace_with_size("/a", 300, &result, &index));
  EXPECT_EQ(TELA_NAMESPACE_INVALID_TOO_LONG, result);
  EXPECT_EQ(244u, index);
}

TEST(NameValidation, NullTextOrResultIsInvalidArgumentAndIndexIsOptional)
{
  int result = -1;
  size_t index = 0;
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_node_name(nullptr, &result, &index));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_node_name("a", nullptr, &index));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_node_name_with_size(nullptr, 1, &result, &index));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_full_topic_name(nullptr, &result, &index));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_full_topic_name("/a", nullptr, &index));
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_validate_full_topic_name_with_size("/a", 2, nullptr, &index));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_namespace(nullptr, &result, &index));
  EXPECT_EQ(TELA_RET_INVALID_ARGUMENT, tela_validate_namespace("/", nullptr, &index));
  EXPECT_EQ(
    TELA_RET_INVALID_ARGUMENT, tela_validate_namespace_with_size(nullptr, 1, &result, &index));
  // None of the refused calls above wrote a result: the starting value is still there.
  EXPECT_EQ(-1, result);

  // Each of these names is invalid, the case in which an index would be written, so the null index
  // pointer is really put to use.
  EXPECT_EQ(TELA_RET_OK, tela_validate_node_name("", &result, nullptr));
  EXPECT_EQ(TELA_NODE_NAME_INVALID_IS_EMPTY_STRING, result);
  EXPECT_EQ(TELA_RET_OK, tela_validate_full_topic_name("/a/", &result, nullptr));
  EXPECT_EQ(TELA_TOPIC_INVALID_ENDS_WITH_FORWARD_SLASH, result);
  EXPECT_EQ(TELA_RET_OK, tela_validate_namespace("a", &result, nullptr));
  EXPECT_EQ(TELA_NAMESPACE_INVALID_NOT_ABSOLUTE, result);
}

// A null `text` means that the function must return null for that code, not an empty string.
struct TextCase
{
  int result;
  const char * text;
};

void expect_texts(const std::vector<TextCase> & cases, const char * (*text_of)(int))
{
  for (const TextCase & c : cases) {
    SCOPED_TRACE(c.result);
    if (c.text == nullptr) {
      EXPECT_EQ(nullptr, text_of(c.result));
    } else {
      // Ends only this table on a null text; the tables after it still run.
      ASSERT_NE(nullptr, text_of(c.result));
      EXPECT_STREQ(c.text, text_of(c.result));
    }
  }
}

TEST(NameValidation, ResultTextsAreExact)
{
  // Codes are plain numbers, so the table ties each text to a numeric value, whatever the
  // constants are called. Code 0, a valid name, has no text; 5, one past the last code, and -1 get
  // the fallback text.
  expect_texts(
    {
      {0, nullptr},
      {1, "node name must not be empty"},
      {2, "node name must not contain characters other than alphanumerics or '_'"},
      {3, "node name must not start with a number"},
      {4, "node name length should not exceed '255'"},
      {5, "unknown result code for tela node name validation"},
      {-1, "unknown result code for tela node name validation"},
    },
    tela_node_name_validation_result_string);
  // The text for 7 spells the limit as an unevaluated expression: 255 - 8 = 247, the length at
  // which the topic table turns from valid to too long.
  expect_texts(
    {
      {0, nullptr},
      {1, "topic name must not be empty"},
      {2, "topic name must be absolute, it must lead with a '/'"},
      {3, "topic name must not end with a '/'"},
      {4, "topic name must not contain characters other than alphanumerics, '_', or '/'"},
      {5, "topic name must not contain repeated '/'"},
      {6, "topic name must not have a token that starts with a number"},
      {7, "topic length should not exceed '255U - 8U'"},
      {8, "unknown result code for tlea topic name validation"},
    },
    tela_full_topic_name_validation_result_string);
  expect_texts(
    {
      {0, nullptr},
      {1, "namespace must not be empty"},
      {2, "namespace must be absolute, it must lead with a '/'"},
      {3, "namespace must not end with a '/', unless only a '/'"},
      {4, "namespace must not contain characters other than alphanumerics, '_', or '/'"},
      {5, "namespace must not contain repeated '/'"},
      {6, "namespace must not have a token that starts with a number"},
      {7, "namespace should not exceed 'TELA_NAMESPACE_MAX_NAME_LENGTH'"},
      {8, "unknown result code for tela namespace validation"},
    },
    tela_namespace_validation_result_string);
}

}  // namespace
