#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "corva/fault_injection.h"
#include "fake_context.hpp"
#include "nex/event.h"
#include "nex/guard_condition.h"
#include "nex/subscription.h"
#include "nex/time.h"
#include "nex/timer.h"
#include "nex/wait_set.h"

namespace
{

using nex_test::FakeMiddlewareTest;

// Both are in nanoseconds, the unit of the time-outs, the timer periods and the test clock.
constexpr int64_t kMillisecond = 1000000;
constexpr int64_t kSecond = 1000000000;

const zalidl_message_type_support_t * const kType =
  nex_test::dummy_type_support<zalidl_message_type_support_t>();

// Reads the time a test set: timers on it are due exactly when the test says,
// and moving it is no clock jump (which would wake the timers' guard
// conditions).
nex_ret_t read_test_time(void * data, corva_time_point_value_t * now)
{
  *now = *static_cast<const int64_t *>(data);
  // The data pointer must lead to a live int64_t; the fixture points it at its own time_ member.
  return NEX_RET_OK;
}

// A node on the stand-in middleware, a clock on the test's time, and the
// entities a wait set watches. Everything made here is finalised before the fixture checks that
// nothing leaked.
class WaitSetTest : public FakeMiddlewareTest
{
protected:
  // The base class comes first because the node and the allocator used here rest on it. The clock
  // is initialised as an ordinary steady clock, and only then are its reader and data replaced, so
  // timers made later follow time_.
  void SetUp() override
  {
    FakeMiddlewareTest::SetUp();
    start_node();
    corva_allocator_t clock_allocator = allocator();
    ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock_, &clock_allocator));
    clock_.get_now = &read_test_time;
    clock_.data = &time_;
  }

  // Undoes the set-up from the users down to what they use: the wait set that points at the
  // entities, then the entities, then the clock the timers read, then the base class. The loops
  // cover whole arrays, so unused, still zeroed elements are finalised too, and that must succeed.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    for (nex_timer_t & timer : timers_) {
      EXPECT_EQ(NEX_RET_OK, nex_timer_fini(&timer));
    }
    for (nex_subscription_t & subscription : subscriptions_) {
      EXPECT_EQ(NEX_RET_OK, nex_subscription_fini(&subscription, &node_));
    }
    for (nex_guard_condition_t & guard_condition : guard_conditions_) {
      EXPECT_EQ(NEX_RET_OK, nex_guard_condition_fini(&guard_condition));
    }
    // time_ belongs to the fixture, so the clock lets go of it before it is finalised.
    clock_.data = nullptr;
    EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock_));
    FakeMiddlewareTest::TearDown();
  }

  void set_time(int64_t time) { time_ = time; }
  int64_t now() const { return time_; }

  // Takes the counts in the same order as nex_wait_set_init. A failed assertion returns from this
  // helper only, not from the test that called it.
  void init_wait_set(
    size_t subscriptions, size_t guard_conditions, size_t timers, size_t clients, size_t services,
    size_t events)
  {
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_init(
      &wait_set_, subscriptions, guard_conditions, timers, clients, services, events, &context_,
      allocator()));
  }

  // The entities live in fixed arrays so that their addresses stay put.
  nex_subscription_t * make_subscription(const char * topic = "chatter")
  {
    // Takes the next unused element, without a bounds check: a test can make at most four of each
    // kind. The pointer stays valid until TearDown, which does the finalising, so tests need not
    // do it themselves.
    nex_subscription_t * subscription = &subscriptions_[subscription_count_++];
    nex_subscription_options_t options = nex_subscription_get_default_options();
    options.allocator = allocator();
    EXPECT_EQ(NEX_RET_OK, nex_subscription_init(subscription, &node_, kType, topic, &options));
    return subscription;
  }

  nex_guard_condition_t * make_guard_condition()
  {
    nex_guard_condition_t * guard_condition = &guard_conditions_[guard_condition_count_++];
    nex_guard_condition_options_t options = nex_guard_condition_get_default_options();
    options.allocator = allocator();
    EXPECT_EQ(NEX_RET_OK, nex_guard_condition_init(guard_condition, &context_, options));
    return guard_condition;
  }

  // A timer first due `due_in` from now.
  nex_timer_t * make_timer(int64_t due_in)
  {
    nex_timer_t * timer = &timers_[timer_count_++];
    // The delay is also the timer's period, so it falls due again after each call. No callback is
    // given.
    EXPECT_EQ(NEX_RET_OK, nex_timer_init(timer, &clock_, &context_, due_in, nullptr, allocator()));
    return timer;
  }

  // The pointer that stands for a guard condition in the waits the middleware recorded, so that
  // tests can compare which ones were handed over and in what order.
  static void * middleware_record(const nex_guard_condition_t * guard_condition)
  {
    return nex_guard_condition_get_tela_handle(guard_condition)->data;
  }

  int64_t time_ = kSecond;
  nex_clock_t clock_{};
  nex_wait_set_t wait_set_ = nex_get_zero_initialized_wait_set();
  // Zeroed from the start, because TearDown finalises the unused elements as well.
  nex_subscription_t subscriptions_[4] = {};
  size_t subscription_count_ = 0u;
  nex_guard_condition_t guard_conditions_[4] = {};
  size_t guard_condition_count_ = 0u;
  nex_timer_t timers_[4] = {};
  size_t timer_count_ = 0u;
};

