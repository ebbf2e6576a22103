// The default lifecycle: golden tables of its states, transitions and
// per-state lists, and what a failed fill leaves behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corva/error_handling.h"
#include "nex_lifecycle/default_state_machine.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using zal_testing::CountingAllocator;

// One expected state. The row's index in the table is the position the state must have in the
// map's array.
struct GoldenState
{
  uint8_t id;
  const char * label;
};

// Rows are compared with map().states[i] by index, so a new state belongs at its registration
// position here, not merely somewhere in the table.
constexpr GoldenState kGoldenStates[] = {
  {0u, "unknown"}, {1u, "unconfigured"}, {2u, "inactive"}, {3u, "active"}, {4u, "finalized"},
  {10u, "configuring"}, {11u, "cleaningup"}, {12u, "shuttingdown"}, {13u, "activating"},
  {14u, "deactivating"}, {15u, "errorprocessing"}};

// One expected transition. It names its two states by id, because the state addresses exist only
// after the fill; the test turns ids into pointers with nex_lifecycle_get_state.
struct GoldenTransition
{
  uint32_t id;
  const char * label;
  uint8_t start;
  uint8_t goal;
};

// Registration order, not id order: 10, 11 and 12 follow 1 and come before 2. For ids 1 to 4 the
// outcomes are ten times the id plus 0, 1 or 2, so activate, 3, leads to state 13, which is left
// by 30, 31 or 32. The three shutdowns, 5, 6 and 7, share state 12 and therefore one set of
// outcomes, 50 to 52.
constexpr GoldenTransition kGoldenTransitions[] = {
  {1u, "configure", 1u, 10u},
  {10u, "transition_success", 10u, 2u},
  {11u, "transition_failure", 10u, 1u},
  {12u, "transition_error", 10u, 15u},
  {2u, "cleanup", 2u, 11u},
  {20u, "transition_success", 11u, 1u},
  {21u, "transition_failure", 11u, 2u},
  {22u, "transition_error", 11u, 15u},
  {3u, "activate", 2u, 13u},
  {30u, "transition_success", 13u, 3u},
  {31u, "transition_failure", 13u, 2u},
  {32u, "transition_error", 13u, 15u},
  {4u, "deactivate", 3u, 14u},
  {40u, "transition_success", 14u, 2u},
  {41u, "transition_failure", 14u, 3u},
  {42u, "transition_error", 14u, 15u},
  {5u, "shutdown", 1u, 12u},
  {6u, "shutdown", 2u, 12u},
  {7u, "shutdown", 3u, 12u},
  {50u, "transition_success", 12u, 4u},
  {51u, "transition_failure", 12u, 4u},
  {52u, "transition_error", 12u, 15u},
  {60u, "transition_success", 15u, 1u},
  {61u, "transition_failure", 15u, 4u},
  {62u, "transition_error", 15u, 4u}};

// Follows from the transition table: each list holds the ids whose start is the key, in table
// order. State 2 gets 2, 3 and 6. The sizes add up to 25, so a transition added above needs an
// entry here too. States 0 and 4 have no way out.
const std::map<uint8_t, std::vector<uint32_t>> kGoldenLists = {
  {0u, {}}, {1u, {1u, 5u}}, {2u, {2u, 3u, 6u}}, {3u, {4u, 7u}}, {4u, {}},
  {10u, {10u, 11u, 12u}}, {11u, {20u, 21u, 22u}}, {12u, {50u, 51u, 52u}},
  {13u, {30u, 31u, 32u}}, {14u, {40u, 41u, 42u}}, {15u, {60u, 61u, 62u}}};

// Gives each test a zeroed machine and an allocator that counts, then checks after the test that
// ending the map gives back whatever the test allocated.
class DefaultStateMachineTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    // Must also succeed on an empty map, since the tests of a failed or refused fill end with no
    // states at all.
    EXPECT_EQ(NEX_RET_OK,
      nex_lifecycle_transition_map_fini(&machine_.transition_map, &allocator_));
    EXPECT_EQ(0, counting_.live);
  }

  nex_lifecycle_transition_map_t & map() {return machine_.transition_map;}

  // Registers three states more, which moves the state array under the
  // machine in "configuring": it must still be there, and go on from there.
  void register_late_states_and_go_on()
  {
    // Kept only to compare addresses; the array behind it may be gone after the loop.
    const nex_lifecycle_state_t * before = map().states;
    // These are state ids. The transitions 20 to 22 have a separate numbering, so nothing clashes.
    for (uint8_t id : {20u, 21u, 22u}) {
      nex_lifecycle_state_t late = nex_lifecycle_get_zero_initialized_state();
      late.id = id;
      late.label = "late";
      ASSERT_EQ(NEX_RET_OK, nex_lifecycle_register_state(&map(), late, &allocator_));
    }
    // Fatal, because with the array still in its old place the checks below would pass without
    // proving anything.
    ASSERT_NE(before, map().states) << "the test wants the array to have moved";
    // The lookup runs after the move, so equal pointers mean that the current state points into
    // the new array and not just at an entry with id 10.
    EXPECT_EQ(nex_lifecycle_get_state(&map(), 10u), machine_.current_state);
    // Transition 10 leads from state 10 to state 2. The trigger takes its goal from the
    // transition, so the next check also shows that goal pointers followed the move.
    ASSERT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(&machine_, 10u, false));
    EXPECT_EQ(nex_lifecycle_get_state(&map(), 2u), machine_.current_state);
  }

  // Must stay declared before allocator_, whose initializer calls it; members are initialized in
  // declaration order.
  CountingAllocator counting_;
  corva_allocator_t allocator_ = counting_.allocator();
  nex_lifecycle_state_machine_t machine_ = nex_lifecycle_get_zero_initialized_state_machine();
};

