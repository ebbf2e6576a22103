/*
 * Exercises small system helpers: environment variables, process identity, command-line lookup and
 * sorting, with valid, null and boundary input. The environment is shared by the whole process, so
 * these tests remove the variable they add or put HOME back at the end. The remaining tests work
 * on local data, with compare_ints supplying the order for the sort.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "corva/cmdline_parser.h"
#include "corva/env.h"
#include "corva/process.h"
#include "corva/qsort.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

TEST(Env, GetReadsSetAndUnsetVariables)
{
  ASSERT_TRUE(corva_set_env("CORVA_TEST_VARIABLE", "value 1"));
  const char * value = nullptr;
  EXPECT_EQ(corva_get_env("CORVA_TEST_VARIABLE", &value), nullptr);
  EXPECT_STREQ(value, "value 1");
  ASSERT_TRUE(corva_set_env("CORVA_TEST_VARIABLE", "value 2"));
  EXPECT_EQ(corva_get_env("CORVA_TEST_VARIABLE", &value), nullptr);
  EXPECT_STREQ(value, "value 2");
  // A null value removes the variable. corva_get_env then still succeeds and yields "", so only
  // the null from std::getenv shows that it is really gone.
  ASSERT_TRUE(corva_set_env("CORVA_TEST_VARIABLE", nullptr));
  value = nullptr;
  EXPECT_EQ(corva_get_env("CORVA_TEST_VARIABLE", &value), nullptr);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(std::getenv("CORVA_TEST_VARIABLE"), nullptr);
}

TEST(Env, NullArgumentsAreRefused)
{
  const char * value = nullptr;
  EXPECT_STREQ(corva_get_env(nullptr, &value), "argument env_name is null");
  EXPECT_STREQ(corva_get_env("HOME", nullptr), "argument env_value is null");
  EXPECT_FALSE(corva_set_env(nullptr, "x"));
  // The platform refuses a name with "=".
  EXPECT_FALSE(corva_set_env("A=B", "x"));
}

TEST(Env, HomeDirIsNullWhenUnsetOrEmpty)
{
  const char * saved = std::getenv("HOME");
  // Copied because later changes to HOME may invalidate the pointer from getenv. Afterwards
  // `saved` is only compared with null, to tell an unset HOME from an empty one.
  const std::string saved_home = saved == nullptr ? "" : saved;
  ASSERT_TRUE(corva_set_env("HOME", "/home/robot"));
  EXPECT_STREQ(corva_get_home_dir(), "/home/robot");
  ASSERT_TRUE(corva_set_env("HOME", ""));
  EXPECT_EQ(corva_get_home_dir(), nullptr);
  ASSERT_TRUE(corva_set_env("HOME", nullptr));
  EXPECT_EQ(corva_get_home_dir(), nullptr);
  corva_set_env("HOME", saved == nullptr ? nullptr : saved_home.c_str());
}

TEST(Process, PidAndExecutableName)
{
  EXPECT_EQ(corva_get_pid(), static_cast<int>(getpid()));
  zal_testing::CountingAllocator counting;
  corva_allocator_t a = counting.allocator();
  char * name = corva_get_executable_name(a);
  ASSERT_NE(name, nullptr);
  // The expected name is that of the test executable, so renaming the build target breaks this
  // line.
  EXPECT_STREQ(name, "corva_tests");
  // Returned through the allocator that supplied it; otherwise the live count checked at the end
  // would not be 0.
  a.deallocate(name, a.state);
  EXPECT_EQ(corva_get_executable_name(corva_get_zero_initialized_allocator()), nullptr);
  counting.fail_after(0);
  EXPECT_EQ(corva_get_executable_name(a), nullptr);
  EXPECT_EQ(counting.live, 0);
}

TEST(CommandLine, OptionExistsOnlyAsAWholeArgument)
{
  char a0[] = "--alpha", a1[] = "--foo=1", a2[] = "x";
  char * argv[] = {a0, a1, a2};
  EXPECT_TRUE(corva_cli_option_exist(argv, argv + 3, "--alpha"));
  EXPECT_TRUE(corva_cli_option_exist(argv, argv + 3, "x"));
  EXPECT_FALSE(corva_cli_option_exist(argv, argv + 3, "--foo"));
  // Begin equals end, so the range is empty and the matching argv[0] must not be looked at.
  EXPECT_FALSE(corva_cli_option_exist(argv, argv, "--alpha"));
}

TEST(CommandLine, GetOptionReturnsTheArgumentAfterAPrefixMatch)
{
  char a0[] = "--alpha", a1[] = "--foo=1", a2[] = "x";
  char * argv[] = {a0, a1, a2};
  struct Case
  {
    const char * option;
    size_t count;
    const char * expected;
  };
  // "--foo" matches the start of "--foo=1" at index 1, so the result is index 2, "x". A match on
  // the last argument of the range has no successor: "--alpha" with count 1 gives null although
  // the array goes on.
  const Case cases[] = {
    {"--foo", 3, "x"},
    {"--alpha", 3, "--foo=1"},
    {"x", 3, nullptr},
    {"--beta", 3, nullptr},
    {"--alpha", 1, nullptr},
    {"--alpha", 0, nullptr},
  };
  for (const Case & c : cases) {
    const char * got = corva_cli_get_option(argv, argv + c.count, c.option);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr) << c.option << " " << c.count;
    } else {
      EXPECT_STREQ(got, c.expected) << c.option << " " << c.count;
    }
  }
}

int compare_ints(const void * lhs, const void * rhs)
{
  const int l = *static_cast<const int *>(lhs);
  const int r = *static_cast<const int *>(rhs);
  // Gives 1, 0 or -1 without the overflow that l - r could cause: 5 against -1 is 1 - 0 = 1.
  return (l > r) - (l < r);
}

TEST(Qsort, SortsAndChecksArguments)
{
  int values[] = {5, -1, 3, 3, 0};
  ASSERT_EQ(corva_qsort(values, 5, sizeof(int), compare_ints), 0);
  const int sorted[] = {-1, 0, 3, 3, 5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(values[i], sorted[i]);
  }
  EXPECT_EQ(corva_qsort(values, 5, sizeof(int), nullptr), 11);
  // Fewer than two elements need no sorting, so a null array is accepted for counts 1 and 0 but
  // refused for 2.
  EXPECT_EQ(corva_qsort(nullptr, 1, sizeof(int), compare_ints), 0);
  EXPECT_EQ(corva_qsort(nullptr, 0, sizeof(int), compare_ints), 0);
  EXPECT_EQ(corva_qsort(nullptr, 2, sizeof(int), compare_ints), 11);
}

}  // namespace
