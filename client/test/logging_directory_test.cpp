/*
 * Drives the logging directory lookup through ZAL_LOG_DIR and ZAL_HOME and expects it to fail
 * cleanly. ScopedEnv supplies the variables, and a counting allocator shows that a failed call
 * keeps no memory. The last test covers the argument checks, which use a different code from the
 * lookup failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "nex/logging_directory.h"
#include "scoped_env.hpp"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using nex_test::ScopedEnv;

// The rows go from nothing set, through empty values and a "~" without a home, to an absolute path
// and a home alone. All give the same error, so the untouched output and the zero live count are
// what show that intermediate strings were released.
TEST(LoggingDirectory, EveryRoadFailsWithoutFileSystemAndLeavesNothing)
{
  struct Case
  {
    const char * log_dir;
    const char * home;
  };
  const Case cases[] = {
    {nullptr, nullptr}, {"", ""}, {"~/logs", nullptr}, {"/var/log/zal", "/h"}, {nullptr, "/h"},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(std::string(c.log_dir == nullptr ? "(unset)" : c.log_dir) + " / " +
      (c.home == nullptr ? "(unset)" : c.home));
    ScopedEnv env;
    env.set("ZAL_LOG_DIR", c.log_dir);
    env.set("ZAL_HOME", c.home);
    zal_testing::CountingAllocator counting;
    char * directory = nullptr;
    EXPECT_EQ(NEX_LOGGING_RET_ERROR,
      nex_logging_get_logging_directory(counting.allocator(), &directory));
    EXPECT_EQ(nullptr, directory);
    EXPECT_EQ(0, counting.live);
  }
}

TEST(LoggingDirectory, AllocationFailureOfTheCopyIsAnError)
{
  ScopedEnv env;
  env.set("ZAL_LOG_DIR", "/var/log/zal");
  zal_testing::CountingAllocator counting;
  // Makes the very first allocation fail, so the absolute path cannot be copied.
  counting.fail_after(0, true);
  char * directory = nullptr;
  EXPECT_EQ(NEX_LOGGING_RET_ERROR,
    nex_logging_get_logging_directory(counting.allocator(), &directory));
  EXPECT_EQ(nullptr, directory);
  EXPECT_EQ(0, counting.live);
}

TEST(LoggingDirectory, OutputMustBeEmptyAndAllocatorValid)
{
  char * directory = nullptr;
  EXPECT_EQ(NEX_LOGGING_RET_INVALID_ARGUMENT,
    nex_logging_get_logging_directory(corva_get_default_allocator(), nullptr));
  // An output that already points somewhere is refused and left as it was. Overwriting it would
  // lose the caller's string, and this one is a local array that must not be freed either.
  char held[] = "held";
  directory = held;
  EXPECT_EQ(NEX_LOGGING_RET_INVALID_ARGUMENT,
    nex_logging_get_logging_directory(corva_get_default_allocator(), &directory));
  EXPECT_EQ(held, directory);
  directory = nullptr;
  EXPECT_EQ(NEX_LOGGING_RET_INVALID_ARGUMENT,
    nex_logging_get_logging_directory(corva_get_zero_initialized_allocator(), &directory));
}

}  // namespace
