// The goal-handle pool: two singly linked lists over one fixed array, and the
// searches of the used list. Nothing here allocates.

#include "nexa/action_goal_handle.h"

#include <cstring>

#include "action_internal.hpp"

namespace
{

using Handle = nexa_action_goal_handle_t;
using Pool = nexa_action_goal_handle_pool_t;

// The first used handle for which `match` holds.
template<typename Match>
Handle * find_used(Pool * pool, const Match & match)
{
  // The null check here covers every search built on this one. Since
  // `nexa_action_take_goal_handle` adds at the head, the first match is the most recently taken
  // handle.
  if (pool == nullptr) {
    return nullptr;
  }
  for (Handle * h = pool->used_goal_handles; h != nullptr; h = h->next) {
    if (match(*h)) {
      return h;
    }
  }
  return nullptr;
}

// A client keeps only the sequence number at the start of a slot.
template<nexa_action_request_slot_t Handle::* Slot>
Handle * find_by_sequence_number(Pool * pool, int64_t sequence_number)
{
  // `Slot` picks at compile time which of a handle's three request slots is compared, so equal
  // numbers in different kinds of request are not confused.
  return find_used(pool, [sequence_number](const Handle & h) {
      return (h.*Slot).sequence_number == sequence_number;
    });
}

template<bool Handle::* Flag>
Handle * find_flagged(Pool * pool)
{
  return find_used(pool, [](const Handle & h) {return h.*Flag;});
}

}  // namespace

