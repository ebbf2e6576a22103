// The child-process helper of the example tests.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "zal_testing/program.hpp"

namespace
{

// A child that writes more than a pipe holds before it ends: finish() must
// keep reading while it waits, or the child blocks on the full pipe and the
// wait never ends.
TEST(ProgramTest, FinishTakesOutputLargerThanThePipeHolds)
{
  const std::string line(99u, 'x');
  zal_testing::Program writer("/bin/sh",
    {"-c", "i=0; while [ $i -lt 2000 ]; do echo " + line + "; i=$((i + 1)); done; echo done"});
  ASSERT_TRUE(writer.started());
  std::future<int> status = std::async(std::launch::async, [&writer] {return writer.finish();});
  if (status.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    writer.interrupt();
    status.wait();
    FAIL() << "finish() waited for a child blocked on its full output pipe";
  }
  EXPECT_EQ(0, status.get());
  const std::string & output = writer.output();
  EXPECT_EQ(2000u * (line.size() + 1u) + 5u, output.size());
  EXPECT_EQ("done\n", output.substr(output.size() - 5u));
}

}  // namespace
