// The executor record: init and fini, its settings, adding and removing
// slots, and the lazy rebuild of its wait set.

#include <cstring>
#include <limits>

#include "corva/error_handling.h"
#include "executor_internal.hpp"
#include "executor_kinds.hpp"

namespace
{

using nexa_detail::is_valid;

// Drops a built wait set so that the next pass builds one that fits the
// slots. A failed destroy still leaves the record zero, so the rebuild
// happens all the same.
nex_ret_t invalidate_wait_set(nexa_executor_t & executor)
{
  // Nothing is built after init or after an earlier drop, so a run of adds or removes between two
  // passes destroys at most one wait set.
  if (!nex_wait_set_is_valid(&executor.wait_set)) {
    return NEX_RET_OK;
  }
  return nexa_detail::cleared(nex_wait_set_fini(&executor.wait_set));
}

}  // namespace

// Fills the first free slot. The kind's count is raised with the slot, so
// the counts describe the slots even when the wait set fails to go.
nex_ret_t nexa_detail::add_slot(nexa_executor_t * executor, const NewSlot & slot)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // An executor whose init failed has no slots to fill.
  if (!is_valid(*executor) || executor->handle_count >= executor->handle_capacity) {
    // A full executor and one that is not valid give the same code. Nothing has been written at
    // this point, so the record is unchanged.
    return NEX_RET_ERROR;
  }
  // Used slots fill the array from the front without gaps, so handle_count is both the number in
  // use and the index of the first free slot.
  nexa_executor_handle_t & handle = executor->handles[executor->handle_count];
  handle.type = slot.type;
  handle.invocation = slot.invocation;
  handle.entity = slot.entity;
  handle.data = slot.data;
  handle.response = slot.response;
  handle.callback_context = slot.callback_context;
  handle.callback = slot.callback;
  // The trigger functions scan until the first slot without this flag, so a slot lacking it would
  // hide itself and the slots after it.
  handle.initialized = true;
  handle.data_available = false;
  // A slot that a callback adds joins the pass under way at its end.
  handle.turn_pending = true;
  ++executor->handle_count;
  // The count is reached through the family, which is used unchecked, so slot.type must have a row
  // in the kind table. Kinds of one family raise the same count: a subscription with context and
  // one without together make counts.subscriptions 2.
  ++(executor->counts.*(nexa_detail::family_of(slot.type)->count));
  // The slot stays added even when this returns a failure, so a caller that answers the failure by
  // adding again holds the entity twice.
  return invalidate_wait_set(*executor);
}