TEST_F(WaitSetTest, InitSizesEveryKindAndFiniFreesEverything)
{
  EXPECT_FALSE(nex_wait_set_is_valid(&wait_set_));
  // The allocations outstanding before the init; the count must be back at this value after the
  // finalisation.
  const long live = counting_.live;
  init_wait_set(2u, 1u, 3u, 1u, 1u, 2u);
  EXPECT_TRUE(nex_wait_set_is_valid(&wait_set_));
  EXPECT_EQ(2u, wait_set_.size_of_subscriptions);
  EXPECT_EQ(1u, wait_set_.size_of_guard_conditions);
  EXPECT_EQ(3u, wait_set_.size_of_timers);
  EXPECT_EQ(1u, wait_set_.size_of_clients);
  EXPECT_EQ(1u, wait_set_.size_of_services);
  EXPECT_EQ(2u, wait_set_.size_of_events);
  // The last slot of a kind is checked, since an array that was only partly cleared would show
  // there.
  EXPECT_EQ(nullptr, wait_set_.subscriptions[1]);
  EXPECT_EQ(nullptr, wait_set_.timers[2]);
  // The sum of the six counts: 2 + 1 + 3 + 1 + 1 + 2 = 10. Timers count as well, as each brings a
  // guard condition of its own.
  EXPECT_EQ(10u, fake_tela::observed().max_conditions) << "covers every entity";

  corva_allocator_t copy = corva_get_zero_initialized_allocator();
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_get_allocator(&wait_set_, &copy));
  // The allocator's state pointer identifies it: the wait set returns the one it was made with.
  EXPECT_EQ(&counting_, copy.state);
  EXPECT_EQ(NEX_RET_ALREADY_INIT,
    nex_wait_set_init(&wait_set_, 1u, 0u, 0u, 0u, 0u, 0u, &context_, allocator()));

  // Taken while the wait set exists, hence the one record fewer after it is finalised.
  const size_t records = fake_tela::live_records();
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
  EXPECT_EQ(records - 1u, fake_tela::live_records()) << "the middleware wait set went back";
  EXPECT_EQ(nullptr, wait_set_.impl);
  EXPECT_EQ(nullptr, wait_set_.subscriptions);
  EXPECT_EQ(0u, wait_set_.size_of_events);
  EXPECT_EQ(live, counting_.live);
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_)) << "a zero wait set";
}

