// The sample buffers: choosing one for an incoming payload by the owner's
// history, finding an owner's oldest payload, taking one from an entity that
// leaves its samples untaken, and dropping expired ones.

#include <cstdint>
#include <limits>

#include "corva/time_arithmetic.h"
#include "take.hpp"
#include "tela/tela.h"
#include "tela_daxwire/memory.h"

namespace
{

// A lifespan of zero keeps a payload this long.
constexpr int64_t kDefaultLifespanNs = 30LL * 1000LL * 1000LL * 1000LL;

tela_daxce_static_input_buffer_t * buffer_of(tela_daxce_mempool_item_t * item)
{
  return static_cast<tela_daxce_static_input_buffer_t *>(item->data);
}

// The QoS profile and drop record of the entity that owns a buffer; both
// null when that entity no longer exists.
struct Owner
{
  const tela_qos_profile_t * qos = nullptr;
  tela_daxce_dropped_t * dropped = nullptr;
};

template<typename Record>
Owner owner_in(const tela_daxce_mempool_t & pool, void * owner)
{
  if (!tela_daxce_is_in_use(&pool, owner)) {
    return Owner{};
  }
  auto * record = static_cast<Record *>(owner);
  return Owner{&record->qos, &record->dropped};
}

Owner owner_of(const tela_daxce_static_input_buffer_t & buffer)
{
  switch (buffer.entity_type) {
    case TELA_DAXCE_ENTITY_SUBSCRIPTION:
      return owner_in<tela_daxce_subscription_t>(subscription_memory, buffer.owner);
    case TELA_DAXCE_ENTITY_SERVICE:
      return owner_in<tela_daxce_service_t>(service_memory, buffer.owner);
    case TELA_DAXCE_ENTITY_CLIENT:
      return owner_in<tela_daxce_client_t>(client_memory, buffer.owner);
    default:
      return Owner{};
  }
}

bool expired(const tela_daxce_static_input_buffer_t & buffer, int64_t now)
{
  const tela_qos_profile_t * qos = owner_of(buffer).qos;
  if (qos == nullptr) {
    return true;
  }
  int64_t lifespan = tela_time_total_nsec(qos->lifespan);
  if (lifespan == 0) {
    lifespan = kDefaultLifespanNs;
  }
  // A stamp from the future means the clock moved back under it (a time
  // synchronisation or a step of the system time): its age is unknown.
  return now > corva_time_point_add(buffer.timestamp, lifespan) || buffer.timestamp > now;
}

// Moves an item in use to the head of the in-use list, where new arrivals
// go: returned, it heads the free list, from which it is taken again.
void move_to_head(tela_daxce_mempool_item_t * item)
{
  put_memory(&static_buffer_memory, item);
  (void)get_memory(&static_buffer_memory);
}

}  // namespace

namespace tela_daxwire_detail
{

HistoryKeeping history_keeping(const tela_qos_profile_t & qos)
{
  switch (qos.history) {
    case TELA_QOS_POLICY_HISTORY_KEEP_ALL:
      return HistoryKeeping::kAll;
    case TELA_QOS_POLICY_HISTORY_KEEP_LAST:
    case TELA_QOS_POLICY_HISTORY_SYSTEM_DEFAULT:
    case TELA_QOS_POLICY_HISTORY_UNKNOWN:
      return HistoryKeeping::kLast;
    default:
      return HistoryKeeping::kNone;
  }
}

tela_daxce_static_input_buffer_t * give_up_untaken(const void * owner, bool own_only)
{
  constexpr int64_t kLimitNs = static_cast<int64_t>(TELA_DAXCE_UNTAKEN_LIMIT) * 1000000;
  const int64_t now = untaken_clock_now();
  tela_daxce_static_input_buffer_t * chosen = nullptr;
  tela_daxce_dropped_t * chosen_dropped = nullptr;
  int64_t chosen_since = std::numeric_limits<int64_t>::max();
  for (tela_daxce_mempool_item_t * i = static_buffer_memory.allocated; i != nullptr; i = i->next) {
    tela_daxce_static_input_buffer_t * buffer = buffer_of(i);
    const Owner entity = owner_of(*buffer);
    if (entity.dropped == nullptr || (own_only && buffer->owner != owner)) {
      continue;
    }
    // An entity taken from now and then is never chosen, however old its
    // samples are.
    const int64_t since = entity.dropped->untaken_since;
    if (since < chosen_since && now > corva_time_point_add(since, kLimitNs)) {
      chosen = tela_daxce_find_static_input_buffer_by_owner(buffer->owner);
      chosen_dropped = entity.dropped;
      chosen_since = since;
    }
  }
  if (chosen == nullptr) {
    return nullptr;
  }
  note_dropped(*chosen_dropped, TELA_DAXCE_DROPPED_GIVEN_UP, chosen->length, chosen->timestamp);
  move_to_head(&chosen->mem);
  chosen->owner = nullptr;
  chosen->length = 0u;
  return chosen;
}

}  // namespace tela_daxwire_detail