namespace
{

// Removes the first used slot of the family of `kind` that holds `entity`;
// the later slots move down in order and the freed last slot is reset. Only
// the family a remove function serves matches, so the count it lowers is the
// one the slot raised.
nex_ret_t remove(
  nexa_executor_t * executor, const void * entity, nexa_executor_handle_type_t kind)
{
  const nexa_detail::Family * family = nexa_detail::family_of(kind);
  if (executor == nullptr || entity == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Validity is part of the loop condition, so an executor that is not valid falls through to the
  // same NEX_RET_ERROR as an entity that was not found.
  for (size_t i = 0u; is_valid(*executor) && i < executor->handle_count; ++i) {
    nexa_executor_handle_t & handle = executor->handles[i];
    // Families are compared rather than kinds, so a remove function needs no knowledge of which
    // add function made the slot. The entity is matched by address, and one added twice loses only
    // its first slot per call.
    if (nexa_detail::family_of(handle.type) != family ||
      nexa_executor_handle_get_ptr(&handle) != entity)
    {
      continue;
    }
    // With 5 slots and a match at i = 1, later is 5 - 1 - 1 = 3: slots 2 to 4 move to 1 to 3, and
    // slot 4 is the one reset. The ranges overlap, hence memmove. The move carries each slot's
    // turn_pending along, which the pass relies on when a callback removes slots.
    const size_t later = executor->handle_count - i - 1u;
    if (later > 0u) {
      std::memmove(&executor->handles[i], &executor->handles[i + 1u], later * sizeof(handle));
    }
    // Lowered before the reset, so that handle_count is the index of the freed last slot.
    --executor->handle_count;
    (void)nexa_executor_handle_init(
      &executor->handles[executor->handle_count], executor->handle_capacity);
    // After the move, handle refers to whichever slot now stands at i, possibly of another kind.
    // The count is therefore lowered through the family looked up at the start, not through
    // handle.type.
    --(executor->counts.*(family->count));
    return invalidate_wait_set(*executor);
  }
  return NEX_RET_ERROR;
}

// The callback union with the member of the slot's kind set.
template<typename Callback>
nexa_executor_callback_t callback_of(Callback nexa_executor_callback_t::* member, Callback callback)
{
  nexa_executor_callback_t c;
  c.subscription = nullptr;
  c.*member = callback;
  return c;
}

using nexa_detail::add_slot;

}  // namespace

extern "C" {

nexa_executor_t nexa_executor_get_zero_initialized_executor(void)
{
  nexa_executor_t executor;
  // Clears the members not named below as well. Among them is period_start_ns, whose zero tells
  // nexa_executor_spin_one_period that no schedule has begun.
  std::memset(&executor, 0, sizeof(executor));
  executor.context = nullptr;
  executor.handles = nullptr;
  executor.allocator = nullptr;
  executor.wait_set = nex_get_zero_initialized_wait_set();
  executor.trigger = nullptr;
  executor.trigger_object = nullptr;
  return executor;
}

// The executor keeps the context and allocator pointers, so both must outlive it. The record is
// overwritten without being released: one already in use must go through nexa_executor_fini first,
// or its slots are lost.
nex_ret_t nexa_executor_init(
  nexa_executor_t * executor, nex_context_t * context, size_t number_of_handles,
  corva_allocator_t * allocator)
{
  if (executor == nullptr || context == nullptr || !corva_allocator_is_valid(allocator) ||
    number_of_handles == 0u)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *executor = nexa_executor_get_zero_initialized_executor();
  executor->context = context;
  executor->handle_capacity = number_of_handles;
  executor->wait_set = nex_get_zero_initialized_wait_set();
  executor->allocator = allocator;
  executor->timeout_ns = nexa_detail::kDefaultTimeoutNs;
  // Without this check the byte count could wrap and a tiny block pass for a large one. Were a
  // slot 64 bytes and size_t 64 bits wide, 2^58 slots would come to 0 bytes.
  if (number_of_handles > std::numeric_limits<size_t>::max() / sizeof(nexa_executor_handle_t)) {
    return NEX_RET_BAD_ALLOC;
  }
  executor->handles = static_cast<nexa_executor_handle_t *>(allocator->allocate(
      number_of_handles * sizeof(nexa_executor_handle_t), allocator->state));
  if (executor->handles == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  for (size_t i = 0u; i < number_of_handles; ++i) {
    // A fresh slot has never been taken into: its request id starts zero.
    std::memset(&executor->handles[i].request_id, 0, sizeof(executor->handles[i].request_id));
    (void)nexa_executor_handle_init(&executor->handles[i], number_of_handles);
  }
  (void)nexa_executor_handle_counters_zero_init(&executor->counts);
  // A pass calls the trigger without a null check, so a working default is set here. It lets a
  // pass go on as soon as one slot has data.
  executor->trigger = nexa_executor_trigger_any;
  executor->trigger_object = nullptr;
  executor->semantics = NEXA_SEMANTICS_PER_HANDLE;
  return NEX_RET_OK;
}

nex_ret_t nexa_executor_fini(nexa_executor_t * executor)
{
  if (executor == nullptr || !is_valid(*executor)) {
    return NEX_RET_OK;
  }
  // Only the slot array is released. The entities and message buffers that the slots point to
  // belong to the caller and are left untouched.
  executor->allocator->deallocate(executor->handles, executor->allocator->state);
  executor->handles = nullptr;
  executor->handle_capacity = 0u;
  executor->handle_count = 0u;
  (void)nexa_executor_handle_counters_zero_init(&executor->counts);
  (void)invalidate_wait_set(*executor);
  executor->timeout_ns = nexa_detail::kDefaultTimeoutNs;
  return NEX_RET_OK;
}

// Used by nexa_executor_spin and the periodic spins, which read it anew for each pass;
// nexa_executor_spin_some takes its own time-out instead. Zero makes a pass look without waiting.
nex_ret_t nexa_executor_set_timeout(nexa_executor_t * executor, uint64_t timeout_ns)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!is_valid(*executor)) {
    return NEX_RET_ERROR;
  }
  executor->timeout_ns = timeout_ns;
  return NEX_RET_OK;
}

nex_ret_t nexa_executor_set_semantics(
  nexa_executor_t * executor, nexa_executor_semantics_t semantics)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!is_valid(*executor)) {
    return NEX_RET_ERROR;
  }
  // The value is stored as given. A pass accepts only the two known semantics and ends with
  // NEX_RET_ERROR on another, after its wait and before taking data.
  executor->semantics = semantics;
  return NEX_RET_OK;
}