extern "C" {

// The handle must not be in any list yet, as its `next` is overwritten. Adding the current head a
// second time would make it point to itself, and every walk of the list would then loop forever.
void nexa_action_put_goal_handle_in_list(Handle ** head, Handle * handle)
{
  if (head == nullptr || handle == nullptr) {
    return;
  }
  handle->next = *head;
  *head = handle;
}

// Compares addresses only and never reads through `handle`, so a pointer that is not in the list
// is simply not found.
bool nexa_action_check_handle_in_list(Handle ** head, const Handle * handle)
{
  if (head == nullptr || handle == nullptr) {
    return false;
  }
  for (const Handle * h = *head; h != nullptr; h = h->next) {
    if (h == handle) {
      return true;
    }
  }
  return false;
}

Handle * nexa_action_pop_first_goal_handle_from_list(Handle ** head)
{
  if (head == nullptr || *head == nullptr) {
    return nullptr;
  }
  Handle * first = *head;
  *head = first->next;
  // The link is cut so that a popped handle does not still lead into the list it came from.
  first->next = nullptr;
  return first;
}

bool nexa_action_pop_goal_handle_from_list(Handle ** head, Handle * handle)
{
  if (head == nullptr || handle == nullptr) {
    return false;
  }
  // `link` points at the pointer that leads to the current handle, first the head itself and then
  // each `next`. Removing the first handle thus needs no special case: with A, B, C and B removed,
  // A's `next` is set to C.
  for (Handle ** link = head; *link != nullptr; link = &(*link)->next) {
    if (*link == handle) {
      *link = handle->next;
      handle->next = nullptr;
      return true;
    }
  }
  return false;
}

// Rebuilds the free list alone. The used list is not touched, so no handle may be in use when this
// is called, or it would end up in both lists.
void nexa_action_init_goal_handle_memory(Pool * pool)
{
  if (pool == nullptr) {
    return;
  }
  pool->free_goal_handles = nullptr;
  // Linked from the last element back, so that the list runs in array order
  // and a pool without elements stays empty.
  for (size_t k = pool->goal_handles == nullptr ? 0u : pool->goal_handle_count; k > 0u; --k) {
    nexa_action_put_goal_handle_in_list(&pool->free_goal_handles, &pool->goal_handles[k - 1u]);
  }
}

// Moves a handle from the free to the used list, or returns null when all are taken. Status and
// flags start afresh, while the owner, the request buffer, the goal id and the request slots keep
// their values; whoever takes the handle must fill in what the new goal needs.
Handle * nexa_action_take_goal_handle(Pool * pool)
{
  if (pool == nullptr) {
    return nullptr;
  }
  Handle * handle = nexa_action_pop_first_goal_handle_from_list(&pool->free_goal_handles);
  if (handle == nullptr) {
    return nullptr;
  }
  handle->status = 0;
  handle->goal_response_available = false;
  handle->goal_accepted = false;
  handle->feedback_available = false;
  handle->result_response_available = false;
  handle->cancel_response_available = false;
  handle->goal_cancelled = false;
  handle->result_requested = false;
  handle->cancel_requested = false;
  nexa_action_put_goal_handle_in_list(&pool->used_goal_handles, handle);
  return handle;
}

void nexa_action_remove_used_goal_handle(Pool * pool, Handle * handle)
{
  if (pool == nullptr || handle == nullptr) {
    return;
  }
  // Only a handle actually found in the used list is added to the free one. This keeps a second
  // release of the same handle from putting it there twice.
  if (nexa_action_pop_goal_handle_from_list(&pool->used_goal_handles, handle)) {
    nexa_action_put_goal_handle_in_list(&pool->free_goal_handles, handle);
  }
}

Handle * nexa_action_find_goal_handle_by_uuid(
  Pool * pool, const unique_identifier_msgs__msg__UUID * uuid)
{
  if (uuid == nullptr) {
    return nullptr;
  }
  return find_used(pool, [uuid](const Handle & h) {
      // The ids are compared byte by byte over all 16 bytes.
      return std::memcmp(h.goal_id.uuid, uuid->uuid, sizeof(uuid->uuid)) == 0;
    });
}

Handle * nexa_action_find_first_handle_by_status(Pool * pool, int8_t status)
{
  return find_used(pool, [status](const Handle & h) {return h.status == status;});
}

// The search starts with `handle` itself, not with the one after it. To go on past a match, pass
// that match's `next`.
Handle * nexa_action_find_next_handle_by_status(Handle * handle, int8_t status)
{
  for (Handle * h = handle; h != nullptr; h = h->next) {
    if (h->status == status) {
      return h;
    }
  }
  return nullptr;
}

Handle * nexa_action_find_first_terminated_handle(Pool * pool)
{
  // Statuses of 4 and above count as ended. The server's pass calls this repeatedly and releases
  // each handle returned, until none is left.
  return find_used(pool, [](const Handle & h) {return h.status > 3;});
}

Handle * nexa_action_find_handle_by_goal_request_sequence_number(
  Pool * pool, int64_t sequence_number)
{
  return find_by_sequence_number<&Handle::goal_slot>(pool, sequence_number);
}

Handle * nexa_action_find_handle_by_result_request_sequence_number(
  Pool * pool, int64_t sequence_number)
{
  return find_by_sequence_number<&Handle::result_slot>(pool, sequence_number);
}

Handle * nexa_action_find_handle_by_cancel_request_sequence_number(
  Pool * pool, int64_t sequence_number)
{
  return find_by_sequence_number<&Handle::cancel_slot>(pool, sequence_number);
}

Handle * nexa_action_find_first_handle_with_goal_response(Pool * pool)
{
  return find_flagged<&Handle::goal_response_available>(pool);
}

Handle * nexa_action_find_first_handle_with_feedback(Pool * pool)
{
  return find_flagged<&Handle::feedback_available>(pool);
}

Handle * nexa_action_find_first_handle_with_result_response(Pool * pool)
{
  return find_flagged<&Handle::result_response_available>(pool);
}

Handle * nexa_action_find_first_handle_with_cancel_response(Pool * pool)
{
  return find_flagged<&Handle::cancel_response_available>(pool);
}

}  // extern "C"

// The caller must have checked with `fits` that `count` handles do not overflow a size_t, as the
// multiplication here is unchecked. The array belongs to the pool's owner, which must give it back
// through the same allocator.
bool nexa_detail::make_pool(
  Pool & pool, size_t count, corva_allocator_t & allocator, void * owner)
{
  pool.goal_handles =
    static_cast<Handle *>(allocator.allocate(count * sizeof(Handle), allocator.state));
  if (pool.goal_handles == nullptr) {
    pool = Pool{};
    return false;
  }
  // The allocator returns raw memory, so each handle is given its initial values before anything
  // reads it.
  for (size_t k = 0u; k < count; ++k) {
    pool.goal_handles[k] = Handle{};
    pool.goal_handles[k].owner = owner;
  }
  // The count must be set before the free list is built, since the list is made from that many
  // elements.
  pool.goal_handle_count = count;
  pool.used_goal_handles = nullptr;
  nexa_action_init_goal_handle_memory(&pool);
  return true;
}