// Keeps two kinds of refusal apart: a null pointer is an invalid argument, while a
// zero-initialised wait set is an invalid wait set. The init cases spoil one argument at a time,
// so each refusal has a single cause.
TEST_F(WaitSetTest, RefusesBadArgumentsAndUninitialisedWaitSets)
{
  nex_wait_set_t ws = nex_get_zero_initialized_wait_set();
  // Never initialised, which makes the init report NEX_RET_NOT_INIT rather than a bad argument.
  nex_context_t stopped = nex_get_zero_initialized_context();
  const corva_allocator_t invalid = corva_get_zero_initialized_allocator();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_wait_set_init(nullptr, 1u, 0u, 0u, 0u, 0u, 0u, &context_, allocator()));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_init(&ws, 1u, 0u, 0u, 0u, 0u, 0u, &context_, invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_init(&ws, 1u, 0u, 0u, 0u, 0u, 0u, nullptr, allocator()));
  EXPECT_EQ(NEX_RET_NOT_INIT, nex_wait_set_init(&ws, 1u, 0u, 0u, 0u, 0u, 0u, &stopped, allocator()));

  // A valid subscription, so that the add calls below can only be refused because of the wait set.
  nex_subscription_t * subscription = make_subscription();
  corva_allocator_t copy{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_fini(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_get_allocator(nullptr, &copy));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_wait_set_get_allocator(&ws, &copy));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_clear(nullptr));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_wait_set_clear(&ws));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_resize(nullptr, 1u, 1u, 1u, 1u, 1u, 1u));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_wait_set_resize(&ws, 1u, 1u, 1u, 1u, 1u, 1u));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_add_subscription(nullptr, subscription, nullptr));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_wait_set_add_subscription(&ws, subscription, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait(nullptr, 0));
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_wait(&ws, 0));
  EXPECT_FALSE(nex_wait_set_is_valid(nullptr));

  // A set with no slots at all may be made; it is waiting on it that is refused.
  init_wait_set(0u, 0u, 0u, 0u, 0u, 0u);
  EXPECT_EQ(NEX_RET_WAIT_SET_EMPTY, nex_wait(&wait_set_, 0));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_add_subscription(&wait_set_, nullptr, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_get_allocator(&wait_set_, nullptr));
}

TEST_F(WaitSetTest, FailedInitLeavesNothingBehind)
{
  const long live = counting_.live;
  // With the middleware refusing to create its wait set, the init reports an invalid wait set, not
  // a failed allocation.
  fake_tela::control().fail_create_wait_set = true;
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID,
    nex_wait_set_init(&wait_set_, 1u, 1u, 1u, 1u, 1u, 1u, &context_, allocator()));
  EXPECT_EQ(nullptr, wait_set_.impl);
  fake_tela::control().fail_create_wait_set = false;

  // Every allocation of an init with all kinds in turn: the record, then two
  // arrays per kind.
  const size_t records = fake_tela::live_records();
  // One record and two arrays for each of six kinds give 1 + 2 * 6 = 13 allocations.
  for (long failing = 0; failing < 13; ++failing) {
    // Lets that many allocations through and fails the next one. With 3, the record and both
    // arrays of the first kind succeed and the first array of the second kind fails, so the
    // clean-up has a partly built set to undo.
    counting_.fail_after(failing);
    EXPECT_EQ(NEX_RET_BAD_ALLOC,
      nex_wait_set_init(&wait_set_, 1u, 1u, 1u, 1u, 1u, 1u, &context_, allocator()))
      << "allocation " << failing;
    EXPECT_EQ(nullptr, wait_set_.impl);
    EXPECT_EQ(nullptr, wait_set_.guard_conditions);
    EXPECT_EQ(0u, wait_set_.size_of_events);
    EXPECT_EQ(live, counting_.live);
    EXPECT_EQ(records, fake_tela::live_records()) << "the middleware wait set went back";
  }
  // Turns the failing off, so that the allocations that follow succeed.
  counting_.fail_at = -1;

  // A middleware wait set that cannot be destroyed turns the failure into 900.
  counting_.fail_after(1);
  fake_tela::control().destroy_wait_set_ret = TELA_RET_ERROR;
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID,
    nex_wait_set_init(&wait_set_, 1u, 0u, 0u, 0u, 0u, 0u, &context_, allocator()));
  // Even when the middleware refuses the destroy, the memory is given back.
  EXPECT_EQ(live, counting_.live);
  counting_.fail_at = -1;

  // The destroy still fails at this point. The init does not need it, but the finalisation does:
  // it reports the error and yet leaves a zeroed set.
  init_wait_set(1u, 0u, 0u, 0u, 0u, 0u);
  EXPECT_EQ(NEX_RET_WAIT_SET_INVALID, nex_wait_set_fini(&wait_set_));
  EXPECT_EQ(nullptr, wait_set_.impl) << "freed all the same";
  // Restored before TearDown, which expects its finalisations to succeed.
  fake_tela::control().destroy_wait_set_ret = TELA_RET_OK;
}

