// The transition map and the standalone state and transition records.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "nex_lifecycle/state_machine.h"
#include "nex_lifecycle/transition_map.h"
#include "zal_testing/counting_allocator.hpp"

namespace
{

using zal_testing::CountingAllocator;

// Checks the transition map and the standalone records through their C functions, by return codes,
// by the arrays the map exposes and by counts of live allocations. The map tests build a map in a
// shared fixture, states first and then transitions, because a transition is linked through
// pointers looked up in the state array. That array can move when a state is added, so pointers
// are fetched again after a registration. The fixture finalises its map after the test body and
// expects no live allocation. The record tests use a counting allocator of their own and follow
// ownership from init to fini.
nex_lifecycle_state_t state_of(uint8_t id, const char * label)
{
  nex_lifecycle_state_t state = nex_lifecycle_get_zero_initialized_state();
  state.id = id;
  state.label = label;
  return state;
}

// Stores the start and goal pointers just as given, null or outside the map included, so that
// tests can build records the map must refuse.
nex_lifecycle_transition_t transition_of(
  uint32_t id, const char * label, nex_lifecycle_state_t * start, nex_lifecycle_state_t * goal)
{
  nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
  transition.id = id;
  transition.label = label;
  transition.start = start;
  transition.goal = goal;
  return transition;
}

// Reads nothing when `size` is 0, so a null list gives an empty vector.
std::vector<uint32_t> ids_of(const nex_lifecycle_transition_t * list, uint32_t size)
{
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < size; ++i) {
    ids.push_back(list[i].id);
  }
  return ids;
}

class TransitionMapTest : public ::testing::Test
{
protected:
  // Runs after a failed ASSERT too. A test may already have finalised the map, which is fine
  // because fini on an emptied map returns NEX_RET_OK.
  void TearDown() override
  {
    EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_map_fini(&map_, &allocator_));
    EXPECT_EQ(0, counting_.live) << "the map freed every array it made";
  }

  // Registers states of these ids, all labelled "s".
  void register_states(std::initializer_list<uint8_t> ids)
  {
    for (uint8_t id : ids) {
      // A failed ASSERT returns from this helper only, and the calling test goes on.
      ASSERT_EQ(NEX_RET_OK, nex_lifecycle_register_state(&map_, state_of(id, "s"), &allocator_));
    }
  }

  // Looks both states up at the moment of the call, so the pointers fit the array as it is now. An
  // id that is not registered becomes a null pointer here. The code is returned rather than
  // asserted, so that failure tests can use the helper too.
  nex_ret_t link(uint32_t id, uint8_t start, uint8_t goal)
  {
    return nex_lifecycle_register_transition(
      &map_, transition_of(id, "t", nex_lifecycle_get_state(&map_, start),
      nex_lifecycle_get_state(&map_, goal)), &allocator_);
  }

  // Must stay declared before `allocator_`, whose initialiser calls it; members are initialised in
  // declaration order.
  CountingAllocator counting_;
  corva_allocator_t allocator_ = counting_.allocator();
  nex_lifecycle_transition_map_t map_ = nex_lifecycle_get_zero_initialized_transition_map();
};

TEST_F(TransitionMapTest, ZeroMapIsNotInitialisedUntilAStateIsRegistered)
{
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_transition_map_is_initialized(nullptr));
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_transition_map_is_initialized(&map_));
  EXPECT_EQ(nullptr, nex_lifecycle_get_state(&map_, 0u));
  EXPECT_EQ(nullptr, nex_lifecycle_get_transitions(&map_, 0u));
  register_states({0u});
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_map_is_initialized(&map_));

  // Finalising by hand shows that the map goes back to its zero state: no array, size 0, and
  // reported as not initialised again.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_map_fini(&map_, &allocator_));
  EXPECT_EQ(nullptr, map_.states);
  EXPECT_EQ(0u, map_.states_size);
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_transition_map_is_initialized(&map_));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_map_fini(&map_, &allocator_))
    << "a second fini does nothing";
}

