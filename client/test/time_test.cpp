/*
 * Exercises the clock functions of nex/time.h: setting clocks up and finishing them, reading them,
 * overriding ZAL time, dispatching jump callbacks and subtracting time points. The clock tests
 * share a fixture whose counting allocator supplies the memory of their clocks and can be told to
 * fail; its teardown demands that no block stays live, so a test has to finish each clock that
 * holds storage or callbacks. Callbacks get a pointer to a local record as user data and note
 * there what they saw, which the test compares in exact order. Several tests loop over a table of
 * inputs and expected results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "corva/fault_injection.h"
#include "nex/time.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

// The two ends of the nanosecond range, used where the difference of two times would overflow and
// has to stop at the limit.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Every jump callback of these tests writes into one journal.
struct JumpEvent
{
  int who;
  nex_clock_change_t change;
  int64_t delta;
  // True for the call ahead of the jump, false for the one after it; without this field the two
  // entries of one jump would compare equal.
  bool before;
  // Comparing two vectors of events relies on this, so a field added to the struct has to be added
  // here too, or differences in it go unnoticed.
  bool operator==(const JumpEvent & o) const
  {
    return who == o.who && change == o.change && delta == o.delta && before == o.before;
  }
};

// Lets GoogleTest print readable events when two journals differ.
std::ostream & operator<<(std::ostream & os, const JumpEvent & e)
{
  return os << "{who " << e.who << ", change " << e.change << ", delta " << e.delta
            << (e.before ? ", before}" : ", after}");
}

// User data for record_jump. The clock keeps its address, so a Listener and its journal have to
// outlive the registration.
struct Listener
{
  int who;
  std::vector<JumpEvent> * journal;
};

// Copies the fields of the jump instead of keeping the pointer, so an entry stays valid after the
// dispatch. The cast requires that the callback was registered with a Listener as user data.
void record_jump(const nex_time_jump_t * jump, bool before_jump, void * user_data)
{
  auto * listener = static_cast<Listener *>(user_data);
  listener->journal->push_back({listener->who, jump->clock_change, jump->delta, before_jump});
}

class ClockTest : public ::testing::Test
{
protected:
  // A test that leaves early through a failed ASSERT may skip its nex_clock_fini and then report
  // live blocks here as a second failure.
  void TearDown() override { EXPECT_EQ(0, counting.live) << "blocks left allocated"; }

  // Has to stay ahead of allocator, whose initialiser calls it; members are initialised in the
  // order of declaration.
  zal_testing::CountingAllocator counting;
  corva_allocator_t allocator = counting.allocator();
};

// Fills the fields of each clock with junk before the init, so a null or zero seen afterwards must
// have been written by nex_clock_init.
TEST_F(ClockTest, InitSetsTypeAndTimeSourceForEveryType)
{
  struct Case
  {
    nex_clock_type_t type;
    nex_time_source_t source;
    // Whether init leaves data non-null. ZAL time is the one type here that needs a block, for its
    // override state.
    bool has_storage;
  };
  const Case cases[] = {
    {NEX_CLOCK_TYPE_UNINITIALIZED, nullptr, false},
    {NEX_CLOCK_TYPE_ZAL_TIME, &nex_get_zal_time, true},
    {NEX_CLOCK_TYPE_SYSTEM_TIME, &nex_get_system_time, false},
    {NEX_CLOCK_TYPE_STEADY_TIME, &nex_get_steady_time, false},
  };
  for (const Case & c : cases) {
    nex_clock_t clock;
    // Any non-null pointer will do, but it must not be followed: an init that tried to free an old
    // list would be handed the clock itself.
    clock.jump_callbacks = reinterpret_cast<nex_jump_callback_info_t *>(&clock);
    clock.num_jump_callbacks = 3;
    clock.data = &clock;
    ASSERT_EQ(NEX_RET_OK, nex_clock_init(c.type, &clock, &allocator)) << c.type;
    EXPECT_EQ(c.type, clock.type);
    EXPECT_EQ(c.source, clock.get_now);
    EXPECT_EQ(nullptr, clock.jump_callbacks);
    EXPECT_EQ(0u, clock.num_jump_callbacks);
    EXPECT_EQ(c.has_storage, clock.data != nullptr);
    EXPECT_EQ(allocator.state, clock.allocator.state);
    // Init succeeds for the uninitialised type as well, yet such a clock is not valid, so both
    // sides are false for the first row.
    EXPECT_EQ(c.type != NEX_CLOCK_TYPE_UNINITIALIZED, nex_clock_valid(&clock));
    // nex_clock_fini refuses an uninitialised clock, and that type holds no memory, so its row has
    // nothing to tear down.
    if (c.type != NEX_CLOCK_TYPE_UNINITIALIZED) {
      EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
      EXPECT_EQ(nullptr, clock.data);
    }
  }
}

// Covers a null clock, a null allocator, a zero-initialised allocator and an unknown type, first
// through nex_clock_init and then, for the pointers and the allocator, through the initialisers of
// the single types.
TEST_F(ClockTest, InitRefusesBadArgumentsAndLeavesTheClockUntouched)
{
  nex_clock_t clock{};
  clock.type = NEX_CLOCK_TYPE_STEADY_TIME;
  corva_allocator_t zero = corva_get_zero_initialized_allocator();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_init(NEX_CLOCK_TYPE_STEADY_TIME, nullptr, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_init(NEX_CLOCK_TYPE_STEADY_TIME, &clock, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_init(NEX_CLOCK_TYPE_STEADY_TIME, &clock, &zero));
  // The cast builds a value that is no clock type; it is refused with the same code as a bad
  // pointer.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_init(static_cast<nex_clock_type_t>(4), &clock, &allocator));
  EXPECT_EQ(NEX_CLOCK_TYPE_STEADY_TIME, clock.type);

  using Init = nex_ret_t (*)(nex_clock_t *, corva_allocator_t *);
  // Braces convert without a cast, so a changed signature in one of the three functions stops the
  // build here.
  for (Init init : {Init{&nex_zal_clock_init}, Init{&nex_system_clock_init}, Init{&nex_steady_clock_init}}) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(nullptr, &allocator));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&clock, nullptr));
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&clock, &zero));
  }
}

// After the failure the clock has to look unset, with no type and no data, which leaves the caller
// nothing to finish.
TEST_F(ClockTest, ZalClockWhoseStorageCannotBeAllocatedStaysUninitialized)
{
  nex_clock_t clock;
  // With 0 the very next request to the counting allocator fails; here that is the one for the
  // override storage.
  counting.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_zal_clock_init(&clock, &allocator));
  EXPECT_EQ(NEX_CLOCK_TYPE_UNINITIALIZED, clock.type);
  EXPECT_EQ(nullptr, clock.data);
  EXPECT_FALSE(nex_clock_valid(&clock));
}

// A steady clock can be finished as steady or through nex_clock_fini, but not as system or ZAL
// time. The refused attempts must leave it intact, since the same clock is finished properly
// further down.
TEST_F(ClockTest, FiniChecksTypeAndAllocator)
{
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock, &allocator));
  EXPECT_EQ(NEX_RET_ERROR, nex_system_clock_fini(&clock));
  EXPECT_EQ(NEX_RET_ERROR, nex_zal_clock_fini(&clock));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_steady_clock_fini(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_fini(nullptr));

  // The whole allocator is saved before one function is taken away. A clock with an incomplete
  // allocator cannot be finished, and the last fini needs the copy back.
  corva_allocator_t saved = clock.allocator;
  clock.allocator.reallocate = nullptr;
  EXPECT_EQ(NEX_RET_ERROR, nex_clock_fini(&clock));
  clock.allocator = saved;
  EXPECT_EQ(NEX_RET_OK, nex_steady_clock_fini(&clock));

  // The uninitialised type gives invalid argument, where the type mismatch above gives an error.
  nex_clock_t unset;
  ASSERT_EQ(NEX_RET_OK, nex_clock_init(NEX_CLOCK_TYPE_UNINITIALIZED, &unset, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_fini(&unset));
}

// Listeners need not be removed before the fini, which releases the callback list together with
// the storage.
TEST_F(ClockTest, FiniFreesCallbacksAndStorage)
{
  std::vector<JumpEvent> journal;
  Listener a{1, &journal};
  Listener b{2, &journal};
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&clock, &allocator));
  // The braces hold the threshold: whether to react to a clock change, the smallest forward jump
  // and the smallest backward jump. A zero switches off its direction.
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &record_jump, &a));
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &record_jump, &b));
  EXPECT_EQ(NEX_RET_OK, nex_zal_clock_fini(&clock));
  EXPECT_EQ(nullptr, clock.jump_callbacks);
  EXPECT_EQ(0u, clock.num_jump_callbacks);
  EXPECT_EQ(nullptr, clock.data);
  // TearDown checks that nothing is left allocated.
}

TEST_F(ClockTest, GetNowChecksTheClock)
{
  corva_time_point_value_t now = -5;
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_clock_init(NEX_CLOCK_TYPE_UNINITIALIZED, &clock, &allocator));
  // A clock without a time source is an error of the clock, not of the arguments, so the code
  // differs from the null checks below.
  EXPECT_EQ(NEX_RET_ERROR, nex_clock_get_now(&clock, &now));
  // The function returns a plain bool, so a clock that cannot be read, or a null one, counts as
  // not started.
  EXPECT_FALSE(nex_clock_time_started(&clock));
  EXPECT_FALSE(nex_clock_time_started(nullptr));

  // The object can be set up again without a fini, because the uninitialised type held no memory.
  ASSERT_EQ(NEX_RET_OK, nex_system_clock_init(&clock, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_get_now(nullptr, &now));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_get_now(&clock, nullptr));
  // Both the read and nex_clock_valid look at the time source, so taking it away makes a good
  // clock invalid. Putting it back is enough to repair it.
  clock.get_now = nullptr;
  EXPECT_EQ(NEX_RET_ERROR, nex_clock_get_now(&clock, &now));
  EXPECT_FALSE(nex_clock_valid(&clock));
  clock.get_now = &nex_get_system_time;
  EXPECT_EQ(NEX_RET_OK, nex_clock_get_now(&clock, &now));
  EXPECT_GT(now, 0);
  EXPECT_TRUE(nex_clock_time_started(&clock));
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));

  ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock, &allocator));
  corva_time_point_value_t first = 0;
  corva_time_point_value_t second = 0;
  EXPECT_EQ(NEX_RET_OK, nex_clock_get_now(&clock, &first));
  EXPECT_EQ(NEX_RET_OK, nex_clock_get_now(&clock, &second));
  // Two steady reads may return the same value, so this asks that time does not run backwards, not
  // that it advances.
  EXPECT_LE(first, second);
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

// The override consists of a stored time and a switch. Setting the time while the switch is off
// succeeds but does not change what a read returns; 42 shows up once it is on.
TEST_F(ClockTest, ZalClockReadsSystemTimeUntilTheOverrideIsOn)
{
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&clock, &allocator));
  corva_time_point_value_t now = 0;
  ASSERT_EQ(NEX_RET_OK, nex_set_zal_time_override(&clock, 42));
  ASSERT_EQ(NEX_RET_OK, nex_clock_get_now(&clock, &now));
  EXPECT_GT(now, 1000000000);  // the system time, far past 42 ns

  ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
  ASSERT_EQ(NEX_RET_OK, nex_clock_get_now(&clock, &now));
  EXPECT_EQ(42, now);
  EXPECT_TRUE(nex_clock_time_started(&clock));
  // Under the override a time of 0 means that simulated time has not begun, so the clock counts as
  // not started.
  ASSERT_EQ(NEX_RET_OK, nex_set_zal_time_override(&clock, 0));
  EXPECT_FALSE(nex_clock_time_started(&clock));

  ASSERT_EQ(NEX_RET_OK, nex_disable_zal_time_override(&clock));
  ASSERT_EQ(NEX_RET_OK, nex_clock_get_now(&clock, &now));
  EXPECT_GT(now, 1000000000);
  // The ZAL source needs the clock's data and refuses null, while the system and steady sources
  // accept it, as the next test shows.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_zal_time(nullptr, &now));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_get_zal_time(clock.data, nullptr));
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

// Calls each time source directly, without a clock around it, and makes the read underneath fail.
// The output has to keep its old value then.
TEST_F(ClockTest, ClockThatCannotBeReadGivesTheClientLibraryError)
{
  // 2 would be NEX_RET_TIMEOUT: a failing clock must not read as a time-out.
  nex_zal_clock_storage_t storage{42, false};  // the override off: system time
  struct Source
  {
    const char * name;
    nex_time_source_t read;
    void * data;
  };
  const Source sources[] = {
    {"system", &nex_get_system_time, nullptr},
    {"steady", &nex_get_steady_time, nullptr},
    {"ZAL, override off", &nex_get_zal_time, &storage},
  };
  for (const Source & source : sources) {
    SCOPED_TRACE(source.name);
    corva_time_point_value_t now = -5;
    corva_fault_injection_set_count(0);  // the next clock read fails
    EXPECT_EQ(NEX_RET_ERROR, source.read(source.data, &now));
    // Switched off before the checks that follow, since the last of them expects a read that
    // works.
    corva_fault_injection_set_count(-1);
    EXPECT_EQ(-5, now);
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, source.read(source.data, nullptr));
    EXPECT_EQ(NEX_RET_OK, source.read(source.data, &now));
  }
}

TEST_F(ClockTest, OverrideRefusesClocksThatAreNotZalTime)
{
  nex_clock_t steady;
  ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&steady, &allocator));
  nex_clock_t zal;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&zal, &allocator));
  // Kept so that the block can be handed back to the clock; otherwise the fini could not free it
  // and teardown would count it as live.
  void * storage = zal.data;
  zal.data = nullptr;  // a ZAL clock without storage is refused as well
  // Starts as true, so the false expected near the end cannot be the initial value.
  bool enabled = true;
  for (nex_clock_t * clock : {&steady, &zal}) {
    EXPECT_EQ(NEX_RET_ERROR, nex_enable_zal_time_override(clock));
    EXPECT_EQ(NEX_RET_ERROR, nex_disable_zal_time_override(clock));
    EXPECT_EQ(NEX_RET_ERROR, nex_is_enabled_zal_time_override(clock, &enabled));
    EXPECT_EQ(NEX_RET_ERROR, nex_set_zal_time_override(clock, 1));
  }
  zal.data = storage;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_enable_zal_time_override(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_disable_zal_time_override(nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_is_enabled_zal_time_override(nullptr, &enabled));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_is_enabled_zal_time_override(&zal, nullptr));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_set_zal_time_override(nullptr, 1));
  EXPECT_EQ(NEX_RET_OK, nex_is_enabled_zal_time_override(&zal, &enabled));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&steady));
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&zal));
}

// Each step of a scenario acts on a ZAL clock with three listeners registered:
// 1 {on_clock_change, 0, 0}, 2 {false, 1, -1}, 3 {false, 100, -100}.
TEST_F(ClockTest, JumpCallbacksFireOnTheirThresholds)
{
  enum Op { kSet, kEnable, kDisable };
  struct Step
  {
    Op op;
    // Used by kSet alone; the rows for the two switches put 0 here.
    int64_t time;
    // The calls of this step in exact order: first each listener that qualifies, in order of
    // registration, before the jump, then the same ones after it.
    std::vector<JumpEvent> expected;
  };
  constexpr auto NONE = NEX_CLOCK_CHANGE_NONE;
  constexpr auto ON = NEX_CLOCK_CHANGE_ZAL_TIME_ACTIVATED;
  constexpr auto OFF = NEX_CLOCK_CHANGE_ZAL_TIME_DEACTIVATED;
  // From 1000 to 1099 is +99, which reaches listener 2's threshold of 1 but not listener 3's 100;
  // from 1099 to 1199 is +100 and reaches both. Listener 1 has zero thresholds and stays silent on
  // a set. From 1000 to kMin the true difference lies below the range, so the delta reads kMin.
  const Step steps[] = {
    // While the override is off a set only stores the time.
    {kSet, 1000, {}},
    // Switching on calls only the listener that asks for clock changes.
    {kEnable, 0, {{1, ON, 0, true}, {1, ON, 0, false}}},
    {kEnable, 0, {}},  // already on: nothing
    {kSet, 1000, {}},  // no jump at all
    {kSet, 1001, {{2, NONE, 1, true}, {2, NONE, 1, false}}},
    {kSet, 1000, {{2, NONE, -1, true}, {2, NONE, -1, false}}},
    {kSet, 1099, {{2, NONE, 99, true}, {2, NONE, 99, false}}},
    {kSet, 1199, {{2, NONE, 100, true}, {3, NONE, 100, true}, {2, NONE, 100, false},
                  {3, NONE, 100, false}}},
    {kSet, 1099, {{2, NONE, -100, true}, {3, NONE, -100, true}, {2, NONE, -100, false},
                  {3, NONE, -100, false}}},
    {kSet, 1000, {{2, NONE, -99, true}, {2, NONE, -99, false}}},
    // A jump across the whole range saturates its delta.
    {kSet, kMin, {{2, NONE, kMin, true}, {3, NONE, kMin, true},
                  {2, NONE, kMin, false}, {3, NONE, kMin, false}}},
    {kSet, kMax, {{2, NONE, kMax, true}, {3, NONE, kMax, true}, {2, NONE, kMax, false},
                  {3, NONE, kMax, false}}},
    {kDisable, 0, {{1, OFF, 0, true}, {1, OFF, 0, false}}},
    {kDisable, 0, {}},
    {kSet, 0, {}},
  };

  std::vector<JumpEvent> journal;
  Listener l1{1, &journal};
  Listener l2{2, &journal};
  Listener l3{3, &journal};
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&clock, &allocator));
  // The expected order in the table depends on registering the three in this order.
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &record_jump, &l1));
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {false, 1, -1}, &record_jump, &l2));
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {false, 100, -100}, &record_jump, &l3));

  int index = 0;
  for (const Step & step : steps) {
    journal.clear();
    switch (step.op) {
      case kSet:
        ASSERT_EQ(NEX_RET_OK, nex_set_zal_time_override(&clock, step.time));
        break;
      case kEnable:
        ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
        break;
      case kDisable:
        ASSERT_EQ(NEX_RET_OK, nex_disable_zal_time_override(&clock));
        break;
    }
    // A mismatch does not stop the loop, so the message carries the row number; look at the first
    // failing row, as later ones build on it.
    EXPECT_EQ(step.expected, journal) << "step " << index;
    ++index;
  }
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

// A callback sees the old time before the jump and the new one after it, and
// the active flag already switched only after a clock change.
struct Observed
{
  // Must be the clock the callback is registered on, since the callback itself is not passed one.
  nex_clock_t * clock;
  std::vector<int64_t> times;
  std::vector<bool> active;
};

// Reads the clock from inside the dispatch. Time and flag are stored together, so entries with the
// same index belong to the same call.
void observe_clock(const nex_time_jump_t *, bool, void * user_data)
{
  auto * observed = static_cast<Observed *>(user_data);
  corva_time_point_value_t now = 0;
  EXPECT_EQ(NEX_RET_OK, nex_clock_get_now(observed->clock, &now));
  bool active = false;
  EXPECT_EQ(NEX_RET_OK, nex_is_enabled_zal_time_override(observed->clock, &active));
  observed->times.push_back(now);
  observed->active.push_back(active);
}

// One listener hears two jumps, the switch to simulated time and then the step from 10 to 25.
// Entries 0 and 1 surround the switch, entries 2 and 3 the step.
TEST_F(ClockTest, CallbacksSeeTheClockBeforeAndAfterTheJump)
{
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&clock, &allocator));
  Observed observed{&clock, {}, {}};
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 1, -1}, &observe_clock, &observed));
  // Stored while the override is off, so no callback runs; it is the time the switch lands on.
  ASSERT_EQ(NEX_RET_OK, nex_set_zal_time_override(&clock, 10));
  ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
  ASSERT_EQ(NEX_RET_OK, nex_set_zal_time_override(&clock, 25));
  ASSERT_EQ(2u + 2u, observed.times.size());
  EXPECT_GT(observed.times[0], 1000000000);  // still system time before the switch
  EXPECT_EQ((std::vector<bool>{false, true, true, true}), observed.active);
  EXPECT_EQ(10, observed.times[1]);
  EXPECT_EQ(10, observed.times[2]);
  EXPECT_EQ(25, observed.times[3]);
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

TEST_F(ClockTest, AddJumpCallbackChecksArgumentsAndDuplicates)
{
  std::vector<JumpEvent> journal;
  Listener a{1, &journal};
  Listener b{2, &journal};
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_system_clock_init(&clock, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_add_jump_callback(nullptr, {true, 1, -1}, &record_jump, &a));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_add_jump_callback(&clock, {true, 1, -1}, nullptr, &a));
  // The forward threshold may not be negative and, in the next call, the backward one may not be
  // positive.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_add_jump_callback(&clock, {true, -1, -1}, &record_jump, &a));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_add_jump_callback(&clock, {true, 1, 1}, &record_jump, &a));
  corva_allocator_t saved = clock.allocator;
  // Both adding and removing check the allocator before the list: otherwise the remove would
  // report the missing entry with NEX_RET_ERROR.
  clock.allocator.allocate = nullptr;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_add_jump_callback(&clock, {true, 1, -1}, &record_jump, &a));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_remove_jump_callback(&clock, &record_jump, &a));
  clock.allocator = saved;
  EXPECT_EQ(0u, clock.num_jump_callbacks);

  EXPECT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 1, -1}, &record_jump, &a));
  // Function and user data together identify an entry. Adding the pair again is an error even with
  // another threshold, and the first threshold stays in force.
  EXPECT_EQ(NEX_RET_ERROR, nex_clock_add_jump_callback(&clock, {false, 5, -5}, &record_jump, &a));
  // The same callback with other user data is another entry.
  EXPECT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {false, 0, 0}, &record_jump, &b));
  ASSERT_EQ(2u, clock.num_jump_callbacks);
  EXPECT_EQ(&a, clock.jump_callbacks[0].user_data);
  EXPECT_TRUE(clock.jump_callbacks[0].threshold.on_clock_change);
  EXPECT_EQ(&b, clock.jump_callbacks[1].user_data);

  // A failed growth keeps the list as it was.
  Listener c{3, &journal};
  counting.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &record_jump, &c));
  ASSERT_EQ(2u, clock.num_jump_callbacks);
  EXPECT_EQ(&b, clock.jump_callbacks[1].user_data);
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

// Removal keeps the order of the remaining entries, and with it the order of dispatch: taking 1
// out of 0, 1, 2, 3 leaves 0, 2, 3.
TEST_F(ClockTest, RemoveJumpCallbackMovesLaterEntriesDown)
{
  std::vector<JumpEvent> journal;
  Listener ls[4] = {{0, &journal}, {1, &journal}, {2, &journal}, {3, &journal}};
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_steady_clock_init(&clock, &allocator));
  EXPECT_EQ(NEX_RET_ERROR, nex_clock_remove_jump_callback(&clock, &record_jump, &ls[0]));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_remove_jump_callback(nullptr, &record_jump, &ls[0]));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_clock_remove_jump_callback(&clock, nullptr, &ls[0]));
  for (Listener & l : ls) {
    ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &record_jump, &l));
  }
  EXPECT_EQ(NEX_RET_OK, nex_clock_remove_jump_callback(&clock, &record_jump, &ls[1]));
  ASSERT_EQ(3u, clock.num_jump_callbacks);
  EXPECT_EQ(&ls[0], clock.jump_callbacks[0].user_data);
  EXPECT_EQ(&ls[2], clock.jump_callbacks[1].user_data);
  EXPECT_EQ(&ls[3], clock.jump_callbacks[2].user_data);
  EXPECT_EQ(NEX_RET_ERROR, nex_clock_remove_jump_callback(&clock, &record_jump, &ls[1]));

  // A failed shrink still removes the entry and keeps the others usable.
  counting.fail_after(0);
  // The entry is gone although the call reports a failure, so a caller must not repeat the
  // removal. The failure is spent on this one request; the removals below succeed without a reset.
  EXPECT_EQ(NEX_RET_BAD_ALLOC, nex_clock_remove_jump_callback(&clock, &record_jump, &ls[0]));
  ASSERT_EQ(2u, clock.num_jump_callbacks);
  EXPECT_EQ(&ls[2], clock.jump_callbacks[0].user_data);
  EXPECT_EQ(&ls[3], clock.jump_callbacks[1].user_data);

  EXPECT_EQ(NEX_RET_OK, nex_clock_remove_jump_callback(&clock, &record_jump, &ls[3]));
  const long live = counting.live;
  EXPECT_EQ(NEX_RET_OK, nex_clock_remove_jump_callback(&clock, &record_jump, &ls[2]));
  EXPECT_EQ(0u, clock.num_jump_callbacks);
  EXPECT_EQ(nullptr, clock.jump_callbacks);
  EXPECT_EQ(live - 1, counting.live);  // the empty list is freed
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

// A callback that unregisters itself while the jump is dispatched.
struct SelfRemover
{
  nex_clock_t * clock;
  // Ends at 1, not 2: the call before the jump removes the entry, so the call after it no longer
  // comes.
  int calls;
};

// Function and pointer have to match the registration. A second call for the same record would
// fail the expectation, as its entry is already gone.
void remove_self(const nex_time_jump_t *, bool, void * user_data)
{
  auto * self = static_cast<SelfRemover *>(user_data);
  ++self->calls;
  EXPECT_EQ(NEX_RET_OK, nex_clock_remove_jump_callback(self->clock, &remove_self, self));
}

// The second callback must still run although the first has just shortened the list. A loop by
// index over the live list would skip it, because it moves down into the slot already visited.
TEST_F(ClockTest, CallbackMayRemoveItselfDuringDispatch)
{
  nex_clock_t clock;
  ASSERT_EQ(NEX_RET_OK, nex_zal_clock_init(&clock, &allocator));
  SelfRemover first{&clock, 0};
  SelfRemover second{&clock, 0};
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &remove_self, &first));
  ASSERT_EQ(NEX_RET_OK, nex_clock_add_jump_callback(&clock, {true, 0, 0}, &remove_self, &second));
  ASSERT_EQ(NEX_RET_OK, nex_enable_zal_time_override(&clock));
  EXPECT_EQ(1, first.calls);
  EXPECT_EQ(1, second.calls);
  EXPECT_EQ(0u, clock.num_jump_callbacks);
  EXPECT_EQ(NEX_RET_OK, nex_clock_fini(&clock));
}

// The delta is finish minus start, so it is negative when finish is earlier. Points of two clock
// types cannot be subtracted.
TEST(DifferenceTimes, SubtractsPointsOfOneClockType)
{
  constexpr auto SYS = NEX_CLOCK_TYPE_SYSTEM_TIME;
  constexpr auto STEADY = NEX_CLOCK_TYPE_STEADY_TIME;
  struct Case
  {
    nex_time_point_t start;
    nex_time_point_t finish;
    nex_ret_t ret;
    int64_t delta;
  };
  // At the limits the result saturates: from -1 to kMax would be kMax + 1 and gives kMax, from 1
  // to kMin would be kMin - 1 and gives kMin.
  const Case cases[] = {
    {{100, SYS}, {350, SYS}, NEX_RET_OK, 250},
    {{350, STEADY}, {100, STEADY}, NEX_RET_OK, -250},
    {{7, NEX_CLOCK_TYPE_ZAL_TIME}, {7, NEX_CLOCK_TYPE_ZAL_TIME}, NEX_RET_OK, 0},
    {{-1, SYS}, {kMax, SYS}, NEX_RET_OK, kMax},
    {{1, SYS}, {kMin, SYS}, NEX_RET_OK, kMin},
    {{kMax, SYS}, {kMin, SYS}, NEX_RET_OK, kMin},
    {{100, SYS}, {350, STEADY}, NEX_RET_ERROR, -3},
  };
  for (const Case & c : cases) {
    // The row with mixed clock types expects -3 as well, which shows that a failed call leaves the
    // output alone.
    corva_time_point_value_t delta = -3;
    EXPECT_EQ(c.ret, nex_difference_times(&c.start, &c.finish, &delta))
      << c.start.nanoseconds << " -> " << c.finish.nanoseconds;
    EXPECT_EQ(c.delta, delta) << c.start.nanoseconds << " -> " << c.finish.nanoseconds;
  }
  nex_time_point_t point{0, SYS};
  corva_time_point_value_t delta = 0;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_difference_times(nullptr, &point, &delta));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_difference_times(&point, nullptr, &delta));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_difference_times(&point, &point, nullptr));
}

}  // namespace
