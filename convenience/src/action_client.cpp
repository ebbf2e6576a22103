// The convenience action client's set-up, its goal ids and the requests the
// application sends.

#include <cstdint>
#include <cstring>

#include "action_internal.hpp"
#include "nex_action/goal_state_machine.h"
#include "nex_action/types.h"
#include "platform.hpp"

namespace
{

using nexa_detail::cleared;

// Follows the untyped owner pointer of a handle back to its client. It does not check for null, so
// callers must test owner first, as both request functions below do.
nexa_action_client_t & owner_of(const nexa_action_goal_handle_t & handle)
{
  return *static_cast<nexa_action_client_t *>(handle.owner);
}

// A 64-bit mixer (splitmix64's finaliser): every input bit reaches every
// output bit, so seeds that differ in one bit give unrelated ids.
uint64_t mix(uint64_t x)
{
  // Shifting with xor and multiplying by an odd number modulo 2^64 can each be undone, so two
  // different inputs never give the same output.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9u;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebu;
  x ^= x >> 31;
  return x;
}

// The client's first id is random: the platform's entropy, the moment to the
// nanosecond, the record's address and a count of the generators this
// process seeded, so that two clients (or two devices started in the same
// second) do not begin with the same id.
void seed(nexa_action_goal_id_generator_t & generator, const void * record)
{
  // Shared by all clients of the process. It still separates two seeds when the entropy, both
  // clocks and the address happen to be equal.
  static uint64_t seeded_generators = 0u;
  uint64_t state = nexa_detail::goal_id_entropy();
  state = mix(state ^ static_cast<uint64_t>(nexa_detail::steady_now().nanoseconds));
  // Starts at zero because the result of the read is ignored: if the call leaves it untouched, the
  // next step still mixes in a defined value.
  corva_system_time_t now{0};
  (void)nexa_detail::real_time_now(&now);
  state = mix(state ^ static_cast<uint64_t>(now.nanoseconds));
  state = mix(state ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record)));
  state = mix(state ^ ++seeded_generators);
  generator.lower = state;
  // The upper half is derived from the lower one; the xor with a constant keeps it from being
  // simply the mixed lower half.
  generator.upper = mix(state ^ 0x9e3779b97f4a7c15u);
  generator.seeded = true;
}

// The next goal id: the previous one plus one across the 16 bytes.
unique_identifier_msgs__msg__UUID next_goal_id(nexa_action_client_t & client)
{
  nexa_action_goal_id_generator_t & generator = client.goal_ids;
  // Seeding waits until the first goal is sent, and happens once until the client is initialised
  // again.
  if (!generator.seeded) {
    seed(generator, &client);
  }
  ++generator.lower;
  // Carries into the upper half when the lower one wraps: after 0xffffffffffffffff, lower becomes
  // 0 and upper grows by one.
  if (generator.lower == 0u) {
    ++generator.upper;
  }
  unique_identifier_msgs__msg__UUID id;
  static_assert(sizeof(id.uuid) == 2u * sizeof(uint64_t), "a goal id is two 64-bit halves");
  // The upper half fills bytes 0 to 7 and the lower half bytes 8 to 15, each in the byte order of
  // the machine.
  std::memcpy(&id.uuid[0], &generator.upper, sizeof(generator.upper));
  std::memcpy(&id.uuid[sizeof(generator.upper)], &generator.lower, sizeof(generator.lower));
  return id;
}

void free_with(corva_allocator_t * allocator, void * block)
{
  // A missing allocator is accepted as well as a missing block, so that fini also works for a
  // client that was initialised but never added to an executor.
  if (block != nullptr && allocator != nullptr) {
    allocator->deallocate(block, allocator->state);
  }
}

}  // namespace

