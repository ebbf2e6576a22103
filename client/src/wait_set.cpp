#include "nex/wait_set.h"

#include <cstdint>
#include <cstring>

#include "tela/tela.h"

// Allocated by init with the wait set's allocator and zero-filled. Entry i of
// each middleware array belongs to slot i of the matching entity array.
struct nex_wait_set_impl_s
{
  size_t subscription_index;
  tela_subscriptions_t tela_subscriptions;
  size_t guard_condition_index;
  // One entry per guard-condition slot and one per timer slot: at every wait
  // the guard conditions of the timers still in their slots are copied behind
  // those of the guard conditions, so the middleware watches them too.
  tela_guard_conditions_t tela_guard_conditions;
  size_t tela_guard_conditions_capacity;
  size_t client_index;
  tela_clients_t tela_clients;
  size_t service_index;
  tela_services_t tela_services;
  size_t event_index;
  tela_events_t tela_events;
  tela_wait_set_t * tela_wait_set;
  size_t timer_index;
  // The middleware guard condition of the timer in each timer slot (null for
  // a timer without one). Kept apart from the middleware array, which the
  // middleware's wait overwrites, so that every wait can copy them afresh.
  void ** timer_guard_conditions;
  nex_context_t * context;
  corva_allocator_t allocator;
};

