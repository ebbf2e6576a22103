// The fixed pools: intrusive doubly linked lists threaded through the item
// header at the start of every record.

#include "tela_daxwire/memory.h"

#include <cstring>

#include "failure_report.hpp"
#include "identifier.hpp"

using tela_daxwire_detail::note_pool_full;
using tela_daxwire_detail::same_identifier;

extern "C" {

// As globals the pools start zeroed: not initialised, with both lists empty. Until its init
// function has run, a pool therefore behaves like one that is full, and get_memory returns null.
tela_daxce_mempool_t session_memory;
tela_daxce_mempool_t static_buffer_memory;
tela_daxce_mempool_t node_memory;
tela_daxce_mempool_t subscription_memory;
tela_daxce_mempool_t publisher_memory;
tela_daxce_mempool_t service_memory;
tela_daxce_mempool_t client_memory;
tela_daxce_mempool_t topics_memory;
tela_daxce_mempool_t init_options_memory;
tela_daxce_mempool_t wait_set_memory;
tela_daxce_mempool_t guard_condition_memory;

// This array and the next have no #if around them, so their settings must be at least 1: standard
// C++ has no arrays of length zero.
tela_context_impl_t custom_sessions[TELA_DAXCE_MAX_SESSIONS];
tela_init_options_impl_t custom_init_options[TELA_DAXCE_MAX_INIT_OPTIONS];
#if TELA_DAXCE_MAX_SAMPLE_BUFFERS > 0
// With a setting of 0 the array does not exist, and the pool keeps its empty lists. The same holds
// for the arrays below.
tela_daxce_static_input_buffer_t custom_static_buffers[TELA_DAXCE_MAX_SAMPLE_BUFFERS];
#endif
#if TELA_DAXCE_MAX_NODES > 0
tela_daxce_node_t custom_nodes[TELA_DAXCE_MAX_NODES];
#endif
#if TELA_DAXCE_MAX_SUBSCRIPTIONS > 0
tela_daxce_subscription_t custom_subscriptions[TELA_DAXCE_MAX_SUBSCRIPTIONS];
#endif
#if TELA_DAXCE_MAX_PUBLISHERS > 0
tela_daxce_publisher_t custom_publishers[TELA_DAXCE_MAX_PUBLISHERS];
#endif
#if TELA_DAXCE_MAX_SERVICES > 0
tela_daxce_service_t custom_services[TELA_DAXCE_MAX_SERVICES];
#endif
#if TELA_DAXCE_MAX_CLIENTS > 0
tela_daxce_client_t custom_clients[TELA_DAXCE_MAX_CLIENTS];
#endif
#if TELA_DAXCE_MAX_TOPICS > 0
tela_daxce_topic_t custom_topics[TELA_DAXCE_MAX_TOPICS];
#endif
#if TELA_DAXCE_MAX_WAIT_SETS > 0
tela_daxce_wait_set_t custom_wait_set[TELA_DAXCE_MAX_WAIT_SETS];
#endif
#if TELA_DAXCE_MAX_GUARD_CONDITIONS > 0
tela_daxce_guard_condition_t custom_guard_condition[TELA_DAXCE_MAX_GUARD_CONDITIONS];
#endif

}  // extern "C"