TEST_F(DefaultStateMachineTest, FillsTheElevenStatesInRegistrationOrder)
{
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  // Fatal, so that the loop can't index past the end of a shorter array.
  ASSERT_EQ(std::size(kGoldenStates), map().states_size);
  for (size_t i = 0; i < std::size(kGoldenStates); ++i) {
    EXPECT_EQ(kGoldenStates[i].id, map().states[i].id) << i;
    EXPECT_STREQ(kGoldenStates[i].label, map().states[i].label) << i;
  }
  // Checked first because a null current state would equal a lookup that found nothing.
  ASSERT_NE(nullptr, machine_.current_state);
  EXPECT_EQ(nex_lifecycle_get_state(&map(), 1u), machine_.current_state);
}

TEST_F(DefaultStateMachineTest, RegistersTheTwentyFiveTransitionsInTableOrder)
{
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  ASSERT_EQ(std::size(kGoldenTransitions), map().transitions_size);
  for (size_t i = 0; i < std::size(kGoldenTransitions); ++i) {
    const GoldenTransition & golden = kGoldenTransitions[i];
    const nex_lifecycle_transition_t & t = map().transitions[i];
    EXPECT_EQ(golden.id, t.id) << i;
    EXPECT_STREQ(golden.label, t.label) << golden.id;
    // Compares addresses, not ids: start and goal must be the map's own entries, and a copy of a
    // state with the right id would fail.
    EXPECT_EQ(nex_lifecycle_get_state(&map(), golden.start), t.start) << golden.id;
    EXPECT_EQ(nex_lifecycle_get_state(&map(), golden.goal), t.goal) << golden.id;
  }
}

TEST_F(DefaultStateMachineTest, EachStateListsItsTransitionsInOrder)
{
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  for (const auto & [id, golden] : kGoldenLists) {
    const nex_lifecycle_state_t * state = nex_lifecycle_get_state(&map(), id);
    // The braces turn the id into an int, since a uint8_t would be streamed as a character.
    ASSERT_NE(nullptr, state) << int{id};
    std::vector<uint32_t> ids;
    // With size 0 the array is not read, so states 0 and 4 compare two empty vectors.
    for (uint32_t i = 0; i < state->valid_transition_size; ++i) {
      ids.push_back(state->valid_transitions[i].id);
      // Each listed transition must start at the very state that lists it, by address.
      EXPECT_EQ(state, state->valid_transitions[i].start);
    }
    EXPECT_EQ(golden, ids) << "state " << int{id};
  }
}

TEST_F(DefaultStateMachineTest, DuplicateStatesAndUnregisteredTransitionsAddNothing)
{
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  nex_lifecycle_state_t again = nex_lifecycle_get_zero_initialized_state();
  // Only the id makes it a duplicate; the label differs from the registered "unconfigured".
  again.id = 1u;
  again.label = "again";
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_REGISTERED,
    nex_lifecycle_register_state(&map(), again, &allocator_));
  nex_lifecycle_state_t stranger = nex_lifecycle_get_zero_initialized_state();
  // No registered state has id 5.
  stranger.id = 5u;
  nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
  transition.start = &stranger;
  // The goal is a state of the map, which leaves the start as the only reason to refuse.
  transition.goal = machine_.current_state;
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED,
    nex_lifecycle_register_transition(&map(), transition, &allocator_));
  EXPECT_EQ(11u, map().states_size);
  EXPECT_EQ(25u, map().transitions_size);
}

// Registering a state moves the state array; the current state must move
// with it, or the next trigger reads freed memory (the sanitizer build
// catches that).
TEST_F(DefaultStateMachineTest, StateRegisteredLaterKeepsTheCurrentStateInTheMap)
{
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  // Brings the machine to state 10, where the helper expects it.
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(&machine_, 1u, false));
  // A failed ASSERT in the helper returns only from the helper; this wrapper ends the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(register_late_states_and_go_on());
}

