// Periodic spinning on the stand-in platform's clock: what each period
// sleeps, and how the schedule moves on.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "corva/error_handling.h"
#include "executor_fixture.hpp"
#include "nexa/executor.h"

namespace
{

using nexa_test::ExecutorTest;

// Nanoseconds in a millisecond. Clock and periods count nanoseconds but recorded sleeps count
// microseconds, so 70 * kMs shows up as 70000.
constexpr int64_t kMs = 1000000;

class PeriodTest : public ExecutorTest
{
protected:
  void SetUp() override
  {
    ExecutorTest::SetUp();
    nexa_fake_platform::control().fake_clock = true;
    // Starting at 1000 ms keeps a schedule start taken from the clock apart from the 0 that init
    // stores.
    nexa_fake_platform::control().now_ns = 1000 * kMs;
    init_executor(1u);
    // A subscription keeps the pass from waiting on its own: only the pass
    // lengths below move the clock.
    ASSERT_EQ(NEX_RET_OK, nexa_executor_add_subscription(
        &executor_, subscription(), &message_, [](const void *) {}, NEXA_INVOKE_ON_NEW_DATA));
    // Runs inside the wait and reads pass_ns_ at that moment, so a test can change the pass length
    // between periods.
    fake_tela::control().on_wait = [this] {
        nexa_fake_platform::control().now_ns += pass_ns_;
      };
  }

  std::vector<uint64_t> & sleeps_us() { return nexa_fake_platform::seen().sleeps_us; }

  int64_t pass_ns_ = 0;
  int32_t message_ = 0;
};

// The pass ends at 1030 ms and the period at 1100 ms, which leaves 70 ms.
TEST_F(PeriodTest, SleepsWhatIsLeftOfThePeriod)
{
  pass_ns_ = 30 * kMs;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_EQ(std::vector<uint64_t>{70000u}, sleeps_us());
  EXPECT_EQ(1100 * kMs, executor_.period_start_ns);
}

// The pass ends at 1029.5 ms, so 70.5 ms are left and the half is cut off.
TEST_F(PeriodTest, FractionOfAMillisecondIsNotSlept)
{
  pass_ns_ = 29 * kMs + 500000;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_EQ(std::vector<uint64_t>{70000u}, sleeps_us());
}

// The first pass ends at 1150 ms, past the end at 1100. The next period still counts from 1100, so
// it ends at 1200 and only 50 ms are left.
TEST_F(PeriodTest, OverrunDoesNotSleepAndTheNextPeriodCatchesUp)
{
  pass_ns_ = 150 * kMs;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_TRUE(sleeps_us().empty());
  pass_ns_ = 0;
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_EQ(std::vector<uint64_t>{50000u}, sleeps_us());
  EXPECT_EQ(1200 * kMs, executor_.period_start_ns);
}

// The clock falls to -9000 ms, 10100 ms before the period's end, yet the sleep is capped at 100
// ms.
TEST_F(PeriodTest, BackwardsClockNeverSleepsLongerThanOnePeriod)
{
  fake_tela::control().on_wait = [] {
      nexa_fake_platform::control().now_ns -= 10000 * kMs;
    };
  EXPECT_EQ(NEX_RET_OK, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_EQ(std::vector<uint64_t>{100000u}, sleeps_us());
}

// The setter accepts 9 but the pass fails on it. The start was read as 1000 ms and is not advanced
// to 1100.
TEST_F(PeriodTest, FailingPassReturnsAtOnceWithoutMovingTheSchedule)
{
  ASSERT_EQ(NEX_RET_OK, nexa_executor_set_semantics(&executor_, 9));
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_TRUE(sleeps_us().empty());
  EXPECT_EQ(1000 * kMs, executor_.period_start_ns);
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_period(&executor_, 100 * kMs));
}

// A first good period sets the schedule, so the failure hits a running one.
TEST_F(PeriodTest, UnreadableClockIsReportedWithoutSleeping)
{
  ASSERT_EQ(NEX_RET_OK, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  sleeps_us().clear();
  nexa_fake_platform::control().real_time_ret = CORVA_RET_ERROR;
  EXPECT_EQ(CORVA_RET_ERROR, nexa_executor_spin_one_period(&executor_, 100 * kMs));
  EXPECT_TRUE(sleeps_us().empty());
}

// The shutdown comes during the third wait, yet that period still finishes with its sleep; the
// loop ends on the pass after it.
TEST_F(PeriodTest, SpinPeriodEndsOnceTheContextIsShutDown)
{
  int periods = 0;
  fake_tela::control().on_wait = [this, &periods] {
      nexa_fake_platform::control().now_ns += 10 * kMs;
      if (++periods == 3) {
        EXPECT_EQ(NEX_RET_OK, nex_shutdown(&context_));
      }
    };
  EXPECT_EQ(NEX_RET_ERROR, nexa_executor_spin_period(&executor_, 100 * kMs));
  EXPECT_EQ(3, periods);
  EXPECT_EQ((std::vector<uint64_t>{90000u, 90000u, 90000u}), sleeps_us());
  EXPECT_FALSE(corva_error_is_set());
}

}  // namespace
