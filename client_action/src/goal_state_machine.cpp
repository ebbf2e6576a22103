#include "nex_action/goal_state_machine.h"

#include <cstdint>

namespace
{

using EventHandler = nex_action_goal_state_t (*)(nex_action_goal_state_t, nex_action_goal_event_t);

// Each handler names the state its event leads to; whether the event is
// allowed at all is decided by the table below.
nex_action_goal_state_t _execute_event_handler(nex_action_goal_state_t, nex_action_goal_event_t)
{
  return NEX_ACTION_GOAL_STATE_EXECUTING;
}
nex_action_goal_state_t _cancel_goal_event_handler(nex_action_goal_state_t, nex_action_goal_event_t)
{
  return NEX_ACTION_GOAL_STATE_CANCELING;
}
nex_action_goal_state_t _succeed_event_handler(nex_action_goal_state_t, nex_action_goal_event_t)
{
  return NEX_ACTION_GOAL_STATE_SUCCEEDED;
}
nex_action_goal_state_t _abort_event_handler(nex_action_goal_state_t, nex_action_goal_event_t)
{
  return NEX_ACTION_GOAL_STATE_ABORTED;
}
nex_action_goal_state_t _canceled_event_handler(nex_action_goal_state_t, nex_action_goal_event_t)
{
  return NEX_ACTION_GOAL_STATE_CANCELED;
}

constexpr int kNumStates = 7;
constexpr int kNumEvents = NEX_ACTION_GOAL_EVENT_NUM_EVENTS;

// Rows by state, columns by event (EXECUTE, CANCEL_GOAL, SUCCEED, ABORT,
// CANCELED). A goal must execute (or be canceling) before it can succeed or
// abort, only a canceling goal becomes canceled, and no terminal state has a
// way out.
constexpr EventHandler _goal_state_transition_map[kNumStates][kNumEvents] = {
  /* UNKNOWN */ {nullptr, nullptr, nullptr, nullptr, nullptr},
  /* ACCEPTED */ {_execute_event_handler, _cancel_goal_event_handler, nullptr, nullptr, nullptr},
  /* EXECUTING */
  {nullptr, _cancel_goal_event_handler, _succeed_event_handler, _abort_event_handler, nullptr},
  /* CANCELING */
  {nullptr, nullptr, _succeed_event_handler, _abort_event_handler, _canceled_event_handler},
  /* SUCCEEDED */ {nullptr, nullptr, nullptr, nullptr, nullptr},
  /* CANCELED */ {nullptr, nullptr, nullptr, nullptr, nullptr},
  /* ABORTED */ {nullptr, nullptr, nullptr, nullptr, nullptr},
};

static_assert(NEX_ACTION_GOAL_STATE_ABORTED == kNumStates - 1, "one row per state");

}  // namespace

extern "C" {

const char * const goal_state_descriptions[7] = {
  "UNKNOWN", "ACCEPTED", "EXECUTING", "CANCELING", "SUCCEEDED", "CANCELED", "ABORTED"};

const char * const goal_event_descriptions[6] = {
  "EXECUTE", "CANCEL_GOAL", "SUCCEED", "ABORT", "CANCELED", "NUM_EVENTS"};

nex_action_goal_state_t nex_action_transition_goal_state(
  nex_action_goal_state_t state, nex_action_goal_event_t event)
{
  // Read unsigned, so that every negative state and event is out of range.
  const auto row = static_cast<uint8_t>(state);
  const auto column = static_cast<uint32_t>(event);
  if (row >= kNumStates || column >= static_cast<uint32_t>(kNumEvents)) {
    return NEX_ACTION_GOAL_STATE_UNKNOWN;
  }
  const EventHandler handler = _goal_state_transition_map[row][column];
  if (handler == nullptr) {
    return NEX_ACTION_GOAL_STATE_UNKNOWN;
  }
  return handler(state, event);
}

}  // extern "C"