// A machine may be copied or moved whole after init, its old record gone: a
// state registered through the new record moves the new record's current
// state, and nothing reaches back into the old one (the sanitizer build
// catches a write to it). A current state outside the map stays where it is.
TEST_F(DefaultStateMachineTest, MachineMovedWholeKeepsItsCurrentStateInItsMap)
{
  // On the heap, so that reset() really frees the record and a later write to it can be caught.
  auto old_record = std::make_unique<nex_lifecycle_state_machine_t>(
    nex_lifecycle_get_zero_initialized_state_machine());
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(old_record.get(), &allocator_));
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(old_record.get(), 1u, false));
  // A plain struct copy takes over the array pointers. Resetting the old record frees only the
  // record, so the arrays now belong to machine_ and TearDown frees them once.
  machine_ = *old_record;
  old_record.reset();
  ASSERT_NO_FATAL_FAILURE(register_late_states_and_go_on());

  nex_lifecycle_state_t outside = nex_lifecycle_get_zero_initialized_state();
  machine_.current_state = &outside;
  nex_lifecycle_state_t last = nex_lifecycle_get_zero_initialized_state();
  last.id = 23u;
  last.label = "last";
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_register_state(&map(), last, &allocator_));
  EXPECT_EQ(&outside, machine_.current_state);
}

TEST_F(DefaultStateMachineTest, FailedFillEmptiesTheMapAndLeavesNoCurrentState)
{
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  // Set beforehand to show that a failed fill clears the error state, even one it did not cause.
  corva_set_error_state("left over", __FILE__, __LINE__);
  // A second fill meets its own ids.
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  // The failure also discards what the first, successful fill had put in the map. A caller can't
  // keep using the old lifecycle after this.
  EXPECT_EQ(nullptr, machine_.current_state);
  EXPECT_EQ(nullptr, map().states);
  EXPECT_EQ(nullptr, map().transitions);
  EXPECT_FALSE(corva_error_is_set());
}

TEST_F(DefaultStateMachineTest, EveryFailedAllocationGivesErrorAndFreesAll)
{
  // A non-null value to start from, so that null after a failure proves the fill reset it.
  nex_lifecycle_state_t stale = nex_lifecycle_get_zero_initialized_state();
  // Moves the failure one allocation further each round until the fill succeeds, which is the only
  // normal way out. Each round needs the map emptied by the one before, or it would meet duplicate
  // ids instead of the failed allocation.
  for (long n = 0;; ++n) {
    machine_.current_state = &stale;
    counting_.fail_after(n);
    const nex_ret_t ret = nex_lifecycle_init_default_state_machine(&machine_, &allocator_);
    if (ret == NEX_RET_OK) {
      // Eleven state registrations that each allocate, plus at least one allocation for
      // transitions, give more than 11.
      EXPECT_GT(n, 11) << "every state and transition registration allocates";
      break;
    }
    EXPECT_EQ(NEX_RET_ERROR, ret) << n;
    EXPECT_EQ(nullptr, machine_.current_state) << n;
    EXPECT_EQ(nullptr, map().states) << n;
    // Checked in each round, so a leak is reported with the n that caused it.
    EXPECT_EQ(0, counting_.live) << n;
  }
  EXPECT_EQ(1u, machine_.current_state->id);
}

TEST_F(DefaultStateMachineTest, RefusesMissingMachineAndInvalidAllocator)
{
  const corva_allocator_t invalid{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_init_default_state_machine(nullptr, &allocator_));
  // A bad allocator gives the general error, while a missing machine gives the argument error.
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_init_default_state_machine(&machine_, &invalid));
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_init_default_state_machine(&machine_, nullptr));
  EXPECT_EQ(nullptr, map().states);
}

TEST_F(DefaultStateMachineTest, TransitionsTakeTheLabelVariableAtRegistration)
{
  // The label is a global variable that other tests read, so it is put back at the end.
  const char * const saved = nex_lifecycle_configure_label;
  nex_lifecycle_configure_label = "set_up";
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_init_default_state_machine(&machine_, &allocator_));
  // Changed after the fill: the map's transition and the state's list must both keep the pointer
  // they took at registration.
  nex_lifecycle_configure_label = "later";
  EXPECT_STREQ("set_up", nex_lifecycle_get_transitions(&map(), 1u)->label);
  // The current state is 1, whose first listed transition is configure.
  EXPECT_STREQ("set_up", machine_.current_state->valid_transitions[0].label);
  nex_lifecycle_configure_label = saved;
  EXPECT_STREQ("configure", nex_lifecycle_configure_label);
}

TEST(DefaultLabelsTest, LabelVariablesHoldTheirTexts)
{
  // The expected side is a std::string, so the comparison below is by characters and not by
  // address.
  const std::pair<const char *, std::string> labels[] = {
    {nex_lifecycle_configure_label, "configure"},
    {nex_lifecycle_cleanup_label, "cleanup"},
    {nex_lifecycle_activate_label, "activate"},
    {nex_lifecycle_deactivate_label, "deactivate"},
    {nex_lifecycle_shutdown_label, "shutdown"},
    {nex_lifecycle_transition_success_label, "transition_success"},
    {nex_lifecycle_transition_failure_label, "transition_failure"},
    {nex_lifecycle_transition_error_label, "transition_error"}};
  for (const auto & [variable, text] : labels) {
    EXPECT_EQ(text, variable);
  }
}

}  // namespace