TEST_F(WaitSetTest, AddFillsSlotsInOrderAndRefusesEntitiesWithoutMiddlewareHandle)
{
  init_wait_set(2u, 0u, 0u, 0u, 0u, 0u);
  // A zeroed subscription has no middleware handle to pass on, so the add must fail before it
  // touches a slot.
  nex_subscription_t zero = nex_get_zero_initialized_subscription();
  EXPECT_EQ(NEX_RET_ERROR, nex_wait_set_add_subscription(&wait_set_, &zero, nullptr));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[0]) << "refused, not half-added";

  nex_subscription_t * first = make_subscription("a");
  nex_subscription_t * second = make_subscription("b");
  nex_subscription_t * third = make_subscription("c");
  size_t index = 99u;
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, first, &index));
  EXPECT_EQ(0u, index);
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, second, &index));
  EXPECT_EQ(1u, index);
  EXPECT_EQ(NEX_RET_WAIT_SET_FULL, nex_wait_set_add_subscription(&wait_set_, third, &index));
  // A refused add leaves the caller's index as it was, here the 1 from the add before.
  EXPECT_EQ(1u, index);
  EXPECT_EQ(first, wait_set_.subscriptions[0]);
  EXPECT_EQ(second, wait_set_.subscriptions[1]);

  // Clearing empties the slots and keeps their number.
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set_));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[0]);
  EXPECT_EQ(2u, wait_set_.size_of_subscriptions);
  // Adding starts again at slot 0 after the clear, not behind the two earlier entries.
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, third, &index));
  EXPECT_EQ(0u, index);

  // Kinds without slots are full from the start.
  nex_guard_condition_t * guard_condition = make_guard_condition();
  EXPECT_EQ(NEX_RET_WAIT_SET_FULL, nex_wait_set_add_guard_condition(&wait_set_, guard_condition, nullptr));
  // Gives the guard conditions their first slot; until now this kind had none.
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_resize(&wait_set_, 1u, 1u, 0u, 0u, 0u, 0u));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[0]) << "a resize drops what was added";
  nex_guard_condition_t zero_guard = nex_get_zero_initialized_guard_condition();
  EXPECT_EQ(NEX_RET_ERROR, nex_wait_set_add_guard_condition(&wait_set_, &zero_guard, nullptr));
  // Preset to something other than 0, so that the 0 below shows both that the index was written
  // and that the slot was still free.
  index = 7u;
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set_, guard_condition, &index));
  EXPECT_EQ(0u, index) << "the refused one took no slot";
}

