// The state machine on the default lifecycle without its entities: triggers
// by id and by label, refusals, and a publication that fails. The machine's
// map is filled directly, so no agent is needed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corva/error_handling.h"
#include "nex_lifecycle/default_state_machine.h"
#include "nex_lifecycle/state_machine.h"

namespace
{

// Runs each test on a filled machine in state 1. The machine's own options supply the allocator
// for both filling and freeing the map.
class StateMachineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // With the interface off, nex_lifecycle_state_machine_is_initialized asks only for the map.
    // The zeroed machine has it on, so this must be set again after each reset.
    machine_.options.enable_com_interface = false;
    ASSERT_EQ(NEX_RET_OK,
      nex_lifecycle_init_default_state_machine(&machine_, &machine_.options.allocator));
  }
  void TearDown() override
  {
    // No entities were made: only the event record (filled by a failed
    // publication) and the map need freeing.
    lifecycle_msgs__msg__TransitionEvent__fini(&machine_.com_interface.msg);
    EXPECT_EQ(NEX_RET_OK,
      nex_lifecycle_transition_map_fini(&machine_.transition_map, &machine_.options.allocator));
  }

  // Needs a current state; it does not check for null.
  uint8_t current() const {return machine_.current_state->id;}

  // Back to a fresh machine in "unconfigured".
  void restart()
  {
    // Has to come first: the assignment below overwrites the array pointers, and the old map could
    // then no longer be freed.
    TearDown();
    machine_ = nex_lifecycle_get_zero_initialized_state_machine();
    SetUp();
  }

  // Drives the machine through transition ids, each of which must succeed.
  void go(std::initializer_list<uint8_t> ids)
  {
    // Stops at the first refusal and leaves the machine there. The ASSERT ends only this function,
    // so callers must wrap the call or check the state themselves.
    for (uint8_t id : ids) {
      ASSERT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_id(&machine_, id, false))
        << "transition " << int{id} << " from " << int{current()};
    }
  }

  nex_lifecycle_state_machine_t machine_ = nex_lifecycle_get_zero_initialized_state_machine();
};

// One trigger with its expected result. For a refused trigger, state_after repeats the state
// before it.
struct Step
{
  // One byte wide, as the trigger's id is used here: the cast of 257 in the last path gives 1, so
  // that step is a valid configure and reaches state 10, while 0 and 255 are refused.
  uint8_t id;
  nex_ret_t code;
  uint8_t state_after;
};

// Paths through the default lifecycle from "unconfigured", refusals included.
const std::vector<std::vector<Step>> kPaths = {
  {{3u, NEX_RET_INVALID_ARGUMENT, 1u}, {1u, NEX_RET_OK, 10u}, {1u, NEX_RET_INVALID_ARGUMENT, 10u},
    {10u, NEX_RET_OK, 2u}, {3u, NEX_RET_OK, 13u}, {30u, NEX_RET_OK, 3u}},
  {{1u, NEX_RET_OK, 10u}, {11u, NEX_RET_OK, 1u}, {5u, NEX_RET_OK, 12u}, {50u, NEX_RET_OK, 4u}},
  {{1u, NEX_RET_OK, 10u}, {12u, NEX_RET_OK, 15u}, {60u, NEX_RET_OK, 1u}},
  {{1u, NEX_RET_OK, 10u}, {10u, NEX_RET_OK, 2u}, {2u, NEX_RET_OK, 11u}, {22u, NEX_RET_OK, 15u},
    {62u, NEX_RET_OK, 4u}},
  {{1u, NEX_RET_OK, 10u}, {10u, NEX_RET_OK, 2u}, {3u, NEX_RET_OK, 13u}, {30u, NEX_RET_OK, 3u},
    {4u, NEX_RET_OK, 14u}, {41u, NEX_RET_OK, 3u}, {7u, NEX_RET_OK, 12u},
    {52u, NEX_RET_OK, 15u}, {61u, NEX_RET_OK, 4u}},
  {{0u, NEX_RET_INVALID_ARGUMENT, 1u}, {255u, NEX_RET_INVALID_ARGUMENT, 1u},
    {static_cast<uint8_t>(257u), NEX_RET_OK, 10u}},
};

// The first path shows the rule: 3 is refused in state 1 because activate starts in state 2, then
// 1 leads to 10, a second 1 is refused there, 10 leads to 2, 3 to 13 and 30 to 3.
TEST_F(StateMachineTest, TriggersByIdFollowTheDefaultLifecycle)
{
  for (size_t p = 0; p < kPaths.size(); ++p) {
    // Each path assumes state 1 at its start, whatever state the one before ended in.
    ASSERT_NO_FATAL_FAILURE(restart());
    for (const Step & step : kPaths[p]) {
      EXPECT_EQ(step.code, nex_lifecycle_trigger_transition_by_id(&machine_, step.id, false))
        << "path " << p << ", transition " << int{step.id};
      // Checked after refusals too, which must leave the state alone.
      EXPECT_EQ(step.state_after, current()) << "path " << p << ", transition " << int{step.id};
    }
  }
}