TEST_F(TransitionMapTest, MapOperationsRefuseMissingArguments)
{
  // Value-initialised, so every member is zero; the functions under test refuse it as an
  // allocator.
  const corva_allocator_t invalid{};
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_transition_map_fini(nullptr, &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_transition_map_fini(&map_, &invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_state(nullptr, state_of(1u, "s"), &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_state(&map_, state_of(1u, "s"), &invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_state(&map_, state_of(1u, "s"), nullptr));
  // A real state makes the transitions below valid in themselves, so only the null map or the bad
  // allocator can cause the refusal.
  register_states({1u});
  nex_lifecycle_state_t * one = nex_lifecycle_get_state(&map_, 1u);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_transition(nullptr, transition_of(1u, "t", one, one), &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_transition(&map_, transition_of(1u, "t", one, one), &invalid));
  EXPECT_EQ(nullptr, nex_lifecycle_get_state(nullptr, 1u));
  EXPECT_EQ(nullptr, nex_lifecycle_get_transitions(nullptr, 1u));
}

TEST_F(TransitionMapTest, RegisterTransitionRefusesNullStartOrGoal)
{
  register_states({1u});
  nex_lifecycle_state_t * one = nex_lifecycle_get_state(&map_, 1u);
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_transition(&map_, transition_of(1u, "t", nullptr, one), &allocator_));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_register_transition(&map_, transition_of(1u, "t", one, nullptr), &allocator_));
  // Both sizes are still 0, so the refusal leaves neither the map's array nor the state's own list
  // with an entry.
  EXPECT_EQ(0u, map_.transitions_size);
  EXPECT_EQ(0u, one->valid_transition_size);
}

TEST_F(TransitionMapTest, SameStateIdTwiceIsRefusedComparedAsEightBits)
{
  // 0 shows that a zero id is an ordinary id. 200 lies above 127, so it would no longer match 200u
  // if ids were sign-extended on the way.
  register_states({0u, 200u});
  const corva_allocator_t invalid{};
  // The duplicate test comes before the allocator test.
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_REGISTERED,
    nex_lifecycle_register_state(&map_, state_of(0u, "again"), &invalid));
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_REGISTERED,
    nex_lifecycle_register_state(&map_, state_of(200u, "again"), &allocator_));
  EXPECT_EQ(2u, map_.states_size);
  EXPECT_STREQ("s", map_.states[0].label) << "the first registration stays";

  EXPECT_EQ(&map_.states[0], nex_lifecycle_get_state(&map_, 0u));
  EXPECT_EQ(&map_.states[1], nex_lifecycle_get_state(&map_, 200u));
  // The low bytes of 256 and 456 are 0 and 200, both registered. A lookup that cut the id to eight
  // bits would find a state, so null shows that the whole 32-bit number counts.
  for (uint32_t id : {256u, 456u, 0x100u + 200u, UINT32_MAX}) {
    EXPECT_EQ(nullptr, nex_lifecycle_get_state(&map_, id)) << id;
  }
}

TEST_F(TransitionMapTest, TransitionWithUnregisteredStartOrGoalAddsNothing)
{
  // Not null, so it passes the null test and reaches the lookup, which gives a different code from
  // the one for a null start or goal.
  nex_lifecycle_state_t outside = state_of(9u, "outside");
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED,
    nex_lifecycle_register_transition(&map_, transition_of(1u, "t", &outside, &outside),
    &allocator_)) << "an empty map has no states";
  register_states({1u, 2u});
  nex_lifecycle_state_t * one = nex_lifecycle_get_state(&map_, 1u);
  // Each end is tried alone with the other one registered, so both start and goal must be looked
  // up before anything is added.
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED,
    nex_lifecycle_register_transition(&map_, transition_of(1u, "t", &outside, one), &allocator_));
  EXPECT_EQ(NEX_RET_LIFECYCLE_STATE_NOT_REGISTERED,
    nex_lifecycle_register_transition(&map_, transition_of(1u, "t", one, &outside), &allocator_));
  EXPECT_EQ(nullptr, map_.transitions);
  EXPECT_EQ(0u, one->valid_transition_size);
  EXPECT_EQ(nullptr, one->valid_transitions);
}

