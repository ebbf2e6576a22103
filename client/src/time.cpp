/*
 * Implements clocks of three kinds behind one nex_clock_t: system, steady and ZAL time, the last
 * of which can be overridden with a simulated value. Init picks a reader function and stores it in
 * get_now, and nex_clock_get_now calls it with the clock's data. Switching the override or setting
 * a new value while it is active is announced to registered jump callbacks twice, once before and
 * once after the change. The callback list and the ZAL storage come from the allocator copied into
 * the clock, and nex_clock_fini gives both back.
 */
#include "nex/time.h"

#include <cstdint>

#include "corva/time_arithmetic.h"

static_assert(sizeof(nex_clock_type_t) == sizeof(int32_t), "a clock type is 32 bits wide");
static_assert(sizeof(nex_clock_change_t) == sizeof(int32_t), "a clock change is 32 bits wide");
static_assert(sizeof(corva_time_point_value_t) == sizeof(int64_t), "times are 64-bit nanoseconds");

namespace
{

// The simulated time may be set from one thread while a timer reads it on
// another, so it is only ever written by exchange and read by a single load.
corva_time_point_value_t load_current_time(const nex_zal_clock_storage_t * storage)
{
  return __atomic_load_n(&storage->current_time, __ATOMIC_SEQ_CST);
}

void exchange_current_time(nex_zal_clock_storage_t * storage, corva_time_point_value_t value)
{
  (void)__atomic_exchange_n(&storage->current_time, value, __ATOMIC_SEQ_CST);
}

// The part of every init that all types share; the clock stays of type 0.
void init_generic_clock(nex_clock_t * clock, const corva_allocator_t * allocator)
{
  // Fields are overwritten without being read, so this suits raw memory. For the same reason, a
  // clock already in use must be finalised first, or its callback list is lost.
  clock->type = NEX_CLOCK_TYPE_UNINITIALIZED;
  clock->jump_callbacks = nullptr;
  clock->num_jump_callbacks = 0;
  clock->get_now = nullptr;
  clock->data = nullptr;
  clock->allocator = *allocator;
}

nex_ret_t init_zal_clock(nex_clock_t * clock, const corva_allocator_t * allocator)
{
  init_generic_clock(clock, allocator);
  // Zeroed storage means the override starts inactive with a simulated time of 0, so a new ZAL
  // clock reads system time.
  void * storage = allocator->zero_allocate(1, sizeof(nex_zal_clock_storage_t), allocator->state);
  if (storage == nullptr) {
    // The type is still uninitialised at this point, so nex_clock_valid reports false after the
    // failure.
    return NEX_RET_BAD_ALLOC;
  }
  clock->data = storage;
  clock->get_now = &nex_get_zal_time;
  clock->type = NEX_CLOCK_TYPE_ZAL_TIME;
  return NEX_RET_OK;
}

// Resets pointer and count together, so dispatch_jump finds an empty list afterwards and not freed
// entries.
void free_jump_callbacks(nex_clock_t * clock)
{
  clock->allocator.deallocate(clock->jump_callbacks, clock->allocator.state);
  clock->jump_callbacks = nullptr;
  clock->num_jump_callbacks = 0;
}

// Guards the typed fini functions: a clock of another kind gives NEX_RET_ERROR and is left
// untouched.
nex_ret_t fini_typed_clock(nex_clock_t * clock, nex_clock_type_t type)
{
  if (clock == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (clock->type != type) {
    return NEX_RET_ERROR;
  }
  return nex_clock_fini(clock);
}

// Finds the storage of a ZAL-time clock for the override operations.
nex_ret_t zal_storage(nex_clock_t * clock, nex_zal_clock_storage_t ** storage)
{
  if (clock == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The null test matters after nex_clock_fini, which clears data but leaves the type as it was.
  if (clock->type != NEX_CLOCK_TYPE_ZAL_TIME || clock->data == nullptr) {
    return NEX_RET_ERROR;
  }
  *storage = static_cast<nex_zal_clock_storage_t *>(clock->data);
  return NEX_RET_OK;
}

// The platform clock answers in corva's codes, whose failure (2) is the
// client library's time-out: a clock that cannot be read must not make a
// wait look as if it ran out.
nex_ret_t from_clock(corva_ret_t ret)
{
  switch (ret) {
    case CORVA_RET_OK:
      return NEX_RET_OK;
    case CORVA_RET_INVALID_ARGUMENT:
      return NEX_RET_INVALID_ARGUMENT;
    default:
      return NEX_RET_ERROR;
  }
}

// Any one of three conditions is enough. A limit of 0 switches its direction off; otherwise the
// limits are inclusive. With min_forward 1000, a delta of 1000 qualifies and 999 does not; with
// min_backward -500, a delta of -500 qualifies and -499 does not.
bool jump_meets_threshold(const nex_time_jump_t & jump, const nex_jump_threshold_t & threshold)
{
  const bool clock_change = jump.clock_change == NEX_CLOCK_CHANGE_ZAL_TIME_ACTIVATED ||
    jump.clock_change == NEX_CLOCK_CHANGE_ZAL_TIME_DEACTIVATED;
  return (clock_change && threshold.on_clock_change) ||
         (threshold.min_backward < 0 && jump.delta <= threshold.min_backward) ||
         (threshold.min_forward > 0 && jump.delta >= threshold.min_forward);
}

// A callback may add or remove entries while it runs, so the count and the
// array are read afresh for every entry.
void dispatch_jump(nex_clock_t * clock, const nex_time_jump_t & jump, bool before_jump)
{
  for (size_t i = 0; i < clock->num_jump_callbacks; ++i) {
    // Copied by value, because a callback that adds or removes entries may move the array while
    // this entry is in use.
    const nex_jump_callback_info_t info = clock->jump_callbacks[i];
    if (jump_meets_threshold(jump, info.threshold)) {
      info.callback(&jump, before_jump, info.user_data);
    }
  }
}

nex_ret_t switch_override(nex_clock_t * clock, bool activate)
{
  nex_zal_clock_storage_t * storage = nullptr;
  const nex_ret_t ret = zal_storage(clock, &storage);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // Asking for the state already in force is a success without any jump, so callbacks hear only of
  // real switches.
  if (storage->active == activate) {
    return NEX_RET_OK;
  }
  nex_time_jump_t jump;
  jump.clock_change =
    activate ? NEX_CLOCK_CHANGE_ZAL_TIME_ACTIVATED : NEX_CLOCK_CHANGE_ZAL_TIME_DEACTIVATED;
  // No distance is worked out for a change of source. A delta of 0 meets neither the forward nor
  // the backward limit, so only callbacks registered with on_clock_change run.
  jump.delta = 0;
  dispatch_jump(clock, jump, true);
  // The flag flips between the two rounds: a callback that reads the clock sees the old source in
  // the first round and the new one in the second.
  storage->active = activate;
  dispatch_jump(clock, jump, false);
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_ret_t nex_clock_init(
  nex_clock_type_t clock_type, nex_clock_t * clock, corva_allocator_t * allocator)
{
  if (!corva_allocator_is_valid(allocator) || clock == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  switch (clock_type) {
    // Succeeds but leaves a clock without a reader: nex_clock_get_now gives NEX_RET_ERROR for it
    // and nex_clock_fini refuses it.
    case NEX_CLOCK_TYPE_UNINITIALIZED:
      init_generic_clock(clock, allocator);
      return NEX_RET_OK;
    case NEX_CLOCK_TYPE_ZAL_TIME:
      return init_zal_clock(clock, allocator);
    case NEX_CLOCK_TYPE_SYSTEM_TIME:
      init_generic_clock(clock, allocator);
      clock->get_now = &nex_get_system_time;
      clock->type = NEX_CLOCK_TYPE_SYSTEM_TIME;
      return NEX_RET_OK;
    case NEX_CLOCK_TYPE_STEADY_TIME:
      init_generic_clock(clock, allocator);
      clock->get_now = &nex_get_steady_time;
      clock->type = NEX_CLOCK_TYPE_STEADY_TIME;
      return NEX_RET_OK;
  }
  // Reached only for a value outside the enumerators above; the clock has not been written to in
  // that case.
  return NEX_RET_INVALID_ARGUMENT;
}

nex_ret_t nex_zal_clock_init(nex_clock_t * clock, corva_allocator_t * allocator)
{
  if (clock == nullptr || allocator == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_clock_init(NEX_CLOCK_TYPE_ZAL_TIME, clock, allocator);
}

nex_ret_t nex_system_clock_init(nex_clock_t * clock, corva_allocator_t * allocator)
{
  if (clock == nullptr || allocator == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_clock_init(NEX_CLOCK_TYPE_SYSTEM_TIME, clock, allocator);
}

nex_ret_t nex_steady_clock_init(nex_clock_t * clock, corva_allocator_t * allocator)
{
  if (clock == nullptr || allocator == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_clock_init(NEX_CLOCK_TYPE_STEADY_TIME, clock, allocator);
}

nex_ret_t nex_clock_fini(nex_clock_t * clock)
{
  if (clock == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Checked before anything is released, since the memory below goes back through this allocator.
  if (!corva_allocator_is_valid(&clock->allocator)) {
    return NEX_RET_ERROR;
  }
  switch (clock->type) {
    case NEX_CLOCK_TYPE_SYSTEM_TIME:
    case NEX_CLOCK_TYPE_STEADY_TIME:
      free_jump_callbacks(clock);
      return NEX_RET_OK;
    case NEX_CLOCK_TYPE_ZAL_TIME:
      free_jump_callbacks(clock);
      clock->allocator.deallocate(clock->data, clock->allocator.state);
      // Reading the finalised clock now ends in NEX_RET_INVALID_ARGUMENT from nex_get_zal_time,
      // and the override functions report NEX_RET_ERROR, so freed storage is not reached through
      // it.
      clock->data = nullptr;
      return NEX_RET_OK;
    case NEX_CLOCK_TYPE_UNINITIALIZED:
      break;
  }
  return NEX_RET_INVALID_ARGUMENT;
}

nex_ret_t nex_zal_clock_fini(nex_clock_t * clock)
{
  return fini_typed_clock(clock, NEX_CLOCK_TYPE_ZAL_TIME);
}

nex_ret_t nex_system_clock_fini(nex_clock_t * clock)
{
  return fini_typed_clock(clock, NEX_CLOCK_TYPE_SYSTEM_TIME);
}

nex_ret_t nex_steady_clock_fini(nex_clock_t * clock)
{
  return fini_typed_clock(clock, NEX_CLOCK_TYPE_STEADY_TIME);
}

// Looks only at the type and the reader; it does not read the clock, so a true result does not
// promise that nex_clock_get_now will succeed.
bool nex_clock_valid(nex_clock_t * clock)
{
  return clock != nullptr && clock->type != NEX_CLOCK_TYPE_UNINITIALIZED &&
         clock->get_now != nullptr;
}

nex_ret_t nex_clock_get_now(nex_clock_t * clock, corva_time_point_value_t * time_point_value)
{
  if (clock == nullptr || time_point_value == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (clock->type == NEX_CLOCK_TYPE_UNINITIALIZED || clock->get_now == nullptr) {
    return NEX_RET_ERROR;
  }
  // The system and steady readers ignore data, which init left null for them; the ZAL reader
  // expects its storage there.
  return clock->get_now(clock->data, time_point_value);
}

bool nex_clock_time_started(nex_clock_t * clock)
{
  if (!nex_clock_valid(clock)) {
    return false;
  }
  corva_time_point_value_t now = 0;
  // Zero counts as not started. A ZAL clock with an active override is therefore not started until
  // a value above 0 is set, whereas one without an override is judged by the system time.
  return nex_clock_get_now(clock, &now) == NEX_RET_OK && now > 0;
}

nex_ret_t nex_difference_times(
  const nex_time_point_t * start, const nex_time_point_t * finish,
  corva_time_point_value_t * delta)
{
  if (start == nullptr || finish == nullptr || delta == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Readings of different clock types have no common origin, so their difference would mean
  // nothing.
  if (start->clock_type != finish->clock_type) {
    return NEX_RET_ERROR;
  }
  *delta = corva_time_point_diff(finish->nanoseconds, start->nanoseconds);
  return NEX_RET_OK;
}

// The data parameter is there only to match the get_now signature that all readers share.
nex_ret_t nex_get_system_time(void * data, corva_time_point_value_t * current_time)
{
  (void)data;
  return from_clock(corva_system_time_now(current_time));
}

nex_ret_t nex_get_steady_time(void * data, corva_time_point_value_t * current_time)
{
  (void)data;
  return from_clock(corva_steady_time_now(current_time));
}

nex_ret_t nex_get_zal_time(void * data, corva_time_point_value_t * current_time)
{
  if (data == nullptr || current_time == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const auto * storage = static_cast<const nex_zal_clock_storage_t *>(data);
  // Without the override the clock follows system time, and the stored simulated value is left
  // unread.
  if (!storage->active) {
    return from_clock(corva_system_time_now(current_time));
  }
  *current_time = load_current_time(storage);
  return NEX_RET_OK;
}

nex_ret_t nex_enable_zal_time_override(nex_clock_t * clock)
{
  return switch_override(clock, true);
}

nex_ret_t nex_disable_zal_time_override(nex_clock_t * clock)
{
  return switch_override(clock, false);
}

nex_ret_t nex_is_enabled_zal_time_override(nex_clock_t * clock, bool * is_enabled)
{
  if (is_enabled == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The clock itself is checked inside zal_storage, which gives NEX_RET_INVALID_ARGUMENT for null
  // and NEX_RET_ERROR for a clock that is not of ZAL type.
  nex_zal_clock_storage_t * storage = nullptr;
  const nex_ret_t ret = zal_storage(clock, &storage);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  *is_enabled = storage->active;
  return NEX_RET_OK;
}

nex_ret_t nex_set_zal_time_override(nex_clock_t * clock, corva_time_point_value_t time_value)
{
  nex_zal_clock_storage_t * storage = nullptr;
  const nex_ret_t ret = zal_storage(clock, &storage);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // While the override is off, readers see system time, so storing a value is no jump for them and
  // no callback runs. The value appears once the override is enabled.
  if (!storage->active) {
    exchange_current_time(storage, time_value);
    return NEX_RET_OK;
  }
  nex_time_jump_t jump;
  jump.clock_change = NEX_CLOCK_CHANGE_NONE;
  // New value first, so moving forward gives a positive delta. Going from 100 to 250 gives 150,
  // which reaches a callback with min_forward 100 but not one with min_forward 200.
  jump.delta = corva_time_point_diff(time_value, load_current_time(storage));
  dispatch_jump(clock, jump, true);
  // Stored between the two rounds, so a callback reading the clock gets the old time in the first
  // and the new time in the second.
  exchange_current_time(storage, time_value);
  dispatch_jump(clock, jump, false);
  return NEX_RET_OK;
}

nex_ret_t nex_clock_add_jump_callback(
  nex_clock_t * clock, nex_jump_threshold_t threshold, nex_jump_callback_t callback,
  void * user_data)
{
  // The signs are fixed: forward limits may not be negative and backward limits may not be
  // positive. Zero is allowed for both and means that direction is not watched.
  if (clock == nullptr || !corva_allocator_is_valid(&clock->allocator) || callback == nullptr ||
    threshold.min_forward < 0 || threshold.min_backward > 0)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  for (size_t i = 0; i < clock->num_jump_callbacks; ++i) {
    const nex_jump_callback_info_t & info = clock->jump_callbacks[i];
    // The callback and its user_data together identify an entry. The same function may be
    // registered again with other data, but a different threshold alone does not make a new entry.
    if (info.callback == callback && info.user_data == user_data) {
      return NEX_RET_ERROR;
    }
  }
  const size_t count = clock->num_jump_callbacks + 1;
  // Reallocate, not reallocf: when growing fails the registered callbacks
  // must stay in place.
  void * grown = clock->allocator.reallocate(
    clock->jump_callbacks, count * sizeof(nex_jump_callback_info_t), clock->allocator.state);
  if (grown == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  // Stored at once, because a successful reallocation may have moved the list and made the old
  // pointer invalid.
  clock->jump_callbacks = static_cast<nex_jump_callback_info_t *>(grown);
  nex_jump_callback_info_t & entry = clock->jump_callbacks[count - 1];
  entry.callback = callback;
  entry.threshold = threshold;
  entry.user_data = user_data;
  // Raised last, when the new entry is complete, so the count covers only filled entries.
  clock->num_jump_callbacks = count;
  return NEX_RET_OK;
}

nex_ret_t nex_clock_remove_jump_callback(
  nex_clock_t * clock, nex_jump_callback_t callback, void * user_data)
{
  if (clock == nullptr || !corva_allocator_is_valid(&clock->allocator) || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The count is one past the last valid index, so it serves as the mark for "not found".
  size_t found = clock->num_jump_callbacks;
  for (size_t i = 0; i < clock->num_jump_callbacks; ++i) {
    const nex_jump_callback_info_t & info = clock->jump_callbacks[i];
    if (info.callback == callback && info.user_data == user_data) {
      found = i;
      break;
    }
  }
  if (found == clock->num_jump_callbacks) {
    return NEX_RET_ERROR;
  }
  // Closes the gap by moving later entries down one place, which keeps the order in which they are
  // called. Removing the first of A, B, C leaves B, C.
  for (size_t i = found + 1; i < clock->num_jump_callbacks; ++i) {
    clock->jump_callbacks[i - 1] = clock->jump_callbacks[i];
  }
  const size_t count = clock->num_jump_callbacks - 1;
  clock->num_jump_callbacks = count;
  // An empty list is freed explicitly, because a reallocation to size 0 has no dependable meaning
  // in C.
  if (count == 0) {
    clock->allocator.deallocate(clock->jump_callbacks, clock->allocator.state);
    clock->jump_callbacks = nullptr;
    return NEX_RET_OK;
  }
  // A failed shrink leaves the old, larger block valid; the list keeps using
  // it so that no registered callback is lost.
  void * shrunk = clock->allocator.reallocate(
    clock->jump_callbacks, count * sizeof(nex_jump_callback_info_t), clock->allocator.state);
  if (shrunk == nullptr) {
    // The entry is already gone and the count lowered by now, so only the shrink failed. Removing
    // the same callback again would give NEX_RET_ERROR.
    return NEX_RET_BAD_ALLOC;
  }
  clock->jump_callbacks = static_cast<nex_jump_callback_info_t *>(shrunk);
  return NEX_RET_OK;
}

}  // extern "C"
