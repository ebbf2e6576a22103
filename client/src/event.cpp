/*
 * Lets a caller watch a publisher or subscription for status events such as missed deadlines or
 * lost messages. Both public inits pass a table of middleware event types and a set of accessor
 * functions to init_event, which checks the arguments, allocates the record and has the middleware
 * fill in its event. Once initialised, an event can be taken from, given a callback or handed out
 * as a middleware handle, each after nex_event_is_valid has passed it. nex_event_fini ends the
 * middleware event and frees the record.
 */
#include "nex/event.h"

#include <cstddef>
#include <cstdint>

#include "corva/allocator.h"
#include "corva/error_handling.h"

// The middleware event comes first: the record's address is the middleware
// event's, and that is what a wait set hands to the middleware.
struct nex_event_impl_s
{
  tela_event_t tela_event;
  // A copy of the entity's allocator, so nex_event_fini can free the record without asking the
  // publisher or subscription for its options.
  corva_allocator_t allocator;
};

static_assert(offsetof(nex_event_impl_t, tela_event) == 0u, "the record doubles as the middleware event");

namespace
{

// Middleware event types, indexed by the client library's kinds.
constexpr tela_event_type_t kPublisherEventTypes[] = {
  TELA_EVENT_OFFERED_DEADLINE_MISSED,    // NEX_PUBLISHER_OFFERED_DEADLINE_MISSED
  TELA_EVENT_LIVELINESS_LOST,            // NEX_PUBLISHER_LIVELINESS_LOST
  TELA_EVENT_OFFERED_QOS_INCOMPATIBLE,   // NEX_PUBLISHER_OFFERED_INCOMPATIBLE_QOS
};
constexpr tela_event_type_t kSubscriptionEventTypes[] = {
  TELA_EVENT_REQUESTED_DEADLINE_MISSED,  // NEX_SUBSCRIPTION_REQUESTED_DEADLINE_MISSED
  TELA_EVENT_LIVELINESS_CHANGED,         // NEX_SUBSCRIPTION_LIVELINESS_CHANGED
  TELA_EVENT_REQUESTED_QOS_INCOMPATIBLE, // NEX_SUBSCRIPTION_REQUESTED_INCOMPATIBLE_QOS
  TELA_EVENT_MESSAGE_LOST,               // NEX_SUBSCRIPTION_MESSAGE_LOST
};

// Guards the number of rows only. The order must follow the enum values by hand, since a kind is
// used directly as the index.
static_assert(sizeof(kPublisherEventTypes) / sizeof(kPublisherEventTypes[0]) == 3u, "three kinds");
static_assert(sizeof(kSubscriptionEventTypes) / sizeof(kSubscriptionEventTypes[0]) == 4u, "four kinds");

// What the init of one entity kind needs to know about it.
template<typename Entity, typename TelaHandle, typename Options>
struct EntityAccess
{
  // This accessor and the next may return null for an entity that is not usable; init_event turns
  // that into NEX_RET_INVALID_ARGUMENT.
  TelaHandle * (*tela_handle)(const Entity *);
  const Options * (*options)(const Entity *);
  tela_ret_t (*middleware_init)(tela_event_t *, const TelaHandle *, tela_event_type_t);
};

// KindCount is deduced from the table, so the range check follows the table's size: kind 3 is
// refused for a publisher with its three rows but selects TELA_EVENT_MESSAGE_LOST for a
// subscription.
template<typename Entity, typename TelaHandle, typename Options, size_t KindCount>
nex_ret_t init_event(
  nex_event_t * event, const Entity * entity, int32_t kind,
  const tela_event_type_t (&types)[KindCount],
  const EntityAccess<Entity, TelaHandle, Options> & access)
{
  if (event == nullptr) {
    return NEX_RET_EVENT_INVALID;
  }
  if (event->impl != nullptr) {
    // Making a second record would lose the first and its middleware event.
    return NEX_RET_ALREADY_INIT;
  }
  if (entity == nullptr || entity->impl == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Compared unsigned, so a negative kind is out of range as well.
  if (static_cast<uint32_t>(kind) >= KindCount) {
    // A kind of -1 becomes 4294967295 in the comparison and ends up here.
    return NEX_RET_INVALID_ARGUMENT;
  }
  TelaHandle * handle = access.tela_handle(entity);
  const Options * options = access.options(entity);
  if (handle == nullptr || options == nullptr || !corva_allocator_is_valid(&options->allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Copied from the entity's options, so the event's memory comes from the same allocator the
  // entity was given.
  const corva_allocator_t allocator = options->allocator;
  void * memory = allocator.allocate(sizeof(nex_event_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  auto * impl = static_cast<nex_event_impl_t *>(memory);
  // The memory comes from allocate, not zero_allocate, so both fields are written before the
  // middleware sees the event.
  impl->tela_event = tela_get_zero_initialized_event();
  impl->allocator = allocator;
  // The range check above keeps this index inside the table.
  const tela_ret_t ret = access.middleware_init(&impl->tela_event, handle, types[kind]);
  if (ret != TELA_RET_OK) {
    corva_reset_error();
    allocator.deallocate(impl, allocator.state);
    event->impl = nullptr;
    return nex_convert_tela_ret_to_nex_ret(ret);
  }
  // Stored only after the middleware accepted the event, so a failed init leaves impl null and the
  // same event can be initialised again.
  event->impl = impl;
  return NEX_RET_OK;
}

const nex_publisher_options_t * publisher_options(const nex_publisher_t * publisher)
{
  return nex_publisher_get_options(publisher);
}

const nex_subscription_options_t * subscription_options(const nex_subscription_t * subscription)
{
  return nex_subscription_get_options(subscription);
}

}  // namespace

extern "C" {

nex_event_t nex_get_zero_initialized_event(void)
{
  return nex_event_t{nullptr};
}

nex_ret_t nex_publisher_event_init(
  nex_event_t * event, const nex_publisher_t * publisher,
  const nex_publisher_event_type_t event_type)
{
  // Holds nothing but function addresses fixed at compile time, so one shared constant serves all
  // calls.
  static constexpr EntityAccess<nex_publisher_t, tela_publisher_t, nex_publisher_options_t> access{
    &nex_publisher_get_tela_handle, &publisher_options, &tela_publisher_event_init};
  return init_event(event, publisher, event_type, kPublisherEventTypes, access);
}

nex_ret_t nex_subscription_event_init(
  nex_event_t * event, const nex_subscription_t * subscription,
  const nex_subscription_event_type_t event_type)
{
  static constexpr EntityAccess<nex_subscription_t, tela_subscription_t, nex_subscription_options_t>
  access{&nex_subscription_get_tela_handle, &subscription_options, &tela_subscription_event_init};
  return init_event(event, subscription, event_type, kSubscriptionEventTypes, access);
}

// Looks at the event's own record only; whether the publisher or subscription behind it still
// exists is not checked. The null tests come first because the later ones read through impl.
bool nex_event_is_valid(const nex_event_t * event)
{
  return event != nullptr && event->impl != nullptr &&
         event->impl->tela_event.event_type != TELA_EVENT_INVALID &&
         corva_allocator_is_valid(&event->impl->allocator);
}

// The pointer leads into the record, so it must not be used after nex_event_fini.
tela_event_t * nex_event_get_tela_handle(const nex_event_t * event)
{
  return nex_event_is_valid(event) ? &event->impl->tela_event : nullptr;
}

// event_info is untyped and passed straight on, so the caller must supply the status struct that
// belongs to the kind given at init.
nex_ret_t nex_take_event(const nex_event_t * event, void * event_info)
{
  if (!nex_event_is_valid(event)) {
    return NEX_RET_EVENT_INVALID;
  }
  if (event_info == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  bool taken = false;
  const tela_ret_t ret = tela_take_event(&event->impl->tela_event, event_info, &taken);
  // The middleware call succeeded but had nothing to hand over. That gets its own code, so that a
  // caller does not read an event_info that was not filled.
  if (ret == TELA_RET_OK && !taken) {
    return NEX_RET_EVENT_TAKE_FAILED;
  }
  if (ret != TELA_RET_OK) {
    corva_reset_error();
  }
  return nex_convert_tela_ret_to_nex_ret(ret);
}

// An event that is not valid gives NEX_RET_INVALID_ARGUMENT here, where nex_take_event answers
// NEX_RET_EVENT_INVALID.
nex_ret_t nex_event_set_callback(
  const nex_event_t * event, tela_event_callback_t callback, const void * user_data)
{
  if (!nex_event_is_valid(event)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return tela_event_set_callback(&event->impl->tela_event, callback, user_data);
}

// Frees the record even when the middleware reports a failure, and passes that failure on. The
// event is empty afterwards, so a second call finds no record and returns NEX_RET_OK.
nex_ret_t nex_event_fini(nex_event_t * event)
{
  if (event == nullptr) {
    return NEX_RET_EVENT_INVALID;
  }
  nex_event_impl_t * impl = event->impl;
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  const tela_ret_t tela_ret = tela_event_fini(&impl->tela_event);
  if (tela_ret != TELA_RET_OK) {
    corva_reset_error();
    ret = nex_convert_tela_ret_to_nex_ret(tela_ret);
  }
  // Copied out first, because the call below frees the record the allocator is stored in.
  const corva_allocator_t allocator = impl->allocator;
  allocator.deallocate(impl, allocator.state);
  event->impl = nullptr;
  return ret;
}

}  // extern "C"