TEST_F(TransitionMapTest, TransitionsKeepRegistrationOrderInTheMapAndTheirStartState)
{
  register_states({1u, 2u, 3u});
  // The two digits of an id name its start and goal: 12 goes from state 1 to state 2. The two
  // transitions with id 7 are the exceptions, 1 to 1 and 3 to 1.
  ASSERT_EQ(NEX_RET_OK, link(12u, 1u, 2u));
  ASSERT_EQ(NEX_RET_OK, link(23u, 2u, 3u));
  ASSERT_EQ(NEX_RET_OK, link(13u, 1u, 3u));
  ASSERT_EQ(NEX_RET_OK, link(7u, 1u, 1u));
  ASSERT_EQ(NEX_RET_OK, link(7u, 3u, 1u)) << "transition ids may repeat";

  EXPECT_EQ((std::vector<uint32_t>{12u, 23u, 13u, 7u, 7u}),
    ids_of(map_.transitions, map_.transitions_size));
  const nex_lifecycle_state_t * one = nex_lifecycle_get_state(&map_, 1u);
  // Only transitions that start at state 1 are in its list: 23 starts at 2 and the second 7 starts
  // at 3, so 12, 13 and one 7 remain.
  EXPECT_EQ((std::vector<uint32_t>{12u, 13u, 7u}),
    ids_of(one->valid_transitions, one->valid_transition_size));
  // Entry 2 is the self transition 7, and its goal points back to the element of the map's own
  // array that holds state 1.
  EXPECT_EQ(map_.states[0].valid_transitions[2].goal, &map_.states[0]);

  EXPECT_EQ(&map_.transitions[3], nex_lifecycle_get_transitions(&map_, 7u)) << "the first";
  EXPECT_EQ(&map_.transitions[1], nex_lifecycle_get_transitions(&map_, 23u));
  EXPECT_EQ(nullptr, nex_lifecycle_get_transitions(&map_, 99u));
}

TEST_F(TransitionMapTest, StateRegisteredAfterTransitionsKeepsThemOnTheLiveStates)
{
  register_states({1u, 2u});
  ASSERT_EQ(NEX_RET_OK, link(12u, 1u, 2u));
  ASSERT_EQ(NEX_RET_OK, link(21u, 2u, 1u));
  // Kept only to compare addresses; it must not be read through once the array has moved.
  const nex_lifecycle_state_t * before = map_.states;
  register_states({3u, 4u, 5u});
  // Had the array stayed in place, the old pointers would still be right and the checks below
  // would prove nothing.
  EXPECT_NE(before, map_.states) << "the test wants the array to have moved";

  for (uint32_t i = 0; i < map_.transitions_size; ++i) {
    const nex_lifecycle_transition_t & t = map_.transitions[i];
    // The id gives the expected ends: 21 / 10 is 2, the start, and 21 % 10 is 1, the goal.
    EXPECT_EQ(nex_lifecycle_get_state(&map_, t.id / 10u), t.start);
    EXPECT_EQ(nex_lifecycle_get_state(&map_, t.id % 10u), t.goal);
  }
  // The copies in each state's list moved along as well.
  const nex_lifecycle_state_t * one = nex_lifecycle_get_state(&map_, 1u);
  const nex_lifecycle_state_t * two = nex_lifecycle_get_state(&map_, 2u);
  ASSERT_EQ(1u, one->valid_transition_size);
  ASSERT_EQ(1u, two->valid_transition_size);
  // A state's list holds copies with start and goal pointers of their own, so these need moving
  // separately from the map's array. The two lists together cover a pointer to the owning state
  // and one to the other state, in both directions.
  EXPECT_EQ(one, one->valid_transitions[0].start);
  EXPECT_EQ(two, one->valid_transitions[0].goal);
  EXPECT_EQ(two, two->valid_transitions[0].start);
  EXPECT_EQ(one, two->valid_transitions[0].goal);
  EXPECT_EQ(NEX_RET_OK, link(34u, 3u, 4u)) << "a late state takes transitions too";
}

