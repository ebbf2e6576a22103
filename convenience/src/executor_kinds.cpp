// The table of slot kinds: for each family of kinds how its entities enter
// the wait set, learn that they are ready and have their data taken, and for
// each kind how its callback is called.

#include "executor_kinds.hpp"

#include "action_internal.hpp"
#include "executor_internal.hpp"
#include "middleware_report.hpp"

namespace nexa_detail
{

namespace
{

// ---- Plain entities: one entity, one entry of the wait set ----------------

// `Entity` sits in the wait set's array `Entries` (of `Size` entries) and is
// added to it by `Add`.
template<typename Entity, const Entity ** nex_wait_set_t::* Entries,
  size_t nex_wait_set_t::* Size, nex_ret_t (*Add)(nex_wait_set_t *, const Entity *, size_t *)>
struct Plain
{
  static nex_ret_t add_to_wait_set(nexa_executor_t & executor, Slot & slot)
  {
    return Add(&executor.wait_set, static_cast<const Entity *>(slot.entity), &slot.wait_set_index);
  }

  // After a wait, an entry still holds its entity when the entity is ready.
  static nex_ret_t check_ready(const nexa_executor_t & executor, Slot & slot, bool usable)
  {
    const nex_wait_set_t & wait_set = executor.wait_set;
    const Entity * const * entries = wait_set.*Entries;
    slot.data_available = usable && entries != nullptr && slot.wait_set_index < wait_set.*Size &&
      entries[slot.wait_set_index] != nullptr;
    return NEX_RET_OK;
  }
};

using Subscriptions = Plain<nex_subscription_t, &nex_wait_set_t::subscriptions,
    &nex_wait_set_t::size_of_subscriptions, nex_wait_set_add_subscription>;
using Timers = Plain<nex_timer_t, &nex_wait_set_t::timers, &nex_wait_set_t::size_of_timers,
    nex_wait_set_add_timer>;
using Clients = Plain<nex_client_t, &nex_wait_set_t::clients, &nex_wait_set_t::size_of_clients,
    nex_wait_set_add_client>;
using Services = Plain<nex_service_t, &nex_wait_set_t::services,
    &nex_wait_set_t::size_of_services, nex_wait_set_add_service>;
using GuardConditions = Plain<nex_guard_condition_t, &nex_wait_set_t::guard_conditions,
    &nex_wait_set_t::size_of_guard_conditions, nex_wait_set_add_guard_condition>;

bool flagged(const Slot & slot)
{
  return slot.data_available;
}

bool timer_until_due(const Slot & slot, corva_duration_t * until)
{
  int64_t until_next_call = 0;
  if (nex_timer_get_time_until_next_call(
      static_cast<const nex_timer_t *>(slot.entity), &until_next_call) != NEX_RET_OK)
  {
    // A cancelled timer is never due; one that cannot be read is left to
    // the wait to report.
    corva_reset_error();
    return false;
  }
  *until = until_next_call;
  return true;
}

nex_ret_t nothing_to_take(Slot &)
{
  return NEX_RET_OK;
}

// A take that failed: it met data the middleware could not read (consumed,
// but it did not fit its record), or it stood in for data the middleware
// had dropped on its way in. That data is gone and nothing runs for it, so a
// malformed message from a peer cannot stop the pass. It is not silent: the
// slot counts the failed take and the application is told why.
nex_ret_t dropped(Slot & slot)
{
  note_drop(slot);
  corva_reset_error();
  slot.data_available = false;
  return NEX_RET_OK;
}

// What a take's code leaves: `empty` is the code of a take that found
// nothing, which clears the slot's flag when `empty_clears` (and then keeps
// the error state as the take left it).
nex_ret_t after_take(Slot & slot, nex_ret_t ret, nex_ret_t empty, bool empty_clears)
{
  if (ret == empty) {
    if (empty_clears) {
      slot.data_available = false;
    }
    return ret;
  }
  return ret == NEX_RET_ERROR ? dropped(slot) : cleared(ret);
}

nex_ret_t take_message(Slot & slot)
{
  if (!slot.data_available) {
    return NEX_RET_OK;
  }
  forget_take_report();
  tela_message_info_t info;
  const nex_ret_t ret =
    nex_take(static_cast<const nex_subscription_t *>(slot.entity), slot.data, &info, nullptr);
  return after_take(slot, ret, NEX_RET_SUBSCRIPTION_TAKE_FAILED, true);
}

// A client's response or a service's request, with the id of the request.
template<typename Entity, nex_ret_t (*Take)(const Entity *, tela_request_id_t *, void *),
  nex_ret_t Empty, bool EmptyClears>
nex_ret_t take_with_request_id(Slot & slot)
{
  if (!slot.data_available) {
    return NEX_RET_OK;
  }
  forget_take_report();
  const nex_ret_t ret = Take(static_cast<const Entity *>(slot.entity), &slot.request_id, slot.data);
  return after_take(slot, ret, Empty, EmptyClears);
}

// An empty client take ends the pass with its flag and error state as they
// are; an empty service take is skipped.
constexpr auto take_response =
  take_with_request_id<nex_client_t, nex_take_response, NEX_RET_CLIENT_TAKE_FAILED, false>;
constexpr auto take_request =
  take_with_request_id<nex_service_t, nex_take_request, NEX_RET_SERVICE_TAKE_FAILED, true>;

const char * topic_of(const void * entity)
{
  return nex_subscription_get_topic_name(static_cast<const nex_subscription_t *>(entity));
}

const char * service_of(const void * entity)
{
  return nex_service_get_service_name(static_cast<const nex_service_t *>(entity));
}

const char * client_service_of(const void * entity)
{
  return nex_client_get_service_name(static_cast<const nex_client_t *>(entity));
}

// ---- Actions: several entities, their readiness kept in the action --------

template<typename Action>
Action & action_of(const Slot & slot)
{
  return *static_cast<Action *>(slot.entity);
}

nex_ret_t action_server_to_wait_set(nexa_executor_t & executor, Slot & slot)
{
  return server_add_to_wait_set(
    executor.wait_set, action_of<nexa_action_server_t>(slot), &slot.wait_set_index);
}

nex_ret_t action_client_to_wait_set(nexa_executor_t & executor, Slot & slot)
{
  return client_add_to_wait_set(
    executor.wait_set, action_of<nexa_action_client_t>(slot), &slot.wait_set_index);
}

nex_ret_t action_server_ready(const nexa_executor_t & executor, Slot & slot, bool usable)
{
  return server_check_ready(executor.wait_set, action_of<nexa_action_server_t>(slot), usable);
}

nex_ret_t action_client_ready(const nexa_executor_t & executor, Slot & slot, bool usable)
{
  return client_check_ready(executor.wait_set, action_of<nexa_action_client_t>(slot), usable);
}

nex_ret_t action_server_take(Slot & slot)
{
  return server_take(action_of<nexa_action_server_t>(slot));
}

nex_ret_t action_client_take(Slot & slot)
{
  return client_take(action_of<nexa_action_client_t>(slot));
}

bool action_server_has_data(const Slot & slot)
{
  return server_has_data(action_of<nexa_action_server_t>(slot));
}

bool action_client_has_data(const Slot & slot)
{
  return client_has_data(action_of<nexa_action_client_t>(slot));
}

// ---- The families ----------------------------------------------------------

using Counts = nexa_executor_handle_counters_t;
constexpr DropWords kNoDrops{nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr Family kSubscriptionFamily{&Counts::subscriptions, Subscriptions::add_to_wait_set,
  Subscriptions::check_ready, take_message, flagged, nullptr, true,
  {"topic", "sample", "the subscription's message", "", topic_of}};
constexpr Family kTimerFamily{&Counts::timers, Timers::add_to_wait_set, Timers::check_ready,
  nothing_to_take, flagged, timer_until_due, true, kNoDrops};
constexpr Family kClientFamily{&Counts::clients, Clients::add_to_wait_set, Clients::check_ready,
  take_response, flagged, nullptr, true,
  {"service", "response", "the client's response record", "", client_service_of}};
constexpr Family kServiceFamily{&Counts::services, Services::add_to_wait_set,
  Services::check_ready, take_request, flagged, nullptr, true,
  {"service", "request", "the service's request record", "; a dropped request gets no reply",
    service_of}};
constexpr Family kGuardConditionFamily{&Counts::guard_conditions,
  GuardConditions::add_to_wait_set, GuardConditions::check_ready, nothing_to_take, flagged,
  nullptr, true, kNoDrops};
constexpr Family kActionClientFamily{&Counts::action_clients, action_client_to_wait_set,
  action_client_ready, action_client_take, action_client_has_data, nullptr, false, kNoDrops};
constexpr Family kActionServerFamily{&Counts::action_servers, action_server_to_wait_set,
  action_server_ready, action_server_take, action_server_has_data, nullptr, false, kNoDrops};

// ---- The callbacks of each kind -----------------------------------------------

// A subscription invoked always gets no message in a pass without one.
const void * message_of(const Slot & slot)
{
  return slot.data_available ? slot.data : nullptr;
}

nex_ret_t run_subscription(Slot & slot)
{
  slot.callback.subscription(message_of(slot));
  return NEX_RET_OK;
}

nex_ret_t run_subscription_with_context(Slot & slot)
{
  slot.callback.subscription_with_context(message_of(slot), slot.callback_context);
  return NEX_RET_OK;
}

// The timer's own callback runs inside the call; a timer cancelled since the
// wait is not a failure.
nex_ret_t run_timer(Slot & slot)
{
  const nex_ret_t ret = nex_timer_call(static_cast<nex_timer_t *>(slot.entity));
  return ret == NEX_RET_TIMER_CANCELED ? NEX_RET_OK : cleared(ret);
}

// A callback may add or remove slots, and a removal moves the later slots
// down over this one: what the call needs after the callback returns is
// copied out of the slot before it runs, and the request id a callback is
// handed lives on this frame rather than in the moving slot array.

nex_ret_t run_client(Slot & slot)
{
  slot.callback.client(slot.data);
  return NEX_RET_OK;
}

nex_ret_t run_client_with_request_id(Slot & slot)
{
  tela_request_id_t id = slot.request_id;
  slot.callback.client_with_request_id(slot.data, &id);
  return NEX_RET_OK;
}

// What a service's reply needs, taken from its slot before the callback.
struct Reply
{
  explicit Reply(const Slot & slot)
  : service(static_cast<const nex_service_t *>(slot.entity)), id(slot.request_id),
    response(slot.response)
  {
  }

  // The response goes back once the callback has filled it.
  nex_ret_t send()
  {
    return cleared(nex_send_response(service, &id, response));
  }

  const nex_service_t * service;
  tela_request_id_t id;
  void * response;
};

nex_ret_t run_service(Slot & slot)
{
  Reply reply(slot);
  slot.callback.service(slot.data, reply.response);
  return reply.send();
}

nex_ret_t run_service_with_request_id(Slot & slot)
{
  Reply reply(slot);
  slot.callback.service_with_request_id(slot.data, &reply.id, reply.response);
  return reply.send();
}

nex_ret_t run_service_with_context(Slot & slot)
{
  Reply reply(slot);
  slot.callback.service_with_context(slot.data, reply.response, slot.callback_context);
  return reply.send();
}

nex_ret_t run_action_client(Slot & slot)
{
  return client_execute(action_of<nexa_action_client_t>(slot), slot.callback_context);
}

nex_ret_t run_action_server(Slot & slot)
{
  return server_execute(action_of<nexa_action_server_t>(slot), slot.callback_context);
}

nex_ret_t run_guard_condition(Slot & slot)
{
  slot.callback.guard_condition();
  return NEX_RET_OK;
}

// ---- The kinds, one row each, in the order of their values ------------------

constexpr Kind kKinds[] = {
  {NEXA_HANDLE_SUBSCRIPTION, &kSubscriptionFamily, run_subscription},
  {NEXA_HANDLE_SUBSCRIPTION_WITH_CONTEXT, &kSubscriptionFamily, run_subscription_with_context},
  {NEXA_HANDLE_TIMER, &kTimerFamily, run_timer},
  {NEXA_HANDLE_CLIENT, &kClientFamily, run_client},
  {NEXA_HANDLE_CLIENT_WITH_REQUEST_ID, &kClientFamily, run_client_with_request_id},
  {NEXA_HANDLE_SERVICE, &kServiceFamily, run_service},
  {NEXA_HANDLE_SERVICE_WITH_REQUEST_ID, &kServiceFamily, run_service_with_request_id},
  {NEXA_HANDLE_SERVICE_WITH_CONTEXT, &kServiceFamily, run_service_with_context},
  {NEXA_HANDLE_ACTION_CLIENT, &kActionClientFamily, run_action_client},
  {NEXA_HANDLE_ACTION_SERVER, &kActionServerFamily, run_action_server},
  {NEXA_HANDLE_GUARD_CONDITION, &kGuardConditionFamily, run_guard_condition},
};

constexpr bool rows_in_order()
{
  for (size_t i = 0u; i < sizeof(kKinds) / sizeof(kKinds[0]); ++i) {
    if (kKinds[i].type != static_cast<nexa_executor_handle_type_t>(i)) {
      return false;
    }
  }
  return true;
}
static_assert(rows_in_order(), "row i of the table is the kind of value i");
static_assert(sizeof(kKinds) / sizeof(kKinds[0]) == NEXA_HANDLE_NONE, "one row per kind");

}  // namespace

const Kind * kind_of(nexa_executor_handle_type_t type)
{
  return type >= 0 && type < NEXA_HANDLE_NONE ? &kKinds[type] : nullptr;
}

}  // namespace nexa_detail
