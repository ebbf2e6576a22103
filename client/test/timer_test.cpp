/*
 * Checks the timers of nex/timer.h on a clock whose time is mostly set by hand, so schedules,
 * jumps and limits can be compared to the nanosecond without waiting. The fixture starts a context
 * and a ZAL clock with its override on; a test then arms the fixture's timer, moves the time and
 * looks at recorded calls, remaining time and the trigger count of the guard condition. Tests that
 * run on system or steady time compare against ranges instead. Teardown finishes the timer before
 * its clock and context and then checks that its guard condition, jump callback and memory are
 * gone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "corva/time_arithmetic.h"
#include "fake_tela/fake_tela.hpp"
#include "nex/context.h"
#include "nex/guard_condition.h"
#include "nex/init_options.h"
#include "nex/time.h"
#include "nex/timer.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// The tables place times next to these limits to show that sums and differences stop there.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
// Times are in nanoseconds. The tests on real time work in whole seconds, which leaves room for
// the time the test itself takes.
constexpr int64_t kSecond = 1000000000;

// Every timer callback of these tests appends (timer, time since last call).
std::vector<std::pair<nex_timer_t *, int64_t>> calls;

// Keeps the pointer it was handed, so a test can check that it is the address of its own
// nex_timer_t.
void record_call(nex_timer_t * timer, int64_t time_since_last_call)
{
  calls.emplace_back(timer, time_since_last_call);
}

// Negates the time, so an entry shows which callback wrote it: 100 since the last call is stored
// as -100.
void other_callback(nex_timer_t * timer, int64_t time_since_last_call)
{
  calls.emplace_back(timer, -time_since_last_call);
}

// A started context over the stand-in middleware and a ZAL-time clock whose
// override is on, so each test sets the time it needs.
class TimerTest : public ::testing::Test
{
protected:
  // The list of calls and the state of fake_tela outlive a single test, so both are cleared first;
  // otherwise results of an earlier test would show up in this one.
  void SetUp() override
  {
    calls.clear();
    fake_tela::reset();
    nex_init_options_t options = nex_get_zero_initialized_init_options();
    ASSERT_EQ(NEX_RET_OK, nex_init_options_init(&options, corva_get_default_allocator()));
    ASSERT_EQ(NEX_RET_OK, nex_init(0, nullptr, &options, &context));
    // The options can go as soon as nex_init has returned; the context carries on without them.
    ASSERT_EQ(NEX_RET_OK, nex_init_options_fini(&options));
    // The clock uses the default allocator, so the counting one sees the timer's memory alone, and
    // a failure set on it cannot hit the clock.
    corva_allocator_t clock_allocator = corva_get_default_allocator();
    ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&clock, &clock_allocator));
    ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
    // Taken last, when the context is already up, so a later difference comes from what the test
    // itself creates.
    records_before = fake_tela::live_records();
  }

  // The timer goes first because it holds a jump callback on the clock and a guard condition; the
  // two checks after it would otherwise count them. Finishing a timer that was never armed, or is
  // already finished, succeeds, so a test may do it itself.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
    EXPECT_EQ(records_before, fake_tela::live_records()) << "a guard condition was left";
    EXPECT_EQ(0u, clock.num_jump_callbacks) << "a finalised timer left its jump callback";
    EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
    EXPECT_EQ(NEX_RET_OK, nex_shutdown(&context));
    EXPECT_EQ(NEX_RET_OK, nex_context_fini(&context));
    EXPECT_EQ(0, fake_tela::observed().faults);
    EXPECT_EQ(0, counting.live) << "timer records left allocated";
  }

  // With the override on, this also dispatches the jump to the timer, which can trigger its guard
  // condition or move its schedule; with it off the time is just stored. A failing ASSERT in here
  // ends this helper, not the calling test.
  void set_time(int64_t time) { ASSERT_EQ(NEX_RET_OK, nex_set_zal_time_override(&clock, time)); }

  // Arms `timer` at `time` on the fixture's clock.
  void start_timer(int64_t time, int64_t period)
  {
    // Set before the timer exists, so this step cannot reach it as a jump.
    set_time(time);
    // Refused for a timer that still has a record, so a loop over this helper has to finish the
    // timer in each round.
    ASSERT_EQ(NEX_RET_OK, nex_timer_init(&timer, &clock, &context, period, &record_call, allocator));
  }

  // Only the timer's guard condition is ever triggered in these tests.
  int triggers() { return fake_tela::observed().triggers; }

  // Not for a cancelled timer: the query then returns NEX_RET_TIMER_CANCELED and the expectation
  // fails.
  int64_t until_next()
  {
    int64_t value = 0;
    EXPECT_EQ(NEX_RET_OK, nex_timer_get_time_until_next_call(&timer, &value));
    return value;
  }

  // Works on a cancelled timer too, unlike the time until the next call.
  int64_t since_last()
  {
    int64_t value = 0;
    EXPECT_EQ(NEX_RET_OK, nex_timer_get_time_since_last_call(&timer, &value));
    return value;
  }

  // A cancelled timer reads as not ready; the query itself still succeeds.
  bool ready()
  {
    bool value = false;
    EXPECT_EQ(NEX_RET_OK, nex_timer_is_ready(&timer, &value));
    return value;
  }

  nex_context_t context = nex_get_zero_initialized_context();
  nex_clock_t clock{};
  // Has to stay ahead of allocator, which is built from it.
  zal_testing::CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
  // Starts without a record, so TearDown can finish it even if the test never armed it.
  nex_timer_t timer = nex_get_zero_initialized_timer();
  size_t records_before = 0;
};

// Arming counts as the last call, so a full period lies ahead. It creates one jump callback and
// one guard condition and triggers nothing.
TEST_F(TimerTest, InitArmsTheTimerOnePeriodAhead)
{
  start_timer(1000, 100);
  ASSERT_NE(nullptr, timer.impl);
  EXPECT_EQ(100, until_next());
  EXPECT_EQ(0, since_last());
  EXPECT_FALSE(ready());
  EXPECT_EQ(1u, clock.num_jump_callbacks);
  EXPECT_EQ(records_before + 1, fake_tela::live_records());
  EXPECT_EQ(0, triggers());
  nex_clock_t * timer_clock = nullptr;
  EXPECT_EQ(NEX_RET_OK, nex_timer_clock(&timer, &timer_clock));
  EXPECT_EQ(&clock, timer_clock);
  ASSERT_NE(nullptr, nex_timer_get_allocator(&timer));
  // The timer kept the allocator it was given, recognised by its state pointer.
  EXPECT_EQ(&counting, nex_timer_get_allocator(&timer)->state);
  EXPECT_EQ(&record_call, nex_timer_get_callback(&timer));
  int64_t period = 0;
  EXPECT_EQ(NEX_RET_OK, nex_timer_get_period(&timer, &period));
  EXPECT_EQ(100, period);
  // Starts as true, so the expected false has to come from the call.
  bool canceled = true;
  EXPECT_EQ(NEX_RET_OK, nex_timer_is_canceled(&timer, &canceled));
  EXPECT_FALSE(canceled);
}

// One call of a fresh timer: armed at `start`, called at `call`.
TEST_F(TimerTest, CallSkipsMissedPeriodsAndSaturatesAtTheEndOfTime)
{
  struct Case
  {
    int64_t start;
    int64_t period;
    int64_t call;
    int64_t since_last;  // handed to the callback
    int64_t next;        // next call time afterwards
  };
  // To work out a row, move the due time on by one period and, if that lies before now, on to the
  // first schedule point that does not. Start 0, period 100, called at 350: due at 100, then 200,
  // which is past, so 400. Called at 50, the due time still moves from 100 to 200.
  const Case cases[] = {
    {0, 100, 350, 350, 400},
    {0, 100, 100, 100, 200},
    {0, 100, 50, 50, 200},     // early: the next point of the schedule after the due one
    {0, 100, 300, 300, 300},   // exactly on a schedule point: next is now
    {0, 100, 301, 301, 400},
    {10, 0, 20, 10, 20},       // period 0: always due now
    {10, 0, 10, 0, 10},
    {-1000, 300, 1000, 2000, 1100},
    // The sums stop at the largest time instead of wrapping round.
    {kMax - 50, 100, kMax - 10, 40, kMax},
    {kMax - 25, 10, kMax - 1, 24, kMax},  // the schedule point after now lies past the end
    {0, kMax, kMax, kMax, kMax},
    {kMin, 3, kMax - 1, kMax, kMax},
    {kMin, kMax, 0, kMax, kMax - 1},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << " period " << c.period
                                      << " call " << c.call);
    calls.clear();
    // Each row arms the timer anew, so its last call time is the row's start.
    start_timer(c.start, c.period);
    // Moving the time runs the timer's jump callback but not record_call, so the single entry
    // expected below comes from nex_timer_call.
    set_time(c.call);
    ASSERT_EQ(NEX_RET_OK, nex_timer_call(&timer));
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(&timer, calls[0].first);
    // From kMin to 0 would be kMax + 1, one more than fits, so the callback is given kMax.
    EXPECT_EQ(c.since_last, calls[0].second);
    // The timer reports a distance from now, not a point in time: in the first row 400 - 350 gives
    // 50.
    EXPECT_EQ(corva_time_point_diff(c.next, c.call), until_next());
    // Now becomes the last call time even when the call came early.
    EXPECT_EQ(0, since_last());
    ASSERT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
  }
}

// One timer runs through all rows, so each starts from the due time and last call that the row
// before left.
TEST_F(TimerTest, SuccessiveCallsFollowOneSchedule)
{
  struct Step
  {
    int64_t call;
    int64_t since_last;
    int64_t next;
  };
  // The call at 400 is on time and moves the due time to 500; the second one at 400 is early and
  // still moves it to 600. By 1000 several points were missed, and 1000 lies on the schedule
  // itself, so the next call is due at once.
  const Step steps[] = {
    {350, 350, 400},
    {400, 50, 500},
    {400, 0, 600},   // called before it was due: the schedule moves one period on
    {1000, 600, 1000},
    {1001, 1, 1100},
  };
  start_timer(0, 100);
  for (const Step & s : steps) {
    SCOPED_TRACE(::testing::Message() << "call at " << s.call);
    calls.clear();
    set_time(s.call);
    ASSERT_EQ(NEX_RET_OK, nex_timer_call(&timer));
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(s.since_last, calls[0].second);
    EXPECT_EQ(s.next - s.call, until_next());
  }
}

// Nothing is called here, so the due time stays at 1100 and the last call at 1000 while the clock
// moves. Once the timer is overdue the remaining time turns negative, -50 at 1150.
TEST_F(TimerTest, ReadinessAndTimesFollowTheClock)
{
  struct Step
  {
    int64_t now;
    bool ready;
    int64_t until_next;
    int64_t since_last;
  };
  const Step steps[] = {
    {1000, false, 100, 0},
    {1099, false, 1, 99},
    {1100, true, 0, 100},
    {1150, true, -50, 150},
  };
  start_timer(1000, 100);
  for (const Step & s : steps) {
    SCOPED_TRACE(::testing::Message() << "at " << s.now);
    set_time(s.now);
    // Ready begins at the due time itself, where the remaining time is 0, not one nanosecond after
    // it.
    EXPECT_EQ(s.ready, ready());
    EXPECT_EQ(s.until_next, until_next());
    EXPECT_EQ(s.since_last, since_last());
  }
}

// A timer can be armed at a negative time, but a call at one is refused before the callback runs.
// From -500 to -1 gives the 499 below.
TEST_F(TimerTest, CallAtANegativeTimeFails)
{
  start_timer(-500, 100);
  set_time(-1);
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_call(&timer));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(499, since_last());  // the last call time was not touched
}

// Cancelling stops calls and readiness but keeps the record, so the last call time can still be
// read and a reset brings the timer back.
TEST_F(TimerTest, CancelledTimerIsNeverReadyUntilReset)
{
  start_timer(1000, 100);
  ASSERT_EQ(NEX_RET_OK, nex_timer_cancel(&timer));
  // Past the due time of 1100, so without the cancel the timer would be ready here.
  set_time(1200);
  bool canceled = false;
  EXPECT_EQ(NEX_RET_OK, nex_timer_is_canceled(&timer, &canceled));
  EXPECT_TRUE(canceled);
  EXPECT_FALSE(ready());
  int64_t until = 0;
  EXPECT_EQ(NEX_RET_TIMER_CANCELED, nex_timer_get_time_until_next_call(&timer, &until));
  EXPECT_EQ(NEX_RET_TIMER_CANCELED, nex_timer_call(&timer));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(200, since_last());

  const int before = triggers();
  ASSERT_EQ(NEX_RET_OK, nex_timer_reset(&timer));
  EXPECT_EQ(before + 1, triggers()) << "a reset wakes a waiting wait set";
  EXPECT_EQ(NEX_RET_OK, nex_timer_is_canceled(&timer, &canceled));
  EXPECT_FALSE(canceled);
  // A reset counts a full period from now, 1200 to 1300, and does not go back to the overdue 1100.
  EXPECT_EQ(100, until_next());
  EXPECT_EQ(200, since_last());  // a reset leaves the last call time
  EXPECT_FALSE(ready());
}

// One period after kMax - 5 would pass the end of the range, so the next call is put at kMax, 5
// away.
TEST_F(TimerTest, ResetSaturatesNearTheEndOfTime)
{
  start_timer(0, 100);
  set_time(kMax - 5);
  ASSERT_EQ(NEX_RET_OK, nex_timer_reset(&timer));
  EXPECT_EQ(5, until_next());
}

// Exchanging the period leaves the call already planned for 100 where it is. The new period first
// counts when that call computes the next one, 100 + 50 = 150.
TEST_F(TimerTest, NewPeriodCountsFromTheNextComputedCall)
{
  start_timer(0, 100);
  int64_t old_period = 0;
  ASSERT_EQ(NEX_RET_OK, nex_timer_exchange_period(&timer, 50, &old_period));
  EXPECT_EQ(100, old_period);
  EXPECT_EQ(100, until_next());
  set_time(100);
  ASSERT_EQ(NEX_RET_OK, nex_timer_call(&timer));
  EXPECT_EQ(50, until_next());
  // A negative period would run the schedule backwards.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_exchange_period(&timer, -1, &old_period));
  int64_t period = 0;
  // The refused exchange must have left the earlier period in place.
  EXPECT_EQ(NEX_RET_OK, nex_timer_get_period(&timer, &period));
  EXPECT_EQ(50, period);
}

// Each exchange hands back the callback it replaces. The sign of the recorded time tells which of
// the two ran.
TEST_F(TimerTest, ExchangedCallbackIsTheOneCalled)
{
  start_timer(0, 100);
  EXPECT_EQ(&record_call, nex_timer_exchange_callback(&timer, &other_callback));
  EXPECT_EQ(&other_callback, nex_timer_get_callback(&timer));
  set_time(100);
  ASSERT_EQ(NEX_RET_OK, nex_timer_call(&timer));
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(-100, calls[0].second);
  // Null is accepted and leaves a timer that runs without a callback.
  EXPECT_EQ(&other_callback, nex_timer_exchange_callback(&timer, nullptr));
  set_time(200);
  EXPECT_EQ(NEX_RET_OK, nex_timer_call(&timer));  // no callback: the schedule still moves
  EXPECT_EQ(1u, calls.size());
  EXPECT_EQ(100, until_next());
}

// Each case arms a fresh timer at 1000 with period 100 (next call 1100), then
// sets the simulated time once.
TEST_F(TimerTest, ClockJumpsWakeOrReschedule)
{
  struct Case
  {
    int64_t to;
    int triggers;
    int64_t next;
    int64_t last;
  };
  // A forward jump keeps both times, and from 1100 on it triggers the guard condition. A jump back
  // behind the last call at 1000 makes now the last call and puts the next one a period later: 999
  // gives 1099, and -7 gives 93.
  const Case cases[] = {
    {1050, 0, 1100, 1000},
    {1100, 1, 1100, 1000},  // due: the guard condition wakes a wait
    {5000, 1, 1100, 1000},
    {1000, 0, 1100, 1000},  // no jump
    {1001, 0, 1100, 1000},
    {999, 0, 1099, 999},    // back past the last call: a fresh period from now
    {-7, 0, 93, -7},
    {kMin, 0, kMin + 100, kMin},
  };
  for (const Case & c : cases) {
    SCOPED_TRACE(::testing::Message() << "jump to " << c.to);
    start_timer(1000, 100);
    // Read after arming, because the counter runs on across rows and start_timer moves the clock
    // as well.
    const int before = triggers();
    set_time(c.to);
    EXPECT_EQ(c.triggers, triggers() - before);
    EXPECT_EQ(c.next - c.to, until_next());
    EXPECT_EQ(c.to - c.last, since_last());
    ASSERT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
  }
}

// The switch carries the distances over to system time: of a 10 s period 4 s are gone, which
// leaves 6 s to the next call and 4 s since the last. The far bounds allow the test a second of
// its own running time.
TEST_F(TimerTest, SwitchingSimulatedTimeOffKeepsTheTimeToTheNextCall)
{
  start_timer(1000, 10 * kSecond);
  set_time(1000 + 4 * kSecond);
  ASSERT_EQ(NEX_RET_OK, nex_disable_zal_time_override(&clock));
  // Now on system time: six seconds to go, less whatever the test took since.
  const int64_t until = until_next();
  EXPECT_LE(until, 6 * kSecond);
  EXPECT_GT(until, 5 * kSecond);
  const int64_t since = since_last();
  EXPECT_GE(since, 4 * kSecond);
  EXPECT_LT(since, 5 * kSecond);
  EXPECT_FALSE(ready());
}

// The switch must not grant an overdue timer a fresh period: due at 1100 and switched at 1150, it
// stays at least 50 ns late.
TEST_F(TimerTest, OverdueTimerStaysOverdueAcrossTheSwitch)
{
  start_timer(1000, 100);
  set_time(1150);
  // This trigger comes from the time passing 1100. The same count at the end shows that neither
  // the switch nor the later set adds one.
  EXPECT_EQ(1, triggers());
  ASSERT_EQ(NEX_RET_OK, nex_disable_zal_time_override(&clock));
  EXPECT_TRUE(ready());
  EXPECT_LE(until_next(), -50);
  EXPECT_GE(since_last(), 150);
  set_time(0);  // the override is off: no jump reaches the timer
  EXPECT_EQ(1, triggers());
}

TEST_F(TimerTest, SwitchingSimulatedTimeOnMovesTheScheduleIntoIt)
{
  // SetUp left the override on; it has to be off while the timer is armed, so that the call times
  // start out as system times.
  ASSERT_EQ(NEX_RET_OK, nex_disable_zal_time_override(&clock));
  ASSERT_EQ(NEX_RET_OK, nex_timer_init(&timer, &clock, &context, 10 * kSecond, &record_call, allocator));
  set_time(5 * kSecond);  // stored only; the override is off
  ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
  // The simulated time stands still, so both readings see 5 s.
  const int64_t until = until_next();
  EXPECT_GT(until, 9 * kSecond);
  EXPECT_LE(until, 10 * kSecond);
  // Time used up before the switch is missing from the one distance and present in the other, so
  // together they still make one period.
  EXPECT_EQ(10 * kSecond, until + since_last());
  // The exact due time, so this jump makes the timer ready and causes the single trigger; the
  // switch itself caused none.
  set_time(5 * kSecond + until);
  EXPECT_TRUE(ready());
  EXPECT_EQ(1, triggers());
}

TEST_F(TimerTest, SwitchOnAtTimeZeroMovesNothingUntilTheFirstJump)
{
  ASSERT_EQ(NEX_RET_OK, nex_disable_zal_time_override(&clock));
  // The switch lands on this stored time. A started time, such as the 5 s in the test above, would
  // move the schedule at once.
  set_time(0);
  ASSERT_EQ(NEX_RET_OK, nex_timer_init(&timer, &clock, &context, kSecond, &record_call, allocator));
  ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
  // A simulated time of 0 has not started: the call times stay on system time.
  EXPECT_GT(until_next(), kSecond);
  // The first jump lands before the last call, which starts a fresh period.
  set_time(500);
  // From 0 to 500 is a forward jump, but the last call is still a system time far beyond 500, and
  // that comparison decides.
  EXPECT_EQ(kSecond, until_next());
  EXPECT_EQ(0, since_last());
}

// A second fini and a null timer are accepted as nothing to do.
TEST_F(TimerTest, FiniRemovesTheJumpCallbackAndTheGuardCondition)
{
  start_timer(1000, 100);
  ASSERT_EQ(1u, clock.num_jump_callbacks);
  ASSERT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
  EXPECT_EQ(nullptr, timer.impl);
  EXPECT_EQ(0u, clock.num_jump_callbacks);
  EXPECT_EQ(records_before, fake_tela::live_records());
  set_time(5000);  // reaches no timer
  EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
  EXPECT_EQ(NEX_RET_OK, nex_timer_fini(nullptr));
}

// Steady time cannot be overridden, so the timer has no jump to listen for and the clock's list
// stays empty.
TEST_F(TimerTest, TimerOnASteadyClockRegistersNoJumpCallback)
{
  nex_clock_t steady;
  corva_allocator_t clock_allocator = corva_get_default_allocator();
  ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&steady, &clock_allocator));
  ASSERT_EQ(NEX_RET_OK, nex_timer_init(&timer, &steady, &context, kSecond, nullptr, allocator));
  EXPECT_EQ(0u, steady.num_jump_callbacks);
  EXPECT_FALSE(ready());
  int64_t until = 0;
  EXPECT_EQ(NEX_RET_OK, nex_timer_get_time_until_next_call(&timer, &until));
  EXPECT_GT(until, 0);
  EXPECT_LE(until, kSecond);
  // The timer points to a local clock, so it has to go before the test returns; TearDown would
  // come after the clock has left scope.
  ASSERT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&steady));
}

// Each refused call has a single thing wrong with it, so its return code belongs to that reason.
// The checks after the group show that none of them left a record, a jump callback or a guard
// condition behind.
TEST_F(TimerTest, InitRefusesBadArguments)
{
  corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_init(&timer, &clock, &context, 1, nullptr, invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_init(&timer, nullptr, &context, 1, nullptr, allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_init(&timer, &clock, &context, -1, nullptr, allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_init(nullptr, &clock, &context, 1, nullptr, allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_init(&timer, &clock, nullptr, 1, nullptr, allocator));
  // Not null but never initialised, which has a code of its own.
  nex_context_t zero_context = nex_get_zero_initialized_context();
  EXPECT_EQ(NEX_RET_NOT_INIT, nex_timer_init(&timer, &clock, &zero_context, 1, nullptr, allocator));
  nex_clock_t unset;
  corva_allocator_t clock_allocator = corva_get_default_allocator();
  // The init succeeds, yet the clock has no time source; nex_timer_init then reports an error, not
  // an invalid argument.
  ASSERT_EQ(NEX_RET_OK, nex_clock_init(NEX_CLOCK_TYPE_UNINITIALIZED, &unset, &clock_allocator));
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_init(&timer, &unset, &context, 1, nullptr, allocator));
  EXPECT_EQ(nullptr, timer.impl);
  EXPECT_EQ(0u, clock.num_jump_callbacks);
  EXPECT_EQ(records_before, fake_tela::live_records());

  start_timer(0, 1);
  // Remembered to show that the refused second init did not replace the first record.
  nex_timer_impl_t * impl = timer.impl;
  EXPECT_EQ(NEX_RET_ALREADY_INIT, nex_timer_init(&timer, &clock, &context, 1, nullptr, allocator));
  EXPECT_EQ(impl, timer.impl);
}

// A failure late in nex_timer_init has to release what the earlier steps made. The two halves fail
// different allocators, the timer's and the clock's, and so stop the init at different steps.
TEST_F(TimerTest, FailedInitUndoesEveryStep)
{
  // The record cannot be allocated: the jump callback and guard condition go.
  counting.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_timer_init(&timer, &clock, &context, 1, nullptr, allocator));
  EXPECT_EQ(nullptr, timer.impl);
  EXPECT_EQ(0u, clock.num_jump_callbacks);
  EXPECT_EQ(records_before, fake_tela::live_records());

  // The jump callback cannot be registered: the guard condition goes.
  zal_testing::CountingAllocator clock_counting;
  // The fixture's clock runs on the default allocator, so a second clock is needed to make the
  // registration fail.
  corva_allocator_t clock_allocator = clock_counting.allocator();
  nex_clock_t zal;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&zal, &clock_allocator));
  // Set after the clock has its storage, so the next request is the one for the callback list.
  clock_counting.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_timer_init(&timer, &zal, &context, 1, nullptr, allocator));
  EXPECT_EQ(nullptr, timer.impl);
  EXPECT_EQ(records_before, fake_tela::live_records());
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&zal));
  EXPECT_EQ(0, clock_counting.live);
}

// A null timer and a timer without a record are told apart by their codes, invalid argument for
// the first and NEX_RET_TIMER_INVALID for the second.
TEST_F(TimerTest, OperationsCheckTheirArguments)
{
  nex_timer_t zero = nex_get_zero_initialized_timer();
  bool flag = false;
  int64_t value = 0;
  nex_clock_t * clock_out = nullptr;

  struct Case
  {
    const char * name;
    // Gives operations with different parameters one shape: each lambda passes on the outputs its
    // operation needs and ignores the rest. It may not capture anything, or it would no longer
    // convert to a function pointer.
    nex_ret_t (*op)(nex_timer_t *, bool *, int64_t *, nex_clock_t **);
  };
  const Case cases[] = {
    {"call", [](nex_timer_t * t, bool *, int64_t *, nex_clock_t **) { return nex_timer_call(t); }},
    {"clock", [](nex_timer_t * t, bool *, int64_t *, nex_clock_t ** c) { return nex_timer_clock(t, c); }},
    {"is_ready", [](nex_timer_t * t, bool * b, int64_t *, nex_clock_t **) { return nex_timer_is_ready(t, b); }},
    {"until", [](nex_timer_t * t, bool *, int64_t * v, nex_clock_t **) {
       return nex_timer_get_time_until_next_call(t, v);
     }},
    {"since", [](nex_timer_t * t, bool *, int64_t * v, nex_clock_t **) {
       return nex_timer_get_time_since_last_call(t, v);
     }},
    {"period", [](nex_timer_t * t, bool *, int64_t * v, nex_clock_t **) { return nex_timer_get_period(t, v); }},
    {"exchange_period", [](nex_timer_t * t, bool *, int64_t * v, nex_clock_t **) {
       return nex_timer_exchange_period(t, 5, v);
     }},
    {"cancel", [](nex_timer_t * t, bool *, int64_t *, nex_clock_t **) { return nex_timer_cancel(t); }},
    {"is_canceled", [](nex_timer_t * t, bool * b, int64_t *, nex_clock_t **) {
       return nex_timer_is_canceled(t, b);
     }},
    {"reset", [](nex_timer_t * t, bool *, int64_t *, nex_clock_t **) { return nex_timer_reset(t); }},
  };
  for (const Case & c : cases) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, c.op(nullptr, &flag, &value, &clock_out)) << c.name;
    EXPECT_EQ(NEX_RET_TIMER_INVALID, c.op(&zero, &flag, &value, &clock_out)) << c.name;
  }
  // These functions return a pointer and cannot give a code, so null is the answer to an unusable
  // timer.
  EXPECT_EQ(nullptr, nex_timer_get_callback(nullptr));
  EXPECT_EQ(nullptr, nex_timer_get_callback(&zero));
  EXPECT_EQ(nullptr, nex_timer_exchange_callback(&zero, &record_call));
  EXPECT_EQ(nullptr, nex_timer_get_allocator(&zero));
  EXPECT_EQ(nullptr, nex_timer_get_guard_condition(&zero));
  EXPECT_EQ(nullptr, nex_timer_get_guard_condition(nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&zero));

  // A missing output: refused before or after the record check, as each
  // operation orders its checks.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_is_ready(&zero, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_clock(&zero, nullptr));
  // Both the record and the output are missing, and this query reports the record, while the two
  // calls above report the output.
  EXPECT_EQ(NEX_RET_TIMER_INVALID, nex_timer_get_time_until_next_call(&zero, nullptr));
  // From here on the timer is armed, so the missing output is the one thing wrong in each call.
  start_timer(0, 10);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_is_ready(&timer, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_clock(&timer, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_get_time_until_next_call(&timer, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_get_time_since_last_call(&timer, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_get_period(&timer, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_exchange_period(&timer, 5, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_timer_is_canceled(&timer, nullptr));
}

// Takes the time source away under an armed timer. Operations that need the time have to return
// the error and leave the call times as they were.
TEST_F(TimerTest, ClockReadFailuresPassThrough)
{
  start_timer(0, 10);
  // A clock whose time source is gone reads with 1.
  const nex_time_source_t source = clock.get_now;
  clock.get_now = nullptr;
  bool flag = false;
  int64_t value = 0;
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_call(&timer));
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_is_ready(&timer, &flag));
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_get_time_until_next_call(&timer, &value));
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_get_time_since_last_call(&timer, &value));
  EXPECT_EQ(NEX_RET_ERROR, nex_timer_reset(&timer));
  // A jump back past the last call would start a fresh period, but the timer
  // cannot read the clock and changes nothing.
  set_time(-5000);
  // Put back so that the two queries at the end can read the time, which now stands at -5000.
  clock.get_now = source;
  EXPECT_TRUE(calls.empty());
  // The times from arming are still in place, next call 10 and last call 0, so from -5000 there
  // are 5010 to go. A fresh period would have given 10 here and 0 below.
  EXPECT_EQ(5010, until_next());
  EXPECT_EQ(-5000, since_last());
}

}  // namespace