// Call it after nexa_executor_init, which puts the default trigger back. The object may be null
// and is handed to the trigger unchanged; for nexa_executor_trigger_one it is the address of the
// entity to look for.
nex_ret_t nexa_executor_set_trigger(
  nexa_executor_t * executor, nexa_executor_trigger_t trigger, void * trigger_object)
{
  // Every pass calls the trigger.
  if (executor == nullptr || trigger == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  executor->trigger = trigger;
  executor->trigger_object = trigger_object;
  return NEX_RET_OK;
}

// The slot stores the pointers only, so subscription and message must stay alive until the slot is
// removed. With NEXA_INVOKE_ALWAYS the callback runs in each pass the trigger lets through, with
// or without new data.
nex_ret_t nexa_executor_add_subscription(
  nexa_executor_t * executor, nex_subscription_t * subscription, void * message,
  nexa_subscription_callback_t callback, nexa_executor_handle_invocation_t invocation)
{
  if (subscription == nullptr || message == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_SUBSCRIPTION, invocation, subscription, message, nullptr,
      nullptr, callback_of(&nexa_executor_callback_t::subscription, callback)});
}

nex_ret_t nexa_executor_add_subscription_with_context(
  nexa_executor_t * executor, nex_subscription_t * subscription, void * message,
  nexa_subscription_callback_with_context_t callback, void * context,
  nexa_executor_handle_invocation_t invocation)
{
  // The context is not checked: null is accepted and stored like another value.
  if (subscription == nullptr || message == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_SUBSCRIPTION_WITH_CONTEXT, invocation, subscription,
      message, nullptr, context,
      callback_of(&nexa_executor_callback_t::subscription_with_context, callback)});
}

nex_ret_t nexa_executor_add_timer(nexa_executor_t * executor, nex_timer_t * timer)
{
  if (timer == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A timer slot stores no callback of its own. The null is given a type because callback_of
  // deduces Callback from both arguments, and a bare nullptr would not match.
  return add_slot(executor, {NEXA_HANDLE_TIMER, NEXA_INVOKE_ON_NEW_DATA, timer, nullptr, nullptr,
      nullptr,
      callback_of(&nexa_executor_callback_t::guard_condition,
      nexa_guard_condition_callback_t{nullptr})});
}

nex_ret_t nexa_executor_add_client(
  nexa_executor_t * executor, nex_client_t * client, void * response,
  nexa_client_callback_t callback)
{
  if (client == nullptr || response == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_CLIENT, NEXA_INVOKE_ON_NEW_DATA, client, response, nullptr,
      nullptr, callback_of(&nexa_executor_callback_t::client, callback)});
}

nex_ret_t nexa_executor_add_client_with_request_id(
  nexa_executor_t * executor, nex_client_t * client, void * response,
  nexa_client_callback_with_request_id_t callback)
{
  if (client == nullptr || response == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_CLIENT_WITH_REQUEST_ID, NEXA_INVOKE_ON_NEW_DATA, client,
      response, nullptr, nullptr,
      callback_of(&nexa_executor_callback_t::client_with_request_id, callback)});
}