namespace
{

// Records are reached from an item through `data` and handed back by their
// header: the header must be the first member of every record.
#define TELA_DAXCE_POOLED_RECORDS(X) \
  X(session, tela_context_impl_t) \
  X(static_input_buffer, tela_daxce_static_input_buffer_t) \
  X(node, tela_daxce_node_t) \
  X(subscription, tela_daxce_subscription_t) \
  X(publisher, tela_daxce_publisher_t) \
  X(service, tela_daxce_service_t) \
  X(client, tela_daxce_client_t) \
  X(topic, tela_daxce_topic_t) \
  X(init_options_impl, tela_init_options_impl_t) \
  X(wait_set, tela_daxce_wait_set_t) \
  X(guard_condition, tela_daxce_guard_condition_t)

// Two things depend on offset 0: tela_daxce_is_in_use is given record pointers but compares them
// with headers, and a record is given back through the address of its mem. A field placed before
// mem would make each such comparison fail.
#define TELA_DAXCE_HEADER_FIRST(kind, record) \
  static_assert(offsetof(record, mem) == 0, #record " must begin with its item header");
TELA_DAXCE_POOLED_RECORDS(TELA_DAXCE_HEADER_FIRST)
#undef TELA_DAXCE_HEADER_FIRST

void push_front(tela_daxce_mempool_item_t ** head, tela_daxce_mempool_item_t * item)
{
  // The old links are overwritten, so the item must not be on a list when it comes here.
  item->prev = nullptr;
  item->next = *head;
  if (*head != nullptr) {
    (*head)->prev = item;
  }
  *head = item;
}

// The item must be on the list that head belongs to; its neighbours are joined, and head moves on
// if the item was the first.
void unlink(tela_daxce_mempool_item_t ** head, tela_daxce_mempool_item_t * item)
{
  if (item->prev != nullptr) {
    item->prev->next = item->next;
  }
  if (item->next != nullptr) {
    item->next->prev = item->prev;
  }
  if (*head == item) {
    *head = item->next;
  }
  // Clearing both links keeps the item from pointing into the list it has left.
  item->prev = nullptr;
  item->next = nullptr;
}

template<typename Record>
void init_pool(tela_daxce_mempool_t * memory, Record * array, size_t count)
{
  // A repeated call does nothing. That matters because the init options code calls its init before
  // each take: building the list again would put records still in use back among the free ones.
  if (memory == nullptr || array == nullptr || count == 0u || memory->initialized) {
    return;
  }
  memory->element_size = sizeof(Record);
  memory->initialized = true;
  memory->dynamic_allowed = true;
  memory->allocated = nullptr;
  memory->free = nullptr;
  // Each record goes to the front, so the last one is taken first: three records leave the free
  // list as 2, 1, 0.
  for (size_t i = 0u; i < count; ++i) {
    tela_daxce_mempool_item_t * item = &array[i].mem;
    push_front(&memory->free, item);
    // Set once and not changed by taking or returning the item; it leads from the header to the
    // whole record.
    item->data = &array[i];
    item->dynamic = false;
  }
}

template<typename Handle>
bool handle_of_other_implementation(const Handle * handle)
{
  return handle->implementation_identifier != nullptr &&
         !same_identifier(handle->implementation_identifier);
}

// Clears the handle and gives its record back; the handle lives inside the
// record, so it is read before the record is returned.
template<typename Record, typename Handle>
Record * detach_handle(Handle * handle)
{
  // A handle of another implementation is left untouched, and the null result tells the caller to
  // release nothing.
  if (handle == nullptr || handle_of_other_implementation(handle)) {
    return nullptr;
  }
  handle->implementation_identifier = nullptr;
  // Read before data is cleared in the next step. Calling again with the same cleared handle
  // yields null, so its record is not given back twice.
  Record * record = static_cast<Record *>(handle->data);
  handle->data = nullptr;
  return record;
}

// The context of the entity that owns a sample buffer, or null when that
// entity no longer exists.
const tela_context_impl_t * context_of_owner(const tela_daxce_static_input_buffer_t & buffer)
{
  const tela_daxce_node_t * node = nullptr;
  switch (buffer.entity_type) {
    case TELA_DAXCE_ENTITY_SUBSCRIPTION:
      // The buffer holds a bare pointer that may outlive its entity. It is looked up among the
      // records in use before it is followed; the two cases below do the same with their own
      // pools.
      if (tela_daxce_is_in_use(&subscription_memory, buffer.owner)) {
        node = static_cast<const tela_daxce_subscription_t *>(buffer.owner)->owner;
      }
      break;
    case TELA_DAXCE_ENTITY_SERVICE:
      if (tela_daxce_is_in_use(&service_memory, buffer.owner)) {
        node = static_cast<const tela_daxce_service_t *>(buffer.owner)->owner;
      }
      break;
    case TELA_DAXCE_ENTITY_CLIENT:
      if (tela_daxce_is_in_use(&client_memory, buffer.owner)) {
        node = static_cast<const tela_daxce_client_t *>(buffer.owner)->owner;
      }
      break;
    default:
      break;
  }
  // The context is null as well when the node has been given back, since its release clears that
  // field. Such a buffer then counts as having no owner.
  return node != nullptr ? node->context : nullptr;
}

// The callback returns true for a buffer that stays; the rest go back to the pool.
template<typename Keep>
void release_static_input_buffers(const Keep & keep)
{
  tela_daxce_mempool_item_t * item = static_buffer_memory.allocated;
  while (item != nullptr) {
    // Read before the item is returned, because put_memory links it into the free list and its
    // next would then lead the walk there.
    tela_daxce_mempool_item_t * next = item->next;
    auto * buffer = static_cast<tela_daxce_static_input_buffer_t *>(item->data);
    if (!keep(*buffer)) {
      put_memory(&static_buffer_memory, item);
    }
    item = next;
  }
}

}  // namespace

extern "C" {

tela_daxce_mempool_item_t * get_memory(tela_daxce_mempool_t * memory)
{
  if (memory == nullptr) {
    return nullptr;
  }
  if (memory->free == nullptr) {
    // The one place every pool runs dry: the application learns which.
    note_pool_full(memory);
    return nullptr;
  }
  // The record comes with whatever its last use left in it, since nothing is cleared here; the
  // caller must set each field it relies on. The record returned last is the first one taken
  // again.
  tela_daxce_mempool_item_t * item = memory->free;
  unlink(&memory->free, item);
  push_front(&memory->allocated, item);
  return item;
}

void put_memory(tela_daxce_mempool_t * memory, tela_daxce_mempool_item_t * item)
{
  // An item that is not in use is left alone: returning it twice would tie
  // the free list into a loop.
  if (memory == nullptr || item == nullptr || !tela_daxce_is_in_use(memory, item)) {
    return;
  }
  // The order matters: push_front overwrites the links that unlink needs to close the gap in the
  // allocated list.
  unlink(&memory->allocated, item);
  push_front(&memory->free, item);
}

bool has_memory(const tela_daxce_mempool_t * memory)
{
  // Merely asks; unlike get_memory it notes no failure when the pool is empty.
  return memory != nullptr && memory->free != nullptr;
}

bool tela_daxce_is_in_use(const tela_daxce_mempool_t * memory, const void * item)
{
  if (memory == nullptr || item == nullptr) {
    return false;
  }
  // Compares addresses and does not follow the given pointer, so it may be asked about a record
  // that was already returned. The walk grows with the number of records in use.
  for (const tela_daxce_mempool_item_t * i = memory->allocated; i != nullptr; i = i->next) {
    if (i == item) {
      return true;
    }
  }
  return false;
}

// Generates one typed init function per row of the record list; the row for node gives
// tela_daxce_init_node_memory. A new pooled record therefore needs a row in that list, which also
// puts it under the header check.
#define TELA_DAXCE_DEFINE_INIT(kind, record) \
  void tela_daxce_init_ ## kind ## _memory( \
    tela_daxce_mempool_t * memory, record * array, size_t count) \
  { \
    init_pool(memory, array, count); \
  }
TELA_DAXCE_POOLED_RECORDS(TELA_DAXCE_DEFINE_INIT)
#undef TELA_DAXCE_DEFINE_INIT

void tela_daxce_fini_session_memory(tela_context_impl_t * session)
{
  if (session != nullptr) {
    put_memory(&session_memory, &session->mem);
  }
}

void tela_daxce_fini_topic_memory(tela_daxce_topic_t * topic)
{
  if (topic != nullptr) {
    put_memory(&topics_memory, &topic->mem);
    // The storage is a static array, so the record still exists after its return; clearing the
    // owner drops the link to the entity it served.
    topic->owner = nullptr;
  }
}

void tela_daxce_fini_node_memory(tela_node_t * node)
{
  tela_daxce_node_t * record = detach_handle<tela_daxce_node_t>(node);
  if (record != nullptr) {
    put_memory(&node_memory, &record->mem);
    // With the context cleared, node_record refuses this record and context_of_owner finds no
    // context through it.
    record->context = nullptr;
  }
}

void tela_daxce_fini_publisher_memory(tela_publisher_t * publisher)
{
  tela_daxce_publisher_t * record = detach_handle<tela_daxce_publisher_t>(publisher);
  if (record != nullptr) {
    put_memory(&publisher_memory, &record->mem);
  }
}

void tela_daxce_fini_subscription_memory(tela_subscription_t * subscription)
{
  tela_daxce_subscription_t * record = detach_handle<tela_daxce_subscription_t>(subscription);
  if (record != nullptr) {
    // Payloads left for this record would otherwise reach the next entity
    // that takes it from the pool.
    tela_daxce_release_static_input_buffers_of(record);
    put_memory(&subscription_memory, &record->mem);
  }
}

void tela_daxce_fini_service_memory(tela_service_t * service)
{
  tela_daxce_service_t * record = detach_handle<tela_daxce_service_t>(service);
  if (record != nullptr) {
    // Payloads left for this record would otherwise reach the next entity
    // that takes it from the pool.
    tela_daxce_release_static_input_buffers_of(record);
    put_memory(&service_memory, &record->mem);
  }
}

void tela_daxce_fini_client_memory(tela_client_t * client)
{
  tela_daxce_client_t * record = detach_handle<tela_daxce_client_t>(client);
  if (record != nullptr) {
    // Payloads left for this record would otherwise reach the next entity
    // that takes it from the pool.
    tela_daxce_release_static_input_buffers_of(record);
    put_memory(&client_memory, &record->mem);
  }
}

void tela_daxce_release_static_input_buffers_of(const void * owner)
{
  // Buffers of other owners are kept. The owner is compared as an address and not followed, so it
  // does not have to be in use.
  release_static_input_buffers(
    [owner](const tela_daxce_static_input_buffer_t & buffer) {return buffer.owner != owner;});
}

void tela_daxce_release_static_input_buffers_of_context(const tela_context_impl_t * context)
{
  release_static_input_buffers(
    [context](const tela_daxce_static_input_buffer_t & buffer) {
      const tela_context_impl_t * owner_context = context_of_owner(buffer);
      // A buffer stays just when its owner still exists and belongs to another context. Closing A
      // while B is open frees the buffers of A and those without a living owner, and leaves the
      // ones of B. It thus works whether the entities of A were released before or not.
      return owner_context != nullptr && owner_context != context;
    });
}

}  // extern "C"