// The ready entity sits in the second slot of its kind and the idle one in the first. This shows
// that a wait clears the slots of idle entities in place and does not move the ready ones up, so
// an index obtained when adding stays usable after the wait.
TEST_F(WaitSetTest, SlotsThatStayMarkTheReadyEntities)
{
  init_wait_set(2u, 2u, 0u, 0u, 0u, 0u);
  nex_subscription_t * with_sample = make_subscription("a");
  nex_subscription_t * without_sample = make_subscription("b");
  nex_guard_condition_t * triggered = make_guard_condition();
  nex_guard_condition_t * quiet = make_guard_condition();
  fake_tela::push_sample(nex_subscription_get_tela_handle(with_sample), 7);
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(triggered));

  // Needed before each wait, because a wait nulls the slots of whatever was not ready. Clearing
  // first also frees the slots that stayed filled, which would otherwise make the adds fail as
  // full.
  auto fill = [&]() {
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_clear(&wait_set_));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, without_sample, nullptr));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, with_sample, nullptr));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set_, quiet, nullptr));
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set_, triggered, nullptr));
  };
  fill();
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[0]);
  EXPECT_EQ(with_sample, wait_set_.subscriptions[1]);
  EXPECT_EQ(nullptr, wait_set_.guard_conditions[0]);
  EXPECT_EQ(triggered, wait_set_.guard_conditions[1]);

  // The trigger was reported once; the sample is still there.
  fill();
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
  EXPECT_EQ(with_sample, wait_set_.subscriptions[1]);
  EXPECT_EQ(nullptr, wait_set_.guard_conditions[1]);

  int32_t message = 0;
  // Taking the sample removes the last thing that was ready, so the next wait times out with its
  // slots emptied.
  ASSERT_EQ(NEX_RET_OK, nex_take(with_sample, &message, nullptr, nullptr));
  fill();
  EXPECT_EQ(NEX_RET_TIMEOUT, nex_wait(&wait_set_, kSecond));
  EXPECT_EQ(nullptr, wait_set_.subscriptions[1]);

  // The middleware's own error code is not passed through: its invalid argument comes back as the
  // general NEX_RET_ERROR.
  fake_tela::control().wait_ret = TELA_RET_INVALID_ARGUMENT;
  fill();
  EXPECT_EQ(NEX_RET_ERROR, nex_wait(&wait_set_, kSecond)) << "a failing middleware wait";
}

// How the time-out handed to the middleware and the result follow from the
// caller's time-out and the timer.
struct TimeoutCase
{
  const char * name;
  // In nanoseconds; 0 polls and a negative value means no limit.
  int64_t timeout;
  bool with_timer;
  int64_t timer_due_in;    // from now
  bool cancel_timer;
  int64_t clock_moves_by;  // while the middleware waits
  bool middleware_time;    // the middleware is given a time at all
  int64_t expected_time;   // what it is given, in nanoseconds
  nex_ret_t expected_ret;
  // Whether the timer is still in its slot after the wait, that is, whether it counted as due.
  bool timer_slot_kept;
};

const TimeoutCase kTimeoutCases[] = {
  {"timer before the time-out", kSecond, true, 50 * kMillisecond, false, 50 * kMillisecond,
   true, 50 * kMillisecond, NEX_RET_OK, true},
  {"time-out before the timer", 10 * kMillisecond, true, 50 * kMillisecond, false,
   10 * kMillisecond, true, 10 * kMillisecond, NEX_RET_TIMEOUT, false},
  {"poll with a timer", 0, true, 50 * kMillisecond, false, 0, true, 0, NEX_RET_OK, false},
  {"poll without a timer", 0, false, 0, false, 0, true, 0, NEX_RET_TIMEOUT, false},
  {"no limit and no timer", -1, false, 0, false, 0, false, 0, NEX_RET_TIMEOUT, false},
  {"no limit and a timer", -1, true, 2 * kSecond + 5, false, 2 * kSecond + 5, true,
   2 * kSecond + 5, NEX_RET_OK, true},
  {"no limit and a cancelled timer", -1, true, 50 * kMillisecond, true, 0, false, 0,
   NEX_RET_TIMEOUT, false},
  {"overdue timer", kSecond, true, -5 * kMillisecond, false, 0, true, 0, NEX_RET_OK, true},
};