nex_ret_t nexa_executor_add_service(
  nexa_executor_t * executor, nex_service_t * service, void * request, void * response,
  nexa_service_callback_t callback)
{
  if (service == nullptr || request == nullptr || response == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The request buffer takes the place that holds the message or response in other kinds, since it
  // is what a take fills. The response has a field of its own.
  return add_slot(executor, {NEXA_HANDLE_SERVICE, NEXA_INVOKE_ON_NEW_DATA, service, request,
      response, nullptr, callback_of(&nexa_executor_callback_t::service, callback)});
}

nex_ret_t nexa_executor_add_service_with_request_id(
  nexa_executor_t * executor, nex_service_t * service, void * request, void * response,
  nexa_service_callback_with_request_id_t callback)
{
  if (service == nullptr || request == nullptr || response == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_SERVICE_WITH_REQUEST_ID, NEXA_INVOKE_ON_NEW_DATA, service,
      request, response, nullptr,
      callback_of(&nexa_executor_callback_t::service_with_request_id, callback)});
}

nex_ret_t nexa_executor_add_service_with_context(
  nexa_executor_t * executor, nex_service_t * service, void * request, void * response,
  nexa_service_callback_with_context_t callback, void * context)
{
  if (service == nullptr || request == nullptr || response == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_SERVICE_WITH_CONTEXT, NEXA_INVOKE_ON_NEW_DATA, service,
      request, response, context,
      callback_of(&nexa_executor_callback_t::service_with_context, callback)});
}

nex_ret_t nexa_executor_add_guard_condition(
  nexa_executor_t * executor, nex_guard_condition_t * guard_condition,
  nexa_guard_condition_callback_t callback)
{
  if (guard_condition == nullptr || callback == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return add_slot(executor, {NEXA_HANDLE_GUARD_CONDITION, NEXA_INVOKE_ON_NEW_DATA, guard_condition,
      nullptr, nullptr, nullptr,
      callback_of(&nexa_executor_callback_t::guard_condition, callback)});
}

nex_ret_t nexa_executor_remove_subscription(
  nexa_executor_t * executor, const nex_subscription_t * subscription)
{
  return remove(executor, subscription, NEXA_HANDLE_SUBSCRIPTION);
}

nex_ret_t nexa_executor_remove_timer(nexa_executor_t * executor, const nex_timer_t * timer)
{
  return remove(executor, timer, NEXA_HANDLE_TIMER);
}

nex_ret_t nexa_executor_remove_client(nexa_executor_t * executor, const nex_client_t * client)
{
  return remove(executor, client, NEXA_HANDLE_CLIENT);
}

nex_ret_t nexa_executor_remove_service(nexa_executor_t * executor, const nex_service_t * service)
{
  // Naming the plain kind is enough: slots added with a request id or a context share its family
  // and are found too.
  return remove(executor, service, NEXA_HANDLE_SERVICE);
}

nex_ret_t nexa_executor_remove_guard_condition(
  nexa_executor_t * executor, const nex_guard_condition_t * guard_condition)
{
  return remove(executor, guard_condition, NEXA_HANDLE_GUARD_CONDITION);
}

// Each pass calls this first, so calling it by hand is optional; doing so builds the wait set
// before the first spin.
nex_ret_t nexa_executor_prepare(nexa_executor_t * executor)
{
  if (executor == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!is_valid(*executor)) {
    return NEX_RET_ERROR;
  }
  // Adding or removing a slot drops the wait set, so one that is still valid was sized for the
  // present counts.
  if (nex_wait_set_is_valid(&executor->wait_set)) {
    return NEX_RET_OK;
  }
  if (nex_wait_set_fini(&executor->wait_set) != NEX_RET_OK) {
    corva_reset_error();
  }
  executor->wait_set = nex_get_zero_initialized_wait_set();
  const nexa_executor_handle_counters_t & counts = executor->counts;
  // The sizes are the per-family counts: two subscriptions and one timer ask for 2 and 1 entries,
  // and 0 of the rest.
  const nex_ret_t ret = nex_wait_set_init(
    &executor->wait_set, counts.subscriptions, counts.guard_conditions, counts.timers,
    counts.clients, counts.services, counts.events, executor->context, *executor->allocator);
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  return ret;
}

}  // extern "C"
