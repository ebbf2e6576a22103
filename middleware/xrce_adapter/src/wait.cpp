// Waiting: the sessions of the entities waited on run until data arrives or
// the time-out ends; then every subscription, service and client that owns a
// buffered payload and every triggered guard condition is reported ready.
// Guard conditions and wait sets come from fixed pools.

#include <cstdint>
#include <limits>

#include "daxwire_client/time.h"
#include "entities.hpp"
#include "identifier.hpp"
#include "receive_callbacks.hpp"
#include "wait.hpp"

using tela_daxwire_detail::context_of;
using tela_daxwire_detail::is_daxce_tela_identifier_valid;
using tela_daxwire_detail::millis_left;
using tela_daxwire_detail::wait_timeout_ms;
using tela_daxwire_detail::WaitingForInput;

namespace
{

// Each flagged session's turn while several share an unlimited wait, in ms.
constexpr int32_t kUnlimitedTurnMs = 10;

tela_context_impl_t * session_of(tela_daxce_mempool_item_t * item)
{
  return static_cast<tela_context_impl_t *>(item->data);
}

// The entries of one array of entity records that still name a live entity.
template<typename Record>
Record * live_entry(void * entry, const tela_daxce_mempool_t & pool)
{
  return entry != nullptr && tela_daxce_is_in_use(&pool, entry) ? static_cast<Record *>(entry) :
         nullptr;
}

template<typename Record>
void flag_sessions(void ** entries, size_t count, const tela_daxce_mempool_t & pool)
{
  if (entries == nullptr) {
    return;
  }
  for (size_t i = 0u; i < count; ++i) {
    tela_context_impl_t * context = context_of(live_entry<Record>(entries[i], pool));
    if (context != nullptr) {
      context->wait_flag = true;
    }
  }
}

// Whether any entry owns a buffered payload or a report of a dropped one;
// with `mark`, entries that do not become null.
template<typename Record>
bool entities_ready(void ** entries, size_t count, const tela_daxce_mempool_t & pool, bool mark)
{
  bool ready = false;
  if (entries == nullptr) {
    return ready;
  }
  for (size_t i = 0u; i < count; ++i) {
    Record * record = live_entry<Record>(entries[i], pool);
    // The report of a payload dropped for its size counts as data: the take
    // that meets it tells the application.
    const bool has_data = record != nullptr &&
      (tela_daxce_find_static_input_buffer_by_owner(record) != nullptr || record->dropped.count != 0u);
    ready = ready || has_data;
    if (mark && !has_data) {
      entries[i] = nullptr;
    }
  }
  return ready;
}

// Whether any guard condition is triggered; with `mark`, a triggered one is
// reported (its flag cleared) and the others become null.
bool guards_ready(tela_guard_conditions_t * guards, bool mark)
{
  bool ready = false;
  if (guards == nullptr || guards->guard_conditions == nullptr) {
    return ready;
  }
  for (size_t i = 0u; i < guards->guard_condition_count; ++i) {
    auto * guard = live_entry<tela_daxce_guard_condition_t>(
      guards->guard_conditions[i], guard_condition_memory);
    const bool triggered = guard != nullptr && guard->triggered;
    ready = ready || triggered;
    if (mark) {
      if (triggered) {
        guard->triggered = false;
      } else {
        guards->guard_conditions[i] = nullptr;
      }
    }
  }
  return ready;
}

struct WaitArrays
{
  tela_subscriptions_t * subscriptions;
  tela_guard_conditions_t * guards;
  tela_services_t * services;
  tela_clients_t * clients;
};

bool anything_ready(const WaitArrays & arrays, bool mark)
{
  bool ready = false;
  if (arrays.services != nullptr) {
    ready = entities_ready<tela_daxce_service_t>(
      arrays.services->services, arrays.services->service_count, service_memory, mark) || ready;
  }
  if (arrays.clients != nullptr) {
    ready = entities_ready<tela_daxce_client_t>(
      arrays.clients->clients, arrays.clients->client_count, client_memory, mark) || ready;
  }
  if (arrays.subscriptions != nullptr) {
    ready = entities_ready<tela_daxce_subscription_t>(
      arrays.subscriptions->subscribers, arrays.subscriptions->subscriber_count,
      subscription_memory, mark) || ready;
  }
  return guards_ready(arrays.guards, mark) || ready;
}

size_t flagged_sessions()
{
  size_t n = 0u;
  for (tela_daxce_mempool_item_t * i = session_memory.allocated; i != nullptr; i = i->next) {
    n += session_of(i)->wait_flag ? 1u : 0u;
  }
  return n;
}

// Runs every flagged session once for up to `share` ms (-1: until a message
// arrives), in the order of the in-use list.
void run_flagged(int32_t share)
{
  for (tela_daxce_mempool_item_t * i = session_memory.allocated; i != nullptr; i = i->next) {
    tela_context_impl_t * context = session_of(i);
    if (context->wait_flag) {
      (void)dax_run_session_until_data(&context->session, share);
    }
  }
}

void run_all_once()
{
  for (tela_daxce_mempool_item_t * i = session_memory.allocated; i != nullptr; i = i->next) {
    (void)dax_run_session_timeout(&session_of(i)->session, 0);
  }
}

// Runs the flagged sessions until something waited on is ready or the
// time-out ends. Data for an entity not waited on ends a session's run early
// without ending the wait.
void run_until_ready(const WaitArrays & arrays, size_t flagged, int32_t timeout)
{
  if (timeout < 0) {
    // One session may listen without limit; several take turns.
    const int32_t share = flagged == 1u ? -1 : kUnlimitedTurnMs;
    do {
      run_flagged(share);
    } while (!anything_ready(arrays, false));
    return;
  }
  const int64_t start = dax_millis();
  int64_t remaining = timeout;
  do {
    run_flagged(static_cast<int32_t>(remaining / static_cast<int64_t>(flagged)));
    remaining = millis_left(start, timeout);
  } while (remaining > 0 && !anything_ready(arrays, false));
}

tela_daxce_guard_condition_t * guard_record_of(const tela_guard_condition_t * handle)
{
  for (tela_daxce_mempool_item_t * i = guard_condition_memory.allocated; i != nullptr; i = i->next) {
    auto * record = static_cast<tela_daxce_guard_condition_t *>(i->data);
    if (&record->guard_condition == handle) {
      return record;
    }
  }
  return nullptr;
}

tela_daxce_wait_set_t * wait_set_record_of(const tela_wait_set_t * handle)
{
  for (tela_daxce_mempool_item_t * i = wait_set_memory.allocated; i != nullptr; i = i->next) {
    auto * record = static_cast<tela_daxce_wait_set_t *>(i->data);
    if (&record->wait_set == handle) {
      return record;
    }
  }
  return nullptr;
}

}  // namespace