TEST_F(WaitSetTest, TimeOutIsShortenedToTheNextTimer)
{
  for (const TimeoutCase & c : kTimeoutCases) {
    SCOPED_TRACE(c.name);
    // The hook and the recorded waits outlive a row, so both are reset; otherwise the check for
    // exactly one wait would fail from the second row on.
    fake_tela::control().on_wait = nullptr;
    fake_tela::observed().waits.clear();
    // On the first pass this finalises a set that is still zeroed, which is allowed.
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_fini(&wait_set_));
    init_wait_set(1u, 0u, 1u, 0u, 0u, 0u);
    // The subscription is made on the first pass and reused afterwards. One for each row would
    // overrun the array of four.
    ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_,
      subscription_count_ == 0u ? make_subscription() : &subscriptions_[0], nullptr));
    nex_timer_t * timer = nullptr;
    if (c.with_timer) {
      // A timer is due one period after it was made; an overdue one was made
      // a period ago.
      const int64_t period = c.timer_due_in < 0 ? 10 * kMillisecond : c.timer_due_in;
      timer = make_timer(period);
      if (c.timer_due_in < 0) {
        // For -5 ms the period is 10 ms, so the time moves on by 10 - (-5) = 15 ms, which leaves
        // the timer 5 ms overdue.
        set_time(now() + period - c.timer_due_in);
      }
      if (c.cancel_timer) {
        ASSERT_EQ(NEX_RET_OK, nex_timer_cancel(timer));
      }
      ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, timer, nullptr));
    }
    const int64_t moves_by = c.clock_moves_by;
    // Moves the clock from inside the middleware's wait. By then the time-out has been worked out
    // from the old time, while the check for due timers that follows sees the new one.
    fake_tela::control().on_wait = [this, moves_by]() { set_time(now() + moves_by); };

    EXPECT_EQ(c.expected_ret, nex_wait(&wait_set_, c.timeout));
    ASSERT_EQ(1u, fake_tela::observed().waits.size());
    const fake_tela::WaitCall & call = fake_tela::observed().waits[0];
    EXPECT_EQ(c.middleware_time, call.has_timeout);
    if (c.middleware_time) {
      // The middleware takes seconds and the remaining nanoseconds separately: 2 s + 5 ns must
      // arrive as 2 and 5.
      EXPECT_EQ(static_cast<uint64_t>(c.expected_time / kSecond), call.timeout.sec);
      EXPECT_EQ(static_cast<uint64_t>(c.expected_time % kSecond), call.timeout.nsec);
    }
    if (c.with_timer) {
      EXPECT_EQ(c.timer_slot_kept ? timer : nullptr, wait_set_.timers[0]);
      // Hands the array element back, so that each row uses the first one; six rows have a timer
      // and there are only four elements. The wait set may still point at this timer, but the next
      // thing done with it is its finalisation.
      ASSERT_EQ(NEX_RET_OK, nex_timer_fini(timer));
      --timer_count_;
    }
  }
}