// Several transitions share a label, so the label alone does not choose one; the current state's
// list does. "shutdown" means transition 5 in state 1, 6 in state 2 and 7 in state 3.
TEST_F(StateMachineTest, TriggersByLabelTakeTheCurrentStatesTransition)
{
  const struct
  {
    // Transition ids that bring the machine to the state where the label is tried; an empty path
    // stays in state 1.
    std::initializer_list<uint8_t> path;
    const char * label;
    uint8_t goal;
  } cases[] = {
    {{}, "shutdown", 12u},
    {{1u, 10u}, "shutdown", 12u},
    {{1u, 10u, 3u, 30u}, "shutdown", 12u},
    {{1u}, "transition_success", 2u},
    {{1u, 10u, 3u}, "transition_failure", 2u},
    {{}, "configure", 10u},
  };
  for (const auto & c : cases) {
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(go(c.path));
    EXPECT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_label(&machine_, c.label, false))
      << c.label;
    EXPECT_EQ(c.goal, current()) << c.label;
  }
  // Relies on the last case having left the machine in state 10, which lists no "activate". A case
  // added at the end of the table would change this starting point.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_trigger_transition_by_label(&machine_, "activate", false));
  EXPECT_EQ(10u, current());
}

TEST_F(StateMachineTest, FinalizedRefusesEveryTransition)
{
  // Transition 5 leads to state 12, and 51, the failure outcome, still ends in state 4.
  go({5u, 51u});
  // Also catches a failure inside go(), which is not wrapped here.
  ASSERT_EQ(4u, current());
  // The counter is wider than the id, since a uint8_t would wrap from 255 to 0 and the loop would
  // never end.
  for (unsigned id = 0; id <= UINT8_MAX; ++id) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
      nex_lifecycle_trigger_transition_by_id(&machine_, static_cast<uint8_t>(id), true));
  }
  for (const char * label : {"configure", "shutdown", "transition_success", ""}) {
    EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
      nex_lifecycle_trigger_transition_by_label(&machine_, label, true));
  }
  EXPECT_EQ(4u, current());
  // The triggers above asked for publication, so an event label that is still null shows that they
  // were refused before the event was filled.
  EXPECT_EQ(nullptr, machine_.com_interface.msg.start_state.label.data) << "nothing published";
}

TEST_F(StateMachineTest, RefusedTriggerPublishesNothing)
{
  // Activate is not listed in state 1. Publication is requested, so the untouched labels below
  // come from the refusal and not from the flag.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_trigger_transition_by_id(&machine_, 3u, true));
  EXPECT_EQ(1u, current());
  EXPECT_EQ(nullptr, machine_.com_interface.msg.start_state.label.data);
  EXPECT_EQ(nullptr, machine_.com_interface.msg.goal_state.label.data);
}

TEST_F(StateMachineTest, FailedPublicationKeepsTheNewStateAndGivesError)
{
  // The publisher was never made, so the publication fails after the event
  // was filled.
  corva_set_error_state("left over", __FILE__, __LINE__);
  // The error does not mean the transition was refused: the state has already changed to 10. A
  // caller that repeated the trigger would be refused, as configure is not listed there.
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_trigger_transition_by_id(&machine_, 1u, true));
  EXPECT_FALSE(corva_error_is_set());
  EXPECT_EQ(10u, current());
  // A reference, so the checks after the second trigger see the refilled event.
  const lifecycle_msgs__msg__TransitionEvent & event = machine_.com_interface.msg;
  EXPECT_EQ(1u, event.start_state.id);
  EXPECT_STREQ("unconfigured", event.start_state.label.data);
  EXPECT_EQ(10u, event.goal_state.id);
  EXPECT_STREQ("configuring", event.goal_state.label.data);
  EXPECT_EQ(0u, event.uint64_value);
  // The event names the two states only; the transition id stays 0 although transition 1 was
  // taken.
  EXPECT_EQ(0u, event.transition.id);

  // The earlier failure does not block the machine: it goes on from 10 to 2, and the new event
  // replaces the old one in the same record.
  EXPECT_EQ(NEX_RET_ERROR,
    nex_lifecycle_trigger_transition_by_label(&machine_, "transition_success", true));
  EXPECT_EQ(2u, current());
  EXPECT_EQ(10u, event.start_state.id);
  EXPECT_STREQ("inactive", event.goal_state.label.data);
}