// The map of a state machine moves the machine's current state with the
// array, whether or not transitions made the array move by hand; a map on
// its own has no current state to move.
TEST_F(TransitionMapTest, MachinesCurrentStateMovesWithTheStateArray)
{
  EXPECT_FALSE(nex_lifecycle_get_zero_initialized_transition_map().in_state_machine);
  for (bool with_transitions : {false, true}) {
    nex_lifecycle_state_machine_t machine = nex_lifecycle_get_zero_initialized_state_machine();
    nex_lifecycle_transition_map_t & map = machine.transition_map;
    // Registration gets only the map's address and yet updates `machine.current_state`, so the
    // flag may be set only on a map that really is the member of a state machine record.
    map.in_state_machine = true;
    // Fills the machine's map and not the fixture's `map_`, which stays empty in this test.
    const auto add = [&map, this](std::initializer_list<uint8_t> ids) {
        for (uint8_t id : ids) {
          ASSERT_EQ(NEX_RET_OK, nex_lifecycle_register_state(&map, state_of(id, "s"), &allocator_));
        }
      };
    add({1u, 2u});
    if (with_transitions) {
      ASSERT_EQ(NEX_RET_OK, nex_lifecycle_register_transition(&map,
        transition_of(12u, "t", nex_lifecycle_get_state(&map, 1u),
        nex_lifecycle_get_state(&map, 2u)), &allocator_));
    }
    // Points at the second element, so a move has to keep the position in the array and not just
    // swap in the new first address.
    machine.current_state = nex_lifecycle_get_state(&map, 2u);
    add({3u, 4u, 5u, 6u, 7u, 8u});
    EXPECT_EQ(nex_lifecycle_get_state(&map, 2u), machine.current_state) << with_transitions;
    // A current state that points elsewhere is left alone.
    nex_lifecycle_state_t outside = state_of(9u, "outside");
    machine.current_state = &outside;
    // The new state has the same id as `outside`. The current state must still not change, so what
    // counts is where it points, not its id.
    add({9u});
    EXPECT_EQ(&outside, machine.current_state) << with_transitions;
    // TearDown finalises only `map_`, so this map has to be freed here. It uses the same
    // allocator, so the live count there covers it as well.
    ASSERT_EQ(NEX_RET_OK, nex_lifecycle_transition_map_fini(&map, &allocator_));
  }
}

TEST_F(TransitionMapTest, FailedGrowthChangesNothingOrKeepsTheMapFinalisable)
{
  register_states({1u, 2u});
  // With 0 the very next allocation fails; with 1, as further down, one succeeds and the one after
  // it fails. The failure is armed anew before each step.
  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC,
    nex_lifecycle_register_state(&map_, state_of(3u, "s"), &allocator_));
  EXPECT_EQ(2u, map_.states_size);

  counting_.fail_after(0);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, link(12u, 1u, 2u));
  // The map's array grows first, so when that fails neither the map nor the start state has gained
  // an entry.
  EXPECT_EQ(0u, map_.transitions_size);
  EXPECT_EQ(0u, map_.states[0].valid_transition_size);

  // The second growth is the start state's list: the transition stays in the
  // map's array only.
  counting_.fail_after(1);
  EXPECT_EQ(NEX_RET_BAD_ALLOC, link(12u, 1u, 2u));
  // The sizes now differ on purpose, 1 in the map and 0 in the state. TearDown shows that fini
  // still frees everything from this half-done registration.
  EXPECT_EQ(1u, map_.transitions_size);
  EXPECT_EQ(0u, map_.states[0].valid_transition_size);

  // With transitions in, a state registration moves the array by hand.
  counting_.fail_after(0);
  const nex_lifecycle_state_t * before = map_.states;
  EXPECT_EQ(NEX_RET_BAD_ALLOC,
    nex_lifecycle_register_state(&map_, state_of(3u, "s"), &allocator_));
  // The old array must survive the failure, because the stored transition's start points into it,
  // at state 1 in element 0.
  EXPECT_EQ(before, map_.states);
  EXPECT_EQ(before, map_.transitions[0].start);
  EXPECT_EQ(2u, map_.states_size);
}

TEST(LifecycleRecordsTest, StateInitCopiesTheLabelAndFiniFreesIt)
{
  CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  const corva_allocator_t invalid{};
  // A writable array, so that changing it after init can tell a copied label from a borrowed
  // pointer.
  char text[] = "mine";
  nex_lifecycle_state_t state = nex_lifecycle_get_zero_initialized_state();
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_state_init(&state, 5u, text, &allocator));
  text[0] = 'X';
  EXPECT_STREQ("mine", state.label);
  EXPECT_EQ(5u, state.id);
  // A refused fini must leave the label alone, since the next call still has to free it.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_fini(&state, &invalid));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_fini(&state, &allocator));
  EXPECT_EQ(nullptr, state.label);
  EXPECT_EQ(0, counting.live);

  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_fini(nullptr, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_fini(nullptr, &invalid))
    << "the allocator is tested first";
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_init(nullptr, 1u, "x", &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_init(&state, 1u, nullptr, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_state_init(&state, 1u, "x", &invalid));

  counting.fail_after(0);
  // A failed label copy gives NEX_RET_ERROR here, where a failed growth in the map gives
  // NEX_RET_BAD_ALLOC. The id is already stored by then and the label is null, so the record can
  // still be finalised.
  EXPECT_EQ(NEX_RET_ERROR, nex_lifecycle_state_init(&state, 9u, "lost", &allocator));
  EXPECT_EQ(9u, state.id);
  EXPECT_EQ(nullptr, state.label);
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_fini(&state, &allocator));
}

