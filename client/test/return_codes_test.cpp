/*
 * Pins the mapping from middleware codes to client codes, and the number behind each listed client
 * code. The first test sends named and bare middleware numbers through the conversion; the second
 * compares two parallel lists entry by entry.
 */
#include <gtest/gtest.h>

#include "nex/types.h"

namespace
{

TEST(ReturnCodes, ConversionKeepsSharedCodesAndFoldsTheRestIntoError)
{
  struct Case
  {
    tela_ret_t in;
    nex_ret_t out;
  };
  // The bare 100 and 401 are also the numbers of NEX_RET_ALREADY_INIT and
  // NEX_RET_SUBSCRIPTION_TAKE_FAILED, yet they become NEX_RET_ERROR: a number is not passed
  // through just because the client library uses it too.
  const Case cases[] = {
    {TELA_RET_OK, NEX_RET_OK},
    {TELA_RET_ERROR, NEX_RET_ERROR},
    // A middleware time-out is a failure, not a wait time-out.
    {TELA_RET_TIMEOUT, NEX_RET_ERROR},
    {TELA_RET_UNSUPPORTED, NEX_RET_UNSUPPORTED},
    {TELA_RET_BAD_ALLOC, NEX_RET_BAD_ALLOC},
    {TELA_RET_INVALID_ARGUMENT, NEX_RET_INVALID_ARGUMENT},
    {TELA_RET_INCORRECT_TELA_IMPLEMENTATION, NEX_RET_ERROR},
    {TELA_RET_NODE_NAME_NON_EXISTENT, NEX_RET_NODE_NAME_NON_EXISTENT},
    {-1, NEX_RET_ERROR},
    {4, NEX_RET_ERROR},
    {100, NEX_RET_ERROR},
    {401, NEX_RET_ERROR},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(c.out, nex_convert_tela_ret_to_nex_ret(c.in)) << "middleware code " << c.in;
  }
}

TEST(ReturnCodes, TableValues)
{
  const int values[] = {
    NEX_RET_OK, NEX_RET_ERROR, NEX_RET_TIMEOUT, NEX_RET_UNSUPPORTED, NEX_RET_BAD_ALLOC,
    NEX_RET_INVALID_ARGUMENT, NEX_RET_ALREADY_INIT, NEX_RET_NOT_INIT, NEX_RET_MISMATCHED_TELA_ID,
    NEX_RET_TOPIC_NAME_INVALID, NEX_RET_SERVICE_NAME_INVALID, NEX_RET_UNKNOWN_SUBSTITUTION,
    NEX_RET_ALREADY_SHUTDOWN, NEX_RET_NODE_INVALID, NEX_RET_NODE_INVALID_NAME,
    NEX_RET_NODE_INVALID_NAMESPACE, NEX_RET_NODE_NAME_NON_EXISTENT, NEX_RET_PUBLISHER_INVALID,
    NEX_RET_SUBSCRIPTION_INVALID, NEX_RET_SUBSCRIPTION_TAKE_FAILED, NEX_RET_CLIENT_INVALID,
    NEX_RET_CLIENT_TAKE_FAILED, NEX_RET_SERVICE_INVALID, NEX_RET_SERVICE_TAKE_FAILED,
    NEX_RET_TIMER_INVALID, NEX_RET_TIMER_CANCELED, NEX_RET_WAIT_SET_INVALID,
    NEX_RET_WAIT_SET_EMPTY, NEX_RET_WAIT_SET_FULL, NEX_RET_WRONG_LEXEME, NEX_RET_EVENT_INVALID,
    NEX_RET_EVENT_TAKE_FAILED,
  };
  // Paired with the list above by position, so a new code needs its number at the same index;
  // entry 4, for example, is NEX_RET_BAD_ALLOC and 10.
  const int expected[] = {
    0, 1, 2, 3, 10, 11, 100, 101, 102, 103, 104, 105, 106, 200, 201, 202, 203, 300, 400, 401,
    500, 501, 600, 601, 800, 801, 900, 901, 902, 1002, 2000, 2001,
  };
  // Both arrays hold int, so equal byte sizes mean equal counts. Without this a shorter second
  // list would be read past its end.
  static_assert(sizeof(values) == sizeof(expected), "one value per code");
  for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i) {
    EXPECT_EQ(expected[i], values[i]) << "entry " << i;
  }
}

}  // namespace
