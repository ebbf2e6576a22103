/*
 * Runs a table of enclave names, with the result and fault position expected for each, through the
 * validator. The terminated form and the sized form get the same rows, so they must agree on each
 * of them. Both loops preset the index to a marker, which lets a row demand that a valid name
 * leaves it alone. Separate tests cover null arguments and the texts for result codes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nex/validate_enclave_name.h"

namespace
{

// Larger than any position in the table, whose longest name has 262 characters, so it cannot be
// mistaken for a reported index.
constexpr size_t kUnwritten = 999999;

struct NameCase
{
  std::string name;
  int result;
  size_t index;  // kUnwritten: the index must not be written
};

// Positions count from 0: "/a//b" is faulted at its second slash, 3, and "/robot/" at its last
// character, 6. The leading slash counts towards the length, so 1 + 254 characters pass and 1 +
// 255 do not. A bad character outranks excess length: after 1 + 260 characters the hyphen is
// reported at 261.
const std::vector<NameCase> & enclave_cases()
{
  static const std::vector<NameCase> cases = {
    {"/", NEX_ENCLAVE_NAME_VALID, kUnwritten},
    {"/robot/arm_1", NEX_ENCLAVE_NAME_VALID, kUnwritten},
    {"", NEX_ENCLAVE_NAME_EMPTY, 0},
    {"robot", NEX_ENCLAVE_NAME_NOT_ABSOLUTE, 0},
    {"/robot/", NEX_ENCLAVE_NAME_ENDS_WITH_SLASH, 6},
    {"/ro-bot", NEX_ENCLAVE_NAME_BAD_CHARACTER, 3},
    {"/a/../b", NEX_ENCLAVE_NAME_BAD_CHARACTER, 3},
    {"/a//b", NEX_ENCLAVE_NAME_REPEATED_SLASH, 3},
    {"/a/1b", NEX_ENCLAVE_NAME_TOKEN_STARTS_WITH_DIGIT, 3},
    // Too long for a namespace, short enough for an enclave.
    {"/" + std::string(249, 'e'), NEX_ENCLAVE_NAME_VALID, kUnwritten},
    {"/" + std::string(254, 'e'), NEX_ENCLAVE_NAME_VALID, kUnwritten},
    {"/" + std::string(255, 'e'), NEX_ENCLAVE_NAME_TOO_LONG, 254},
    // Faults in a long name are still found.
    {"/" + std::string(260, 'e') + "-", NEX_ENCLAVE_NAME_BAD_CHARACTER, 261},
  };
  return cases;
}

TEST(EnclaveNameValidation, TableOfResultsAndIndices)
{
  for (const NameCase & c : enclave_cases()) {
    SCOPED_TRACE("name of " + std::to_string(c.name.size()) + " characters: " + c.name.substr(0, 20));
    int result = -1;
    size_t index = kUnwritten;
    ASSERT_EQ(NEX_RET_OK, nex_validate_enclave_name(c.name.c_str(), &result, &index));
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.index, index);
  }
}

TEST(EnclaveNameValidation, SizedFormHonoursItsLength)
{
  for (const NameCase & c : enclave_cases()) {
    SCOPED_TRACE("name of " + std::to_string(c.name.size()) + " characters: " + c.name.substr(0, 20));
    // Exactly the name's bytes on the heap, no terminator: a read past the
    // length is caught by the address sanitizer.
    std::unique_ptr<char[]> exact(new char[c.name.empty() ? 1U : c.name.size()]);
    // For the empty name this copies nothing; the single allocated char stays unset, and the
    // length 0 passed below keeps it from being needed.
    std::memcpy(exact.get(), c.name.data(), c.name.size());
    int result = -1;
    size_t index = kUnwritten;
    ASSERT_EQ(NEX_RET_OK,
      nex_validate_enclave_name_with_size(exact.get(), c.name.size(), &result, &index));
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.index, index);
  }
  // The length cuts the text: "/ab" of "/ab-c" is valid, "/a" of "/a/" too.
  int result = -1;
  ASSERT_EQ(NEX_RET_OK, nex_validate_enclave_name_with_size("/ab-c", 3, &result, nullptr));
  EXPECT_EQ(NEX_ENCLAVE_NAME_VALID, result);
  ASSERT_EQ(NEX_RET_OK, nex_validate_enclave_name_with_size("/a/", 2, &result, nullptr));
  EXPECT_EQ(NEX_ENCLAVE_NAME_VALID, result);
}

TEST(EnclaveNameValidation, NullArguments)
{
  int result = -1;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_validate_enclave_name(nullptr, &result, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_validate_enclave_name("/a", nullptr, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_validate_enclave_name_with_size(nullptr, 2, &result, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_validate_enclave_name_with_size("/a", 2, nullptr, nullptr));
}

TEST(EnclaveNameValidation, ResultTexts)
{
  // A valid name has no text at all, so callers must expect null here.
  EXPECT_EQ(nullptr, nex_enclave_name_validation_result_string(NEX_ENCLAVE_NAME_VALID));
  EXPECT_STREQ("context name must not be empty",
    nex_enclave_name_validation_result_string(NEX_ENCLAVE_NAME_EMPTY));
  EXPECT_STREQ("context name should not exceed 'NEX_ENCLAVE_NAME_MAX_NAME_LENGTH'",
    nex_enclave_name_validation_result_string(NEX_ENCLAVE_NAME_TOO_LONG));
  // A code outside the known ones gets a fallback text, not null.
  EXPECT_STREQ("unknown result code for nex context name validation",
    nex_enclave_name_validation_result_string(8));
}

}  // namespace