// A standalone transition owns its start and goal records.
nex_lifecycle_state_t * new_state(const corva_allocator_t & allocator, uint8_t id)
{
  // The record itself comes from the allocator, because the transition's fini frees it along with
  // its label. The memory arrives uninitialised, so it is zeroed before init.
  auto * state = static_cast<nex_lifecycle_state_t *>(
    allocator.allocate(sizeof(nex_lifecycle_state_t), allocator.state));
  *state = nex_lifecycle_get_zero_initialized_state();
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_state_init(state, id, "owned", &allocator));
  return state;
}

TEST(LifecycleRecordsTest, TransitionFiniFreesStartGoalAndLabelOnceEach)
{
  CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
  // The states are handed over, not copied: fini frees the two records, their two labels and the
  // transition's label, five blocks in all.
  ASSERT_EQ(NEX_RET_OK, nex_lifecycle_transition_init(
    &transition, 300u, "go", new_state(allocator, 1u), new_state(allocator, 2u), &allocator));
  // 300 does not fit in eight bits, so a transition id is wider than a state id.
  EXPECT_EQ(300u, transition.id);
  EXPECT_STREQ("go", transition.label);
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_fini(&transition, &allocator));
  EXPECT_EQ(nullptr, transition.start);
  EXPECT_EQ(nullptr, transition.goal);
  EXPECT_EQ(nullptr, transition.label);
  EXPECT_EQ(0, counting.live);
}

TEST(LifecycleRecordsTest, TransitionFiniOfASelfTransitionFreesItsStateOnce)
{
  CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  nex_lifecycle_state_t * both = new_state(allocator, 1u);
  nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
  ASSERT_EQ(NEX_RET_OK,
    nex_lifecycle_transition_init(&transition, 1u, "stay", both, both, &allocator));
  // Read after init, so that the difference counts only what fini frees.
  const long before = counting.deallocations;
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_fini(&transition, &allocator));
  // Freeing start and goal without comparing them would free the state and its label twice, which
  // makes 5 calls instead of 3.
  EXPECT_EQ(before + 3, counting.deallocations) << "the state's label, the state, the label";
  EXPECT_EQ(0, counting.live);
  EXPECT_EQ(nullptr, transition.goal);
}

TEST(LifecycleRecordsTest, TransitionInitAndFiniCodes)
{
  CountingAllocator counting;
  const corva_allocator_t allocator = counting.allocator();
  const corva_allocator_t invalid{};
  nex_lifecycle_transition_t transition = nex_lifecycle_get_zero_initialized_transition();
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_transition_init(nullptr, 1u, "t", nullptr, nullptr, &allocator));
  // The null label is what gets refused. A null goal is accepted, as the failed allocation further
  // down shows by getting past the argument tests.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_transition_init(&transition, 1u, nullptr, nullptr, nullptr, &allocator));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT,
    nex_lifecycle_transition_init(&transition, 1u, "t", nullptr, nullptr, &invalid));
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_transition_fini(&transition, &invalid));
  // The allocator is tested before the transition: a null transition gives NEX_RET_OK only with a
  // valid allocator.
  EXPECT_EQ(NEX_RET_INVALID_ARGUMENT, nex_lifecycle_transition_fini(nullptr, &invalid));
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_fini(nullptr, &allocator));

  // Made before the failure is armed, because it needs two allocations of its own.
  nex_lifecycle_state_t * start = new_state(allocator, 4u);
  counting.fail_after(0);
  EXPECT_EQ(NEX_RET_ERROR,
    nex_lifecycle_transition_init(&transition, 8u, "lost", start, nullptr, &allocator));
  EXPECT_EQ(8u, transition.id);
  // The start is stored although init failed, so the transition already owns it. The caller must
  // finalise the transition and not free the state separately.
  EXPECT_EQ(start, transition.start);
  EXPECT_EQ(nullptr, transition.label);
  // Has to cope with a null goal and a null label and still free the start state with its label,
  // which brings the live count to 0.
  EXPECT_EQ(NEX_RET_OK, nex_lifecycle_transition_fini(&transition, &allocator));
  EXPECT_EQ(0, counting.live);
}

}  // namespace