namespace
{

constexpr int64_t kNanosecondsPerSecond = 1000000000;

size_t saturating_sum(size_t a, size_t b)
{
  return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

// Gives `array` room for `count` null pointers, freeing it for 0. On failure
// the array is freed and null.
template<typename T>
bool resize_pointer_array(T **& array, size_t count, const corva_allocator_t & allocator)
{
  if (count == 0u) {
    allocator.deallocate(array, allocator.state);
    array = nullptr;
    return true;
  }
  if (count > SIZE_MAX / sizeof(T *)) {
    allocator.deallocate(array, allocator.state);
    array = nullptr;
    return false;
  }
  const size_t bytes = count * sizeof(T *);
  void * grown = allocator.reallocate(array, bytes, allocator.state);
  if (grown == nullptr) {
    allocator.deallocate(array, allocator.state);
    array = nullptr;
    return false;
  }
  std::memset(grown, 0, bytes);
  array = static_cast<T **>(grown);
  return true;
}

// Sizes one kind: its slots and its middleware array (with `tela_entries`
// entries). A failure leaves both freed and the kind without slots.
template<typename Entity>
nex_ret_t resize_kind(
  const Entity **& slots, size_t & size, size_t & index, size_t count, void **& tela_array,
  size_t & tela_count, size_t tela_entries, const corva_allocator_t & allocator)
{
  size = 0u;
  index = 0u;
  tela_count = 0u;
  if (!resize_pointer_array(slots, count, allocator) ||
      !resize_pointer_array(tela_array, tela_entries, allocator))
  {
    allocator.deallocate(slots, allocator.state);
    slots = nullptr;
    allocator.deallocate(tela_array, allocator.state);
    tela_array = nullptr;
    return NEX_RET_BAD_ALLOC;
  }
  size = count;
  return NEX_RET_OK;
}

nex_ret_t resize_all(
  nex_wait_set_t * ws, size_t subscriptions, size_t guard_conditions, size_t timers,
  size_t clients, size_t services, size_t events)
{
  nex_wait_set_impl_t * impl = ws->impl;
  const corva_allocator_t & a = impl->allocator;
  nex_ret_t ret = resize_kind(
    ws->subscriptions, ws->size_of_subscriptions, impl->subscription_index, subscriptions,
    impl->tela_subscriptions.subscribers, impl->tela_subscriptions.subscriber_count, subscriptions,
    a);
  if (ret != NEX_RET_OK) {
    return ret;
  }

  // The guard conditions' middleware array also holds the timers' entries; an
  // entry count that cannot be represented is as good as memory running out.
  impl->tela_guard_conditions_capacity = 0u;
  const bool representable = guard_conditions <= SIZE_MAX - timers;
  ret = resize_kind(
    ws->guard_conditions, ws->size_of_guard_conditions, impl->guard_condition_index,
    guard_conditions, impl->tela_guard_conditions.guard_conditions,
    impl->tela_guard_conditions.guard_condition_count,
    representable ? guard_conditions + timers : SIZE_MAX, a);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  impl->tela_guard_conditions_capacity = guard_conditions + timers;

  size_t unused_count = 0u;
  ret = resize_kind(
    ws->timers, ws->size_of_timers, impl->timer_index, timers, impl->timer_guard_conditions,
    unused_count, timers, a);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  ret = resize_kind(
    ws->clients, ws->size_of_clients, impl->client_index, clients, impl->tela_clients.clients,
    impl->tela_clients.client_count, clients, a);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  ret = resize_kind(
    ws->services, ws->size_of_services, impl->service_index, services,
    impl->tela_services.services, impl->tela_services.service_count, services, a);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  return resize_kind(
    ws->events, ws->size_of_events, impl->event_index, events, impl->tela_events.events,
    impl->tela_events.event_count, events, a);
}

// Frees every array and the record; the wait set ends zero.
void release(nex_wait_set_t * ws)
{
  (void)resize_all(ws, 0u, 0u, 0u, 0u, 0u, 0u);
  const corva_allocator_t allocator = ws->impl->allocator;
  allocator.deallocate(ws->impl, allocator.state);
  ws->impl = nullptr;
}

template<typename Entity>
void clear_kind(const Entity ** slots, size_t size, size_t & index, void ** tela_array, size_t & tela_count)
{
  for (size_t i = 0u; i < size; ++i) {
    slots[i] = nullptr;
    tela_array[i] = nullptr;
  }
  index = 0u;
  tela_count = 0u;
}

// Puts an entity into the next free slot of its kind and its middleware
// entry at the same position. The handle is checked by the caller first, so a
// refused entity never takes a slot.
template<typename Entity>
nex_ret_t take_slot(
  const Entity ** slots, size_t & index, const Entity * entity, void ** tela_array,
  size_t & tela_count, void * tela_entry, size_t * reported_index)
{
  slots[index] = entity;
  tela_array[index] = tela_entry;
  // The middleware array's count follows the slots, whatever a wait did to it.
  tela_count = index + 1u;
  if (reported_index != nullptr) {
    *reported_index = index;
  }
  ++index;
  return NEX_RET_OK;
}

nex_ret_t check_add(const nex_wait_set_t * ws, const void * entity)
{
  if (ws == nullptr || entity == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (ws->impl == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  return NEX_RET_OK;
}

// Adds an entity whose middleware handle is `handle` (whose `data` goes into
// the middleware array).
template<typename Entity, typename Handle>
nex_ret_t add_with_handle(
  const Entity * entity, const Entity ** slots, size_t size, size_t & index,
  void ** tela_array, size_t & tela_count, Handle * (*get_handle)(const Entity *),
  size_t * reported_index)
{
  if (index >= size) {
    return NEX_RET_WAIT_SET_FULL;
  }
  Handle * handle = get_handle(entity);
  if (handle == nullptr) {
    return NEX_RET_ERROR;
  }
  return take_slot(slots, index, entity, tela_array, tela_count, handle->data, reported_index);
}

tela_time_t split_nanoseconds(int64_t nanoseconds)
{
  if (nanoseconds < 0) {
    nanoseconds = 0;
  }
  return tela_time_t{
    static_cast<uint64_t>(nanoseconds / kNanosecondsPerSecond),
    static_cast<uint64_t>(nanoseconds % kNanosecondsPerSecond)};
}

// Clears the slots whose middleware entries the wait left null.
template<typename Entity>
void keep_ready(const Entity ** slots, size_t size, void * const * tela_array)
{
  for (size_t i = 0u; i < size; ++i) {
    if (tela_array[i] == nullptr) {
      slots[i] = nullptr;
    }
  }
}

}  // namespace

extern "C" {

nex_wait_set_t nex_get_zero_initialized_wait_set(void)
{
  nex_wait_set_t ws{};
  return ws;
}

bool nex_wait_set_is_valid(const nex_wait_set_t * wait_set)
{
  return wait_set != nullptr && wait_set->impl != nullptr;
}

nex_ret_t nex_wait_set_init(
  nex_wait_set_t * wait_set, size_t number_of_subscriptions, size_t number_of_guard_conditions,
  size_t number_of_timers, size_t number_of_clients, size_t number_of_services,
  size_t number_of_events, nex_context_t * context, corva_allocator_t allocator)
{
  if (wait_set == nullptr || !corva_allocator_is_valid(&allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (wait_set->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  if (context == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_context_is_valid(context)) {
    return NEX_RET_NOT_INIT;
  }
  void * memory = allocator.allocate(sizeof(nex_wait_set_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  std::memset(memory, 0, sizeof(nex_wait_set_impl_t));
  auto * impl = static_cast<nex_wait_set_impl_t *>(memory);
  impl->context = context;
  impl->allocator = allocator;
  // Without a record the wait set owns no arrays, whatever its fields hold:
  // they are never handed to the allocator.
  *wait_set = nex_get_zero_initialized_wait_set();
  wait_set->impl = impl;

  size_t conditions = saturating_sum(number_of_subscriptions, number_of_guard_conditions);
  conditions = saturating_sum(conditions, number_of_timers);
  conditions = saturating_sum(conditions, number_of_clients);
  conditions = saturating_sum(conditions, number_of_services);
  conditions = saturating_sum(conditions, number_of_events);
  impl->tela_wait_set = tela_create_wait_set(nex_context_get_tela_context(context), conditions);

  nex_ret_t ret = NEX_RET_WAIT_SET_INVALID;
  if (impl->tela_wait_set != nullptr) {
    ret = resize_all(
      wait_set, number_of_subscriptions, number_of_guard_conditions, number_of_timers,
      number_of_clients, number_of_services, number_of_events);
  }
  if (ret != NEX_RET_OK) {
    if (impl->tela_wait_set != nullptr && tela_destroy_wait_set(impl->tela_wait_set) != TELA_RET_OK) {
      ret = NEX_RET_WAIT_SET_INVALID;
    }
    release(wait_set);
  }
  return ret;
}

nex_ret_t nex_wait_set_fini(nex_wait_set_t * wait_set)
{
  if (wait_set == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (wait_set->impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  if (tela_destroy_wait_set(wait_set->impl->tela_wait_set) != TELA_RET_OK) {
    ret = NEX_RET_WAIT_SET_INVALID;
  }
  release(wait_set);
  return ret;
}

nex_ret_t nex_wait_set_get_allocator(const nex_wait_set_t * wait_set, corva_allocator_t * allocator)
{
  if (wait_set == nullptr || allocator == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (wait_set->impl == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  *allocator = wait_set->impl->allocator;
  return NEX_RET_OK;
}

nex_ret_t nex_wait_set_clear(nex_wait_set_t * wait_set)
{
  if (wait_set == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  if (impl == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  clear_kind(
    wait_set->subscriptions, wait_set->size_of_subscriptions, impl->subscription_index,
    impl->tela_subscriptions.subscribers, impl->tela_subscriptions.subscriber_count);
  clear_kind(
    wait_set->guard_conditions, wait_set->size_of_guard_conditions, impl->guard_condition_index,
    impl->tela_guard_conditions.guard_conditions, impl->tela_guard_conditions.guard_condition_count);
  for (size_t i = wait_set->size_of_guard_conditions; i < impl->tela_guard_conditions_capacity; ++i) {
    impl->tela_guard_conditions.guard_conditions[i] = nullptr;
  }
  size_t unused_count = 0u;
  clear_kind(
    wait_set->timers, wait_set->size_of_timers, impl->timer_index, impl->timer_guard_conditions,
    unused_count);
  clear_kind(
    wait_set->clients, wait_set->size_of_clients, impl->client_index, impl->tela_clients.clients,
    impl->tela_clients.client_count);
  clear_kind(
    wait_set->services, wait_set->size_of_services, impl->service_index,
    impl->tela_services.services, impl->tela_services.service_count);
  clear_kind(
    wait_set->events, wait_set->size_of_events, impl->event_index, impl->tela_events.events,
    impl->tela_events.event_count);
  return NEX_RET_OK;
}

nex_ret_t nex_wait_set_resize(
  nex_wait_set_t * wait_set, size_t subscriptions_size, size_t guard_conditions_size,
  size_t timers_size, size_t clients_size, size_t services_size, size_t events_size)
{
  if (wait_set == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (wait_set->impl == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  return resize_all(
    wait_set, subscriptions_size, guard_conditions_size, timers_size, clients_size, services_size,
    events_size);
}

nex_ret_t nex_wait_set_add_subscription(
  nex_wait_set_t * wait_set, const nex_subscription_t * subscription, size_t * index)
{
  const nex_ret_t ret = check_add(wait_set, subscription);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  return add_with_handle(
    subscription, wait_set->subscriptions, wait_set->size_of_subscriptions,
    impl->subscription_index, impl->tela_subscriptions.subscribers,
    impl->tela_subscriptions.subscriber_count, &nex_subscription_get_tela_handle, index);
}

nex_ret_t nex_wait_set_add_guard_condition(
  nex_wait_set_t * wait_set, const nex_guard_condition_t * guard_condition, size_t * index)
{
  const nex_ret_t ret = check_add(wait_set, guard_condition);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  // A node's graph guard condition has a handle without a record: its entry
  // is null and the middleware never reports it ready.
  return add_with_handle(
    guard_condition, wait_set->guard_conditions, wait_set->size_of_guard_conditions,
    impl->guard_condition_index, impl->tela_guard_conditions.guard_conditions,
    impl->tela_guard_conditions.guard_condition_count, &nex_guard_condition_get_tela_handle, index);
}

nex_ret_t nex_wait_set_add_client(
  nex_wait_set_t * wait_set, const nex_client_t * client, size_t * index)
{
  const nex_ret_t ret = check_add(wait_set, client);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  return add_with_handle(
    client, wait_set->clients, wait_set->size_of_clients, impl->client_index,
    impl->tela_clients.clients, impl->tela_clients.client_count, &nex_client_get_tela_handle, index);
}

nex_ret_t nex_wait_set_add_service(
  nex_wait_set_t * wait_set, const nex_service_t * service, size_t * index)
{
  const nex_ret_t ret = check_add(wait_set, service);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  return add_with_handle(
    service, wait_set->services, wait_set->size_of_services, impl->service_index,
    impl->tela_services.services, impl->tela_services.service_count, &nex_service_get_tela_handle,
    index);
}

nex_ret_t nex_wait_set_add_event(
  nex_wait_set_t * wait_set, const nex_event_t * event, size_t * index)
{
  const nex_ret_t ret = check_add(wait_set, event);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  if (impl->event_index >= wait_set->size_of_events) {
    return NEX_RET_WAIT_SET_FULL;
  }
  // The middleware's entry for an event is the middleware event itself.
  tela_event_t * tela_event = nex_event_get_tela_handle(event);
  if (tela_event == nullptr) {
    return NEX_RET_ERROR;
  }
  return take_slot(
    wait_set->events, impl->event_index, event,
    impl->tela_events.events, impl->tela_events.event_count, tela_event, index);
}

nex_ret_t nex_wait_set_add_timer(
  nex_wait_set_t * wait_set, const nex_timer_t * timer, size_t * index)
{
  const nex_ret_t ret = check_add(wait_set, timer);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  if (impl->timer_index >= wait_set->size_of_timers) {
    return NEX_RET_WAIT_SET_FULL;
  }
  void * tela_guard_condition = nullptr;
  const nex_guard_condition_t * guard_condition = nex_timer_get_guard_condition(timer);
  if (guard_condition != nullptr) {
    const tela_guard_condition_t * handle = nex_guard_condition_get_tela_handle(guard_condition);
    if (handle == nullptr) {
      return NEX_RET_ERROR;
    }
    tela_guard_condition = handle->data;
  }
  size_t unused_count = 0u;
  return take_slot(
    wait_set->timers, impl->timer_index, timer,
    impl->timer_guard_conditions, unused_count, tela_guard_condition, index);
}

nex_ret_t nex_wait(nex_wait_set_t * wait_set, int64_t timeout)
{
  if (wait_set == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_wait_set_impl_t * impl = wait_set->impl;
  if (impl == nullptr) {
    return NEX_RET_WAIT_SET_INVALID;
  }
  if (wait_set->size_of_subscriptions == 0u && wait_set->size_of_guard_conditions == 0u &&
      wait_set->size_of_timers == 0u && wait_set->size_of_clients == 0u &&
      wait_set->size_of_services == 0u && wait_set->size_of_events == 0u)
  {
    return NEX_RET_WAIT_SET_EMPTY;
  }

  // The timers' guard conditions go behind the guard conditions' own entries,
  // laid anew at every wait: a wait without a clear before it neither adds
  // them twice nor writes past the array.
  tela_guard_conditions_t & guard_conditions = impl->tela_guard_conditions;
  guard_conditions.guard_condition_count = impl->guard_condition_index;
  int64_t shortest = timeout > 0 ? timeout : INT64_MAX;
  bool shortened_by_timer = false;
  for (size_t i = 0u; i < impl->timer_index; ++i) {
    const nex_timer_t * timer = wait_set->timers[i];
    if (timer == nullptr) {
      continue;
    }
    void * timer_guard_condition = impl->timer_guard_conditions[i];
    if (timer_guard_condition != nullptr &&
        guard_conditions.guard_condition_count < impl->tela_guard_conditions_capacity)
    {
      guard_conditions.guard_conditions[guard_conditions.guard_condition_count++] =
        timer_guard_condition;
    }
    int64_t until_next_call = 0;
    const nex_ret_t ret = nex_timer_get_time_until_next_call(timer, &until_next_call);
    if (ret == NEX_RET_TIMER_CANCELED) {
      wait_set->timers[i] = nullptr;
      continue;
    }
    if (ret != NEX_RET_OK) {
      return ret;
    }
    if (until_next_call < shortest) {
      shortest = until_next_call;
      shortened_by_timer = true;
    }
  }

  tela_time_t wait_time{0u, 0u};
  const tela_time_t * wait_time_pointer = nullptr;
  if (timeout == 0) {
    wait_time_pointer = &wait_time;
  } else if (timeout > 0 || shortened_by_timer) {
    // An overdue timer makes the wait a poll.
    wait_time = split_nanoseconds(shortest);
    wait_time_pointer = &wait_time;
  }

  const tela_ret_t tela_ret = tela_wait(
    &impl->tela_subscriptions, &guard_conditions, &impl->tela_services, &impl->tela_clients,
    &impl->tela_events, impl->tela_wait_set, wait_time_pointer);

  for (size_t i = 0u; i < impl->timer_index; ++i) {
    const nex_timer_t * timer = wait_set->timers[i];
    if (timer == nullptr) {
      continue;
    }
    bool is_ready = false;
    const nex_ret_t ret = nex_timer_is_ready(timer, &is_ready);
    if (ret != NEX_RET_OK) {
      return ret;
    }
    if (!is_ready) {
      wait_set->timers[i] = nullptr;
    }
  }

  if (tela_ret != TELA_RET_OK && tela_ret != TELA_RET_TIMEOUT) {
    return NEX_RET_ERROR;
  }

  keep_ready(wait_set->subscriptions, wait_set->size_of_subscriptions,
    impl->tela_subscriptions.subscribers);
  keep_ready(wait_set->guard_conditions, wait_set->size_of_guard_conditions,
    guard_conditions.guard_conditions);
  keep_ready(wait_set->clients, wait_set->size_of_clients, impl->tela_clients.clients);
  keep_ready(wait_set->services, wait_set->size_of_services, impl->tela_services.services);
  // The middleware reports no QoS status changes (its wait leaves the events'
  // entries as they were), so an event never counts as ready; keeping the
  // slots would make every event look ready after every wait.
  for (size_t i = 0u; i < wait_set->size_of_events; ++i) {
    wait_set->events[i] = nullptr;
  }

  if (tela_ret == TELA_RET_TIMEOUT && !shortened_by_timer) {
    return NEX_RET_TIMEOUT;
  }
  return NEX_RET_OK;
}

}  // extern "C"