// Timers bring guard conditions of their own, which are placed behind the caller's in the
// middleware's array. Waiting again without a clear must put them in the same places, or the array
// would grow with each wait.
TEST_F(WaitSetTest, RepeatedWaitsWithoutClearWatchEachTimerGuardConditionOnce)
{
  init_wait_set(0u, 1u, 2u, 0u, 0u, 0u);
  nex_guard_condition_t * guard_condition = make_guard_condition();
  nex_timer_t * first = make_timer(10 * kMillisecond);
  nex_timer_t * second = make_timer(20 * kMillisecond);
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set_, guard_condition, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, first, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, second, nullptr));
  // Both due: they stay in their slots wait after wait.
  set_time(now() + 35 * kMillisecond);

  // The order handed over: the caller's guard condition slots first, then one entry per timer in
  // slot order.
  const std::vector<void *> expected = {
    middleware_record(guard_condition),
    middleware_record(nex_timer_get_guard_condition(first)),
    middleware_record(nex_timer_get_guard_condition(second))};
  for (int pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
    EXPECT_EQ(first, wait_set_.timers[0]);
    EXPECT_EQ(second, wait_set_.timers[1]);
  }
  // The guard condition was not triggered: the first wait cleared its entry.
  std::vector<void *> after_first = expected;
  // The cleared slot keeps its place as a null entry, so the timers' entries stay at positions 1
  // and 2.
  after_first[0] = nullptr;
  ASSERT_EQ(4u, fake_tela::observed().waits.size());
  EXPECT_EQ(expected, fake_tela::observed().waits[0].guard_conditions);
  for (size_t i = 1u; i < 4u; ++i) {
    EXPECT_EQ(after_first, fake_tela::observed().waits[i].guard_conditions) << "not appended again";
  }

  // A timer that was not due drops out of later waits along with its guard
  // condition; the guard condition's own slot was cleared by the first wait.
  ASSERT_EQ(NEX_RET_OK, nex_timer_call(first));
  // Calling the first timer moved its next due time past the present, so this poll empties its
  // slot.
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, 0));
  EXPECT_EQ(nullptr, wait_set_.timers[0]);
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, 0));
  // One null for the caller's slot and one entry for the remaining timer: the dropped timer leaves
  // no gap, unlike a cleared guard condition.
  const std::vector<void *> last = {nullptr, expected[2]};
  EXPECT_EQ(second, wait_set_.timers[1]);
  EXPECT_EQ(last, fake_tela::observed().waits.back().guard_conditions);
}

TEST_F(WaitSetTest, TriggeredTimerGuardConditionWakesTheWait)
{
  init_wait_set(1u, 0u, 1u, 0u, 0u, 0u);
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_subscription(&wait_set_, make_subscription(), nullptr));
  nex_timer_t * timer = make_timer(kSecond);
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, timer, nullptr));
  const tela_guard_condition_t * guard = nex_guard_condition_get_tela_handle(
    nex_timer_get_guard_condition(timer));
  // The reset triggers the timer's guard condition, so a wait that is already running would notice
  // the new due time.
  ASSERT_EQ(NEX_RET_OK, nex_timer_reset(timer));
  ASSERT_TRUE(fake_tela::guard_condition_triggered(guard));
  // No limit is given and the timer is still a second away. The wait succeeds because of the
  // trigger alone, which is used up by being reported.
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, -1));
  EXPECT_FALSE(fake_tela::guard_condition_triggered(guard)) << "the middleware reported it";
  EXPECT_EQ(nullptr, wait_set_.timers[0]) << "woken, but not due";
}

TEST_F(WaitSetTest, TimerThatCannotBeReadFailsTheWait)
{
  init_wait_set(0u, 0u, 1u, 0u, 0u, 0u);
  nex_timer_t zero = nex_get_zero_initialized_timer();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_wait_set_add_timer(&wait_set_, nullptr, nullptr));
  // Unlike a subscription, a zeroed timer is accepted here; the fault comes to light only when the
  // wait asks when it is due.
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, &zero, nullptr));
  EXPECT_EQ(NEX_RET_TIMER_INVALID, nex_wait(&wait_set_, 0));
  EXPECT_TRUE(fake_tela::observed().waits.empty()) << "found before the middleware waits";
  // The failed wait did not empty the slot, so the only one is still taken.
  EXPECT_EQ(NEX_RET_WAIT_SET_FULL, nex_wait_set_add_timer(&wait_set_, &zero, nullptr));
}

TEST_F(WaitSetTest, TimerOnAClockThatCannotBeReadFailsTheWaitRatherThanTimingOut)
{
  init_wait_set(0u, 0u, 1u, 0u, 0u, 0u);
  // The timer is made while the clock still reads the test's time, so making it cannot run into
  // the injected fault.
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, make_timer(kSecond), nullptr));
  // The real steady reader responds to fault injection, which the test's own reader does not.
  clock_.get_now = &nex_get_steady_time;
  corva_fault_injection_set_count(0);  // the next clock read fails
  EXPECT_EQ(NEX_RET_ERROR, nex_wait(&wait_set_, kSecond));
  // A negative count switches the injection off. This and the reader are put back before TearDown
  // uses the clock again.
  corva_fault_injection_set_count(-1);
  clock_.get_now = &read_test_time;
  EXPECT_TRUE(fake_tela::observed().waits.empty()) << "found before the middleware waits";
}

