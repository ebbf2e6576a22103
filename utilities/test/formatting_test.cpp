/*
 * Checks the helpers that print, compare and describe text: bounded printing, comparison without
 * regard to case, errno messages and formatting into a newly allocated string. Much of it pins the
 * edges, where a buffer or limit is one byte too small or an argument is null.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "corva/format_string.h"
#include "corva/snprintf.h"
#include "corva/strcasecmp.h"
#include "corva/strerror.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

TEST(Snprintf, PrintsAndMeasures)
{
  char buffer[8];
  EXPECT_EQ(corva_snprintf(buffer, sizeof(buffer), "%d/%s", 12, "ab"), 5);
  EXPECT_STREQ(buffer, "12/ab");
  // Returns the full length of 6 although only 3 characters and the NUL fit in 4 bytes, so a
  // caller can detect the cut.
  EXPECT_EQ(corva_snprintf(buffer, 4, "%s", "abcdef"), 6);
  EXPECT_STREQ(buffer, "abc");
  // A null buffer with size 0 is allowed and just measures the text.
  EXPECT_EQ(corva_snprintf(nullptr, 0, "%s", "abcdef"), 6);
}

TEST(Snprintf, BadBufferOrFormatSetsEinval)
{
  char buffer[4];
  struct Case
  {
    char * buffer;
    size_t size;
    const char * format;
  };
  const Case cases[] = {
    {nullptr, 10, "x"},
    {buffer, 0, "x"},
    {buffer, sizeof(buffer), nullptr},
    {nullptr, 0, nullptr},
  };
  for (const Case & c : cases) {
    // Cleared before each call so that a value left by the previous case cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(corva_snprintf(c.buffer, c.size, c.format), -1);
    EXPECT_EQ(errno, EINVAL);
  }
}

TEST(Strcasecmp, ComparesIgnoringCaseAndRefusesNull)
{
  int value = 99;
  EXPECT_EQ(corva_strcasecmp("Hello", "hELLO", &value), 0);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(corva_strcasecmp("abc", "ABD", &value), 0);
  EXPECT_LT(value, 0);
  EXPECT_EQ(corva_strncasecmp("abcX", "ABCy", 3, &value), 0);
  EXPECT_EQ(value, 0);
  // Set to a marker value to show that a refused comparison leaves the output alone. The return
  // value reports success or refusal, and the ordering goes to value.
  value = 99;
  EXPECT_EQ(corva_strcasecmp(nullptr, "a", &value), -1);
  EXPECT_EQ(corva_strcasecmp("a", nullptr, &value), -1);
  EXPECT_EQ(corva_strcasecmp("a", "a", nullptr), -1);
  EXPECT_EQ(corva_strncasecmp(nullptr, "a", 1, &value), -1);
  EXPECT_EQ(value, 99);
}

TEST(Strerror, CopiesCurrentErrorTextCutToTheBuffer)
{
  errno = ENOENT;
  const std::string full = std::strerror(ENOENT);
  char buffer[128];
  // Set again right before the call, since the library calls in between may change errno.
  errno = ENOENT;
  corva_strerror(buffer, sizeof(buffer));
  EXPECT_EQ(full, buffer);
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  errno = ENOENT;
  corva_strerror(small, sizeof(small));
  // Five bytes hold four characters and the NUL.
  EXPECT_EQ(std::string(small), full.substr(0, 4));
  small[0] = 'q';
  // With size 0 nothing may be written, not even a NUL, so the 'q' stays.
  corva_strerror(small, 0);
  EXPECT_EQ(small[0], 'q');
}

TEST(FormatStringLimit, FormatsIntoANewText)
{
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  char * name = corva_format_string_limit(a, 2048, "%s/_action/send_goal", "/robot/move");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "/robot/move/_action/send_goal");
  // The caller owns the returned text and must release it through the same allocator.
  a.deallocate(name, a.state);
  EXPECT_EQ(counting.live, 0);
}

TEST(FormatStringLimit, RefusesTextThatWouldNotFitTheLimit)
{
  corva_allocator_t a = corva_get_default_allocator();
  // "abcd" needs 5 bytes with its NUL.
  char * fits = corva_format_string_limit(a, 5, "%s%s", "ab", "cd");
  ASSERT_NE(fits, nullptr);
  EXPECT_STREQ(fits, "abcd");
  a.deallocate(fits, a.state);
  EXPECT_EQ(corva_format_string_limit(a, 4, "%s%s", "ab", "cd"), nullptr);
  // Even an empty text needs one byte for its NUL, so a limit of 0 refuses it.
  EXPECT_EQ(corva_format_string_limit(a, 0, "%s", ""), nullptr);
  const std::string long_name(2048, 'n');
  // The slash, 2048 letters and the NUL make 2050 bytes, over the limit of 2048.
  EXPECT_EQ(corva_format_string_limit(a, 2048, "/%s", long_name.c_str()), nullptr);
}

TEST(FormatStringLimit, FailuresGiveNull)
{
  zal_testing::CountingAllocator counting;
  counting.fail_after(0);
  EXPECT_EQ(corva_format_string_limit(counting.allocator(), 2048, "%s", "x"), nullptr);
  EXPECT_EQ(
    corva_format_string_limit(corva_get_zero_initialized_allocator(), 2048, "%s", "x"), nullptr);
  EXPECT_EQ(counting.live, 0);
}

}  // namespace