namespace tela_daxwire_detail
{

int32_t wait_timeout_ms(const tela_time_t * wait_timeout)
{
  const tela_time_t infinite = TELA_DURATION_INFINITE;
  if (wait_timeout == nullptr || tela_time_equal(*wait_timeout, infinite)) {
    return -1;
  }
  const int64_t ms = tela_time_total_nsec(*wait_timeout) / 1000000;
  return ms > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() :
         static_cast<int32_t>(ms);
}

}  // namespace tela_daxwire_detail

extern "C" {

tela_ret_t tela_wait(
  tela_subscriptions_t * subscriptions, tela_guard_conditions_t * guard_conditions,
  tela_services_t * services, tela_clients_t * clients, tela_events_t * events,
  tela_wait_set_t * wait_set, const tela_time_t * wait_timeout)
{
  (void)events;
  (void)wait_set;
  if (subscriptions == nullptr && guard_conditions == nullptr && services == nullptr &&
    clients == nullptr)
  {
    return TELA_RET_OK;
  }
  const WaitArrays arrays{subscriptions, guard_conditions, services, clients};
  const int32_t timeout = wait_timeout_ms(wait_timeout);
  tela_daxce_clean_expired_static_input_buffer();

  for (tela_daxce_mempool_item_t * i = session_memory.allocated; i != nullptr; i = i->next) {
    session_of(i)->wait_flag = false;
  }
  if (services != nullptr) {
    flag_sessions<tela_daxce_service_t>(services->services, services->service_count, service_memory);
  }
  if (clients != nullptr) {
    flag_sessions<tela_daxce_client_t>(clients->clients, clients->client_count, client_memory);
  }
  if (subscriptions != nullptr) {
    flag_sessions<tela_daxce_subscription_t>(
      subscriptions->subscribers, subscriptions->subscriber_count, subscription_memory);
  }

  const size_t flagged = flagged_sessions();
  const WaitingForInput waiting;
  if (flagged == 0u) {
    // Guard conditions only: nothing can arrive for them, so nothing is
    // waited for.
    run_all_once();
  } else if (anything_ready(arrays, false)) {
    // What is already there is reported at once; the sessions still take
    // in what has arrived meanwhile.
    run_flagged(0);
  } else {
    run_until_ready(arrays, flagged, timeout);
  }
  return anything_ready(arrays, true) ? TELA_RET_OK : TELA_RET_TIMEOUT;
}

tela_guard_condition_t * tela_create_guard_condition(tela_context_t * context)
{
  tela_daxce_mempool_item_t * item = get_memory(&guard_condition_memory);
  if (item == nullptr) {
    return nullptr;
  }
  auto * record = static_cast<tela_daxce_guard_condition_t *>(item->data);
  record->triggered = false;
  record->guard_condition.implementation_identifier = tela_get_implementation_identifier();
  record->guard_condition.data = record;
  record->guard_condition.context = context;
  return &record->guard_condition;
}

tela_ret_t tela_destroy_guard_condition(tela_guard_condition_t * guard_condition)
{
  tela_daxce_guard_condition_t * record = guard_record_of(guard_condition);
  if (record == nullptr) {
    return TELA_RET_ERROR;
  }
  put_memory(&guard_condition_memory, &record->mem);
  // A trigger through a stale handle finds no record.
  record->triggered = false;
  record->guard_condition.implementation_identifier = nullptr;
  record->guard_condition.data = nullptr;
  return TELA_RET_OK;
}

tela_ret_t tela_trigger_guard_condition(const tela_guard_condition_t * guard_condition)
{
  if (guard_condition == nullptr || guard_condition->data == nullptr ||
    !is_daxce_tela_identifier_valid(guard_condition->implementation_identifier))
  {
    return TELA_RET_ERROR;
  }
  static_cast<tela_daxce_guard_condition_t *>(guard_condition->data)->triggered = true;
  return TELA_RET_OK;
}

tela_wait_set_t * tela_create_wait_set(tela_context_t * context, size_t max_conditions)
{
  (void)context;
  (void)max_conditions;
  tela_daxce_mempool_item_t * item = get_memory(&wait_set_memory);
  if (item == nullptr) {
    return nullptr;
  }
  return &static_cast<tela_daxce_wait_set_t *>(item->data)->wait_set;
}

tela_ret_t tela_destroy_wait_set(tela_wait_set_t * wait_set)
{
  tela_daxce_wait_set_t * record = wait_set_record_of(wait_set);
  if (record == nullptr) {
    return TELA_RET_ERROR;
  }
  put_memory(&wait_set_memory, &record->mem);
  return TELA_RET_OK;
}

}  // extern "C"