TEST_F(StateMachineTest, NullLabelIsRefusedAndUnlabelledTransitionsAreSkipped)
{
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_trigger_transition_by_label(&machine_, nullptr, false));
  EXPECT_EQ(nullptr, nex_lifecycle_get_transition_by_label(machine_.current_state, nullptr));
  EXPECT_EQ(1u, current());

  // A hand-made state whose first transition has no label.
  nex_lifecycle_state_t goal = nex_lifecycle_get_zero_initialized_state();
  goal.id = 9u;
  nex_lifecycle_state_t start = nex_lifecycle_get_zero_initialized_state();
  // The fields are label, id, start and goal. The null label comes first, so a search by label has
  // to pass over it to reach "go".
  nex_lifecycle_transition_t list[2] = {
    {nullptr, 1u, &start, &goal}, {"go", 2u, &start, &goal}};
  start.valid_transitions = list;
  start.valid_transition_size = 2u;
  EXPECT_EQ(&list[1], nex_lifecycle_get_transition_by_label(&start, "go"));
  // A missing label hides a transition from the search by label only; its id still finds it.
  EXPECT_EQ(&list[0], nex_lifecycle_get_transition_by_id(&start, 1u));
  // Has no map at all. A trigger needs just the current state, its list and the goal pointer, and
  // everything here is on the stack, so there is nothing to free.
  nex_lifecycle_state_machine_t hand = nex_lifecycle_get_zero_initialized_state_machine();
  hand.current_state = &start;
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_trigger_transition_by_label(&hand, "go", false));
  // The current state becomes the goal pointer itself, not a copy of the state.
  EXPECT_EQ(&goal, hand.current_state);
}

TEST_F(StateMachineTest, TransitionWithoutGoalOrMachineWithoutStateIsRefused)
{
  nex_lifecycle_state_t start = nex_lifecycle_get_zero_initialized_state();
  nex_lifecycle_transition_t list[1] = {{"nowhere", 1u, &start, nullptr}};
  start.valid_transitions = list;
  start.valid_transition_size = 1u;
  nex_lifecycle_state_machine_t hand = nex_lifecycle_get_zero_initialized_state_machine();
  // A zeroed machine has no current state, so there is no list to search.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_trigger_transition_by_id(&hand, 1u, false))
    << "no current state";
  hand.current_state = &start;
  // The transition is found this time, but it has no goal. Taking it would leave the machine
  // without a current state.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_trigger_transition_by_id(&hand, 1u, false));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_trigger_transition_by_label(&hand, "nowhere", false));
  EXPECT_EQ(&start, hand.current_state);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_trigger_transition_by_id(nullptr, 1u, false));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_trigger_transition_by_label(nullptr, "x", false));
  EXPECT_EQ(nullptr, nex_lifecycle_get_transition_by_id(nullptr, 1u));
  EXPECT_EQ(nullptr, nex_lifecycle_get_transition_by_label(nullptr, "x"));
  // Checks only that printing a machine with an empty map returns.
  nex_print_state_machine(&hand);
}

TEST_F(StateMachineTest, IsInitialisedNeedsTheMapAndWhenEnabledTheServices)
{
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_machine_is_initialized(&machine_))
    << "without services only the map counts";
  // The map is still filled, so the refusal comes from the services, which were never made.
  machine_.options.enable_com_interface = true;
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_machine_is_initialized(&machine_));
  machine_.options.enable_com_interface = false;

  // Zero-initialized does not mean all bytes zero: the options start with both flags on and a
  // valid allocator, as checked below.
  const nex_lifecycle_state_machine_t zero = nex_lifecycle_get_zero_initialized_state_machine();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_machine_is_initialized(&zero));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_machine_is_initialized(nullptr));
  EXPECT_EQ(nullptr, zero.current_state);
  EXPECT_TRUE(zero.options.initialize_default_states);
  EXPECT_TRUE(zero.options.enable_com_interface);
  EXPECT_TRUE(corva_allocator_is_valid(&zero.options.allocator));
}

// Needs no fixture, since none of the calls may fill a map that would have to be freed.
TEST(StateMachineArgumentsTest, InitRefusesMissingArgumentsWithoutTouchingTheMachine)
{
  nex_lifecycle_state_machine_t machine = nex_lifecycle_get_zero_initialized_state_machine();
  // The flag is on in a zeroed machine. Turning it off marks this one, so that options copied in
  // with the flag on would show at the end.
  machine.options.initialize_default_states = false;
  nex_node_t node = nex_get_zero_initialized_node();
  nex_lifecycle_state_machine_options_t options = nex_lifecycle_get_default_state_machine_options();
  // Holds the six middle arguments at null, so the calls differ only in the machine, the node and
  // the options.
  const auto init = [&](nex_lifecycle_state_machine_t * m, nex_node_t * n,
      const nex_lifecycle_state_machine_options_t * o) {
      return nex_lifecycle_state_machine_init(
        m, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, o);
    };
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(nullptr, &node, &options));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&machine, nullptr, &options));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&machine, &node, nullptr));
  // The other options keep their defaults; only the allocator is made invalid.
  options.allocator = corva_allocator_t{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, init(&machine, &node, &options));
  EXPECT_FALSE(machine.options.initialize_default_states) << "options not copied";
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_machine_fini(nullptr, &node));
}

}  // namespace
