/*
 * Checks the goal transition function against a complete table, then with values outside it, and
 * checks the tables of printable names. The function holds no state: it maps a state and an event
 * to the next state, and UNKNOWN is the answer for a pair that has no transition. The table and
 * the loops rely on states being numbered 0 to 6 and events 0 to 4.
 */
#include <gtest/gtest.h>

#include <string>

#include "nex_action/goal_state_machine.h"

namespace
{

// The short name lets the real transitions stand out in the table. ACCEPTED has no constant here
// because no pair leads to it.
constexpr nex_action_goal_state_t U = NEX_ACTION_GOAL_STATE_UNKNOWN;
constexpr nex_action_goal_state_t EXECUTING = NEX_ACTION_GOAL_STATE_EXECUTING;
constexpr nex_action_goal_state_t CANCELING = NEX_ACTION_GOAL_STATE_CANCELING;
constexpr nex_action_goal_state_t SUCCEEDED = NEX_ACTION_GOAL_STATE_SUCCEEDED;
constexpr nex_action_goal_state_t CANCELED = NEX_ACTION_GOAL_STATE_CANCELED;
constexpr nex_action_goal_state_t ABORTED = NEX_ACTION_GOAL_STATE_ABORTED;

// Rows by state (UNKNOWN to ABORTED), columns by event (EXECUTE,
// CANCEL_GOAL, SUCCEED, ABORT, CANCELED): the state each pair leads to.
constexpr nex_action_goal_state_t kExpected[7][5] = {
  /* UNKNOWN */ {U, U, U, U, U},
  /* ACCEPTED */ {EXECUTING, CANCELING, U, U, U},
  /* EXECUTING */ {U, CANCELING, SUCCEEDED, ABORTED, U},
  /* CANCELING */ {U, U, SUCCEEDED, ABORTED, CANCELED},
  /* SUCCEEDED */ {U, U, U, U, U},
  /* CANCELED */ {U, U, U, U, U},
  /* ABORTED */ {U, U, U, U, U},
};

TEST(GoalStateMachineTest, EveryStateAndEventPairLeadsWhereTheTableSays)
{
  // All 35 pairs are tried, of which 8 lead to a real state: two from ACCEPTED and three each from
  // EXECUTING and CANCELING.
  for (int state = 0; state < 7; ++state) {
    for (int event = 0; event < 5; ++event) {
      EXPECT_EQ(kExpected[state][event], nex_action_transition_goal_state(
        static_cast<nex_action_goal_state_t>(state), static_cast<nex_action_goal_event_t>(event)))
        << goal_state_descriptions[state] << " + " << goal_event_descriptions[event];
    }
  }
}

TEST(GoalStateMachineTest, StatesAndEventsOutOfRangeGiveUnknown)
{
  const nex_action_goal_state_t accepted = NEX_ACTION_GOAL_STATE_ACCEPTED;
  // 7 is one past ABORTED; the negative states would index before the start of a table if only the
  // upper bound were tested.
  EXPECT_EQ(U, nex_action_transition_goal_state(7, NEX_ACTION_GOAL_EVENT_EXECUTE));
  EXPECT_EQ(U, nex_action_transition_goal_state(-1, NEX_ACTION_GOAL_EVENT_EXECUTE));
  EXPECT_EQ(U, nex_action_transition_goal_state(INT8_MIN, NEX_ACTION_GOAL_EVENT_CANCEL_GOAL));
  // NUM_EVENTS is the count of events, 5, and so the first value that is not an event.
  EXPECT_EQ(U, nex_action_transition_goal_state(accepted, NEX_ACTION_GOAL_EVENT_NUM_EVENTS));
  EXPECT_EQ(U, nex_action_transition_goal_state(
    accepted, static_cast<nex_action_goal_event_t>(-1)));
}

TEST(GoalStateMachineTest, DescriptionTablesNameStatesAndEventsInOrder)
{
  const char * const states[] = {
    "UNKNOWN", "ACCEPTED", "EXECUTING", "CANCELING", "SUCCEEDED", "CANCELED", "ABORTED"};
  const char * const events[] = {
    "EXECUTE", "CANCEL_GOAL", "SUCCEED", "ABORT", "CANCELED", "NUM_EVENTS"};
  for (int i = 0; i < 7; ++i) {
    // Wrapping one side in std::string compares the text; two char pointers would be compared by
    // address.
    EXPECT_EQ(std::string(states[i]), goal_state_descriptions[i]);
  }
  // The event table has one entry more than there are events, as NUM_EVENTS is named too.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(std::string(events[i]), goal_event_descriptions[i]);
  }
}

}  // namespace