TEST_F(WaitSetTest, EventsAreHandedOnButNeverReportedReady)
{
  fake_tela::control().events = true;
  init_wait_set(0u, 1u, 0u, 0u, 0u, 2u);
  nex_subscription_t * subscription = make_subscription();
  nex_event_t event = nex_get_zero_initialized_event();
  ASSERT_EQ(NEX_RET_OK, nex_subscription_event_init(&event, subscription, NEX_SUBSCRIPTION_MESSAGE_LOST));
  nex_event_t zero = nex_get_zero_initialized_event();
  EXPECT_EQ(NEX_RET_ERROR, nex_wait_set_add_event(&wait_set_, &zero, nullptr));
  size_t index = 9u;
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_event(&wait_set_, &event, &index));
  // The refused zero event took no slot, so the valid one gets the first.
  EXPECT_EQ(0u, index);
  nex_guard_condition_t * guard_condition = make_guard_condition();
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_guard_condition(&wait_set_, guard_condition, nullptr));
  // Gives the wait a reason to succeed that has nothing to do with the event.
  ASSERT_EQ(NEX_RET_OK, nex_trigger_guard_condition(guard_condition));

  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
  // Two event slots exist but one is filled, and only that one is counted.
  EXPECT_EQ(1u, fake_tela::observed().waits[0].event_count);
  EXPECT_EQ(nullptr, wait_set_.events[0]) << "the middleware left its entry, yet it is not ready";
  EXPECT_EQ(guard_condition, wait_set_.guard_conditions[0]);
  // Finalised here because the event is a local, and while its subscription still exists; TearDown
  // knows nothing of it.
  EXPECT_EQ(NEX_RET_OK, nex_event_fini(&event));
}

// A resize that runs out of memory halfway leaves the kinds with differing sizes. The wait must go
// by what is really there and must not write the timers' guard conditions into an array that was
// lost.
TEST_F(WaitSetTest, FailedResizeLeavesAWaitSetThatWaitsWithinItsArrays)
{
  init_wait_set(0u, 1u, 2u, 0u, 0u, 0u);
  nex_timer_t * first = make_timer(10 * kMillisecond);
  nex_timer_t * second = make_timer(10 * kMillisecond);
  // The guard conditions' slots are made, then their middleware array fails:
  // the timers keep their old slots but the array their guard conditions are
  // copied into is gone.
  counting_.fail_after(1);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_wait_set_resize(&wait_set_, 0u, 2u, 2u, 0u, 0u, 0u));
  counting_.fail_at = -1;
  // The kind whose allocation failed ends up with neither slots nor a count, so the two still
  // agree.
  EXPECT_EQ(0u, wait_set_.size_of_guard_conditions);
  EXPECT_EQ(nullptr, wait_set_.guard_conditions);
  ASSERT_EQ(2u, wait_set_.size_of_timers);
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, first, nullptr));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, second, nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
  // With no array to copy into, the timers' guard conditions are left out, while the wait itself
  // still succeeds.
  EXPECT_TRUE(fake_tela::observed().waits[0].guard_conditions.empty());

  // A successful resize repairs the set. It drops the timers added before, so one is added again.
  EXPECT_EQ(NEX_RET_OK, nex_wait_set_resize(&wait_set_, 0u, 0u, 1u, 0u, 0u, 0u));
  ASSERT_EQ(NEX_RET_OK, nex_wait_set_add_timer(&wait_set_, second, nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_wait(&wait_set_, kSecond));
  // The caller has no guard condition slots now, so the single entry is the timer's own.
  EXPECT_EQ(1u, fake_tela::observed().waits[1].guard_conditions.size());
}

}  // namespace