extern "C" {

// The arguments are checked before the record is overwritten, so a refused call changes nothing.
// After that the whole record is reset; it must not still hold storage from
// nexa_executor_add_action_client, whose pointers would be lost.
nex_ret_t nexa_action_client_init_default(
  nexa_action_client_t * action_client, nex_node_t * node,
  const zalidl_action_type_support_t * type_support, const char * action_name)
{
  if (action_name == nullptr || type_support == nullptr || node == nullptr ||
    action_client == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *action_client = nexa_action_client_t{};
  action_client->action_client = nex_action_get_zero_initialized_client();
  const nex_action_client_options_t options = nex_action_client_get_default_options();
  return cleared(nex_action_client_init(
      &action_client->action_client, node, type_support, action_name, &options));
}

// Gives an initialised client its storage, callbacks and executor slot. The checks all come before
// the first allocation, so their failures need no undoing.
nex_ret_t nexa_executor_add_action_client(
  nexa_executor_t * executor, nexa_action_client_t * action_client,
  size_t number_of_goal_handles, void * result_response, void * feedback,
  nexa_action_client_goal_callback_t goal_callback,
  nexa_action_client_feedback_callback_t feedback_callback,
  nexa_action_client_result_callback_t result_callback,
  nexa_action_client_cancel_callback_t cancel_callback, void * context)
{
  // Feedback is read into `feedback` even without a callback, to be dropped:
  // left with the middleware it would hold the buffers that responses need.
  if (action_client == nullptr || executor == nullptr || result_response == nullptr ||
    feedback == nullptr || goal_callback == nullptr || result_callback == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The same count sizes two arrays, the handle pool and the list of goals being cancelled, so it
  // is checked against both element sizes.
  if (number_of_goal_handles == 0u ||
    !nexa_detail::fits(number_of_goal_handles, sizeof(nexa_action_goal_handle_t)) ||
    !nexa_detail::fits(number_of_goal_handles, sizeof(action_msgs__msg__GoalInfo)))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // An executor with no free slot is turned away here: with capacity 2, a third handle fails
  // before any memory is taken.
  if (!nexa_detail::is_valid(*executor) || executor->handle_count >= executor->handle_capacity) {
    return NEX_RET_ERROR;
  }
  corva_allocator_t & allocator = *executor->allocator;
  // Remembered because nexa_action_client_fini gets no executor. The allocator must therefore stay
  // usable until then.
  action_client->allocator = executor->allocator;
  nexa_action_goal_handle_pool_t & pool = action_client->pool;
  if (!nexa_detail::make_pool(pool, number_of_goal_handles, allocator, action_client)) {
    return NEX_RET_ERROR;
  }

  action_client->feedback_message = feedback;
  action_client->result_response_message = result_response;
  action_msgs__msg__GoalInfo__Sequence & goals = action_client->cancel_response.goals_canceling;
  goals.data = static_cast<action_msgs__msg__GoalInfo *>(allocator.allocate(
      number_of_goal_handles * sizeof(action_msgs__msg__GoalInfo), allocator.state));
  if (goals.data == nullptr) {
    allocator.deallocate(pool.goal_handles, allocator.state);
    // The pool is cleared after it is freed, so that a later fini does not free the handles a
    // second time.
    pool = nexa_action_goal_handle_pool_t{};
    return NEX_RET_ERROR;
  }
  // The new array is empty; its capacity tells how many goals a cancel answer may put there.
  goals.size = 0u;
  goals.capacity = number_of_goal_handles;

  action_client->goal_callback = goal_callback;
  action_client->feedback_callback = feedback_callback;
  action_client->result_callback = result_callback;
  action_client->cancel_callback = cancel_callback;
  action_client->feedback_ready = false;
  action_client->status_ready = false;
  action_client->goal_response_ready = false;
  action_client->result_response_ready = false;
  action_client->cancel_response_ready = false;
  // Comes last, when buffers, callbacks and cleared flags are in place for the executor to use.
  // Nothing here undoes the allocations if this step fails; nexa_action_client_fini releases them.
  return nexa_detail::add_action_slot(executor, NEXA_HANDLE_ACTION_CLIENT, action_client, context,
      nex_action_client_wait_set_get_num_entities, &action_client->action_client);
}

nex_ret_t nexa_action_send_goal_request(
  nexa_action_client_t * action_client, void * goal_request,
  nexa_action_goal_handle_t ** goal_handle)
{
  if (action_client == nullptr || goal_request == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Handles come from the fixed pool, so at most as many goals can be in use as handles were asked
  // for. With none left the request fails and nothing is sent.
  nexa_action_goal_handle_t * handle = nexa_action_take_goal_handle(&action_client->pool);
  if (handle == nullptr) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  handle->goal_id = next_goal_id(*action_client);
  // The caller's request is changed: the new id is written at its front before it is sent.
  nexa_detail::write_leading_goal_id(goal_request, handle->goal_id);
  // Sequence numbers are never 0, so slots of an earlier goal of this handle
  // match no answer meant for this one.
  handle->goal_slot = nexa_action_request_slot_t{};
  handle->result_slot = nexa_action_request_slot_t{};
  handle->cancel_slot = nexa_action_request_slot_t{};
  // The sequence number is stored in the handle, where the goal's answer can be matched to it.
  const nex_ret_t ret = nex_action_send_goal_request(
    &action_client->action_client, goal_request, &handle->goal_slot.sequence_number);
  if (ret != NEX_RET_OK) {
    // The handle goes back to the pool, so a failed send does not use up a place. The caller's
    // goal_handle is not written in this case.
    nexa_action_remove_used_goal_handle(&action_client->pool, handle);
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  handle->status = NEX_ACTION_GOAL_STATE_UNKNOWN;
  // Only the pointer is kept, so the request must stay valid for as long as the handle refers to
  // it.
  handle->goal_request = goal_request;
  // The output is optional: a caller that does not need the handle passes null.
  if (goal_handle != nullptr) {
    *goal_handle = handle;
  }
  return NEX_RET_OK;
}

nex_ret_t nexa_action_send_result_request(nexa_action_goal_handle_t * goal_handle)
{
  if (goal_handle == nullptr || goal_handle->owner == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // A temporary on the stack is enough, since this request holds nothing but the goal id.
  nexa_detail::ResultRequest request{goal_handle->goal_id};
  return cleared(nex_action_send_result_request(&owner_of(*goal_handle).action_client, &request,
      &goal_handle->result_slot.sequence_number));
}

nex_ret_t nexa_action_send_cancel_request(nexa_action_goal_handle_t * goal_handle)
{
  if (goal_handle == nullptr || goal_handle->owner == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  action_msgs__srv__CancelGoal_Request request = nex_action_get_zero_initialized_cancel_request();
  // Only the id is filled in. The stamp stays zero, which in a CancelGoal request selects this one
  // goal and not the goals accepted up to some time.
  request.goal_info.goal_id = goal_handle->goal_id;
  return cleared(nex_action_send_cancel_request(&owner_of(*goal_handle).action_client, &request,
      &goal_handle->cancel_slot.sequence_number));
}

// Frees the pool and the cancel list before closing the client itself. Handles given out by
// nexa_action_send_goal_request lie in that pool and must not be used afterwards.
nex_ret_t nexa_action_client_fini(nexa_action_client_t * action_client, nex_node_t * node)
{
  if (action_client == nullptr || node == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  free_with(action_client->allocator, action_client->pool.goal_handles);
  // Both holders are reset after their blocks are freed, so a repeated call finds null pointers
  // and frees nothing twice.
  action_client->pool = nexa_action_goal_handle_pool_t{};
  free_with(action_client->allocator, action_client->cancel_response.goals_canceling.data);
  action_client->cancel_response.goals_canceling = action_msgs__msg__GoalInfo__Sequence{};
  return cleared(nex_action_client_fini(&action_client->action_client, node));
}

}  // extern "C"