extern "C" {

size_t tela_daxce_count_static_input_buffer_for_entity(const void * owner)
{
  size_t count = 0u;
  for (tela_daxce_mempool_item_t * i = static_buffer_memory.allocated; i != nullptr; i = i->next) {
    count += buffer_of(i)->owner == owner ? 1u : 0u;
  }
  return count;
}

tela_daxce_static_input_buffer_t * tela_daxce_find_static_input_buffer_by_owner(
  const void * owner)
{
  if (owner == nullptr) {
    return nullptr;
  }
  // The in-use list runs from the newest arrival to the oldest: on equal
  // stamps the later one in the list arrived first.
  tela_daxce_static_input_buffer_t * oldest = nullptr;
  for (tela_daxce_mempool_item_t * i = static_buffer_memory.allocated; i != nullptr; i = i->next) {
    tela_daxce_static_input_buffer_t * buffer = buffer_of(i);
    if (buffer->owner == owner && (oldest == nullptr || buffer->timestamp <= oldest->timestamp)) {
      oldest = buffer;
    }
  }
  return oldest;
}

tela_daxce_static_input_buffer_t * tela_daxce_get_static_input_buffer_for_entity(
  void * owner, tela_qos_profile_t qos)
{
  if (owner == nullptr) {
    return nullptr;
  }
  using tela_daxwire_detail::HistoryKeeping;
  const HistoryKeeping keeping = tela_daxwire_detail::history_keeping(qos);
  if (keeping == HistoryKeeping::kNone) {
    return nullptr;
  }
  const size_t count = tela_daxce_count_static_input_buffer_for_entity(owner);
  if (qos.depth == 0u || count < qos.depth) {
    // Below its depth an entity waits for a free buffer rather than lose one
    // of its samples to a shortage of the shared pool.
    tela_daxce_mempool_item_t * item = get_memory(&static_buffer_memory);
    if (item == nullptr) {
      return nullptr;
    }
    tela_daxce_static_input_buffer_t * buffer = buffer_of(item);
    buffer->owner = nullptr;
    buffer->length = 0u;
    return buffer;
  }
  if (keeping == HistoryKeeping::kAll) {
    return nullptr;
  }
  // Keep last at its depth: the newest data wins over the entity's oldest.
  tela_daxce_static_input_buffer_t * oldest = tela_daxce_find_static_input_buffer_by_owner(owner);
  if (oldest != nullptr) {
    move_to_head(&oldest->mem);
  }
  return oldest;
}

void tela_daxce_clean_expired_static_input_buffer(void)
{
  const int64_t now = tela_pixo_epoch_nanos();
  tela_daxce_mempool_item_t * item = static_buffer_memory.allocated;
  while (item != nullptr) {
    tela_daxce_mempool_item_t * next = item->next;
    if (expired(*buffer_of(item), now)) {
      put_memory(&static_buffer_memory, item);
    }
    item = next;
  }
}

}  // extern "C"
