// What the executor does with a slot of each kind, in one table: every
// place that asks "which kind is this?" reads its row, so a new kind is one
// row. Kinds that hold the same sort of entity (a subscription with or
// without context, the three service kinds, ...) share one family of
// operations and differ only in how their callback is called.
#ifndef NEXA__SRC__EXECUTOR_KINDS_HPP_
#define NEXA__SRC__EXECUTOR_KINDS_HPP_

#include <cstddef>

#include "corva/time_arithmetic.h"
#include "nexa/executor.h"

namespace nexa_detail
{

using Slot = nexa_executor_handle_t;

// How a family tells of a sample, request or response it dropped because it
// could not be taken (executor_drops.cpp).
struct DropWords
{
  const char * channel;      // what the name names: "topic", "service"
  const char * item;         // what was dropped
  const char * record;       // where it did not fit
  const char * consequence;  // what the peer sees of it
  const char * (*name)(const void * entity);
};

struct Family
{
  // The count of the executor's wait set that one slot raises.
  size_t nexa_executor_handle_counters_t::* count;
  // Adds the slot's entities to the executor's wait set and writes the
  // slot's wait_set_index.
  nex_ret_t (*add_to_wait_set)(nexa_executor_t & executor, Slot & slot);
  // Notes from the waited-on wait set whether the slot has data; none when
  // the wait's entries are not `usable`. Only an action's result can be
  // other than NEX_RET_OK.
  nex_ret_t (*check_ready)(const nexa_executor_t & executor, Slot & slot, bool usable);
  // Takes the slot's data into its buffer. NEX_RET_OK, also for a dropped
  // sample; the codes of an empty take; or a failure that ends the pass.
  nex_ret_t (*take)(Slot & slot);
  // Whether the slot has data (_nexa_check_handle_data_available).
  bool (*has_data)(const Slot & slot);
  // The time until the slot's entity falls due by its clock, which a pass
  // sleeps towards when the middleware cannot wake its wait; false when it
  // is not running (cancelled, or its clock cannot be read). Null for a
  // family that never falls due by time.
  bool (*time_until_due)(const Slot & slot, corva_duration_t * until);
  // Whether `entity` is the one entity the remove functions and
  // nexa_executor_trigger_one compare (nexa_executor_handle_get_ptr): false
  // for an action, which holds several.
  bool single_entity;
  // Null `channel`: the family counts no drops.
  DropWords drops;
};

struct Kind
{
  nexa_executor_handle_type_t type;
  const Family * family;
  // Runs the slot's callback once its data is taken.
  nex_ret_t (*execute)(Slot & slot);
};

// The row of a kind; null for NEXA_HANDLE_NONE and values that are no kind.
const Kind * kind_of(nexa_executor_handle_type_t type);

// The family of a kind; null as above.
inline const Family * family_of(nexa_executor_handle_type_t type)
{
  const Kind * kind = kind_of(type);
  return kind != nullptr ? kind->family : nullptr;
}

}  // namespace nexa_detail

#endif  // NEXA__SRC__EXECUTOR_KINDS_HPP_
