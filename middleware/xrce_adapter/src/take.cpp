// Taking samples: the oldest buffered payload of a subscription is
// deserialised into the caller's message and its buffer goes back to the
// pool. A take that finds nothing succeeds with nothing taken; one that meets
// the report of payloads dropped for their size fails with nothing taken.

#include "take.hpp"

#include <marl/buffer.h>

using tela_daxwire_detail::check_handle;
using tela_daxwire_detail::consume_buffer;
using tela_daxwire_detail::note_take;
using tela_daxwire_detail::report_dropped;
using tela_daxwire_detail::report_due;

namespace
{

// Both single-sample takes end here. The handle is checked first, then the take is noted, expired
// buffers are cleared, and the oldest payload is either held back behind a due drop report or read
// by consume_buffer.
tela_ret_t take_one(
  const tela_subscription_t * subscription, void * ros_message, bool * taken)
{
  // Cleared ahead of the checks, so a rejected handle or message also leaves the flag false. A
  // null flag is accepted.
  if (taken != nullptr) {
    *taken = false;
  }
  tela_daxce_subscription_t * record = nullptr;
  const tela_ret_t checked = check_handle(subscription, subscription_memory, &record);
  if (checked != TELA_RET_OK) {
    return checked;
  }
  if (ros_message == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Noted before the lookup, so polling an empty subscription counts as taking from it; a call
  // with bad arguments does not get this far.
  note_take(record->dropped);
  tela_daxce_clean_expired_static_input_buffer();
  tela_daxce_static_input_buffer_t * buffer = tela_daxce_find_static_input_buffer_by_owner(record);
  // This has to come before the null check: a report can be due with no payload buffered, and
  // returning early would hide it behind a plain success.
  if (report_due(record->dropped, buffer)) {
    return report_dropped(record->dropped, TELA_DAXCE_ENTITY_SUBSCRIPTION);
  }
  if (buffer == nullptr) {
    return TELA_RET_OK;
  }
  // The buffer belongs to the pool again after this call and must not be touched. A payload that
  // fails to read is gone too, so the next take moves on to the following one.
  const bool read = consume_buffer(buffer, record->type_support_callbacks, ros_message);
  if (taken != nullptr) {
    *taken = read;
  }
  return read ? TELA_RET_OK : TELA_RET_ERROR;
}

}  // namespace

namespace tela_daxwire_detail
{

bool consume_buffer(
  tela_daxce_static_input_buffer_t * buffer, const zalidl_daxwire_message_callbacks_t * callbacks,
  void * message)
{
  marl_buffer_t mb;
  marl_init_buffer(&mb, buffer->buffer, buffer->length);
  // Null callbacks count as a failed read, and the buffer is still released below. The reader's
  // error flag is checked as well as the callback's own result, so either one can fail the read.
  const bool read = callbacks != nullptr && callbacks->cdr_deserialize(&mb, message) && !mb.error;
  // Owner and length are reset while the buffer is still held, so it does not go into the pool
  // under its old owner.
  buffer->owner = nullptr;
  buffer->length = 0u;
  put_memory(&static_buffer_memory, &buffer->mem);
  return read;
}

const zalidl_daxwire_message_callbacks_t * request_callbacks(
  const zalidl_daxwire_service_callbacks_t * service)
{
  return service != nullptr ? message_callbacks_of_getter(service->request_getter) : nullptr;
}

const zalidl_daxwire_message_callbacks_t * response_callbacks(
  const zalidl_daxwire_service_callbacks_t * service)
{
  return service != nullptr ? message_callbacks_of_getter(service->response_getter) : nullptr;
}

}  // namespace tela_daxwire_detail

extern "C" {

tela_ret_t tela_take(
  const tela_subscription_t * subscription, void * ros_message, bool * taken,
  tela_subscription_allocation_t * allocation)
{
  (void)allocation;
  return take_one(subscription, ros_message, taken);
}

tela_ret_t tela_take_with_info(
  const tela_subscription_t * subscription, void * ros_message, bool * taken,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation)
{
  (void)message_info;
  (void)allocation;
  return take_one(subscription, ros_message, taken);
}

tela_ret_t tela_take_sequence(
  const tela_subscription_t * subscription, size_t count, tela_message_sequence_t * message_sequence,
  tela_message_info_sequence_t * message_info_sequence, size_t * taken,
  tela_subscription_allocation_t * allocation)
{
  (void)allocation;
  tela_daxce_subscription_t * record = nullptr;
  const tela_ret_t checked = check_handle(subscription, subscription_memory, &record);
  if (checked != TELA_RET_OK) {
    return checked;
  }
  if (message_sequence == nullptr || message_info_sequence == nullptr || taken == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Nothing is written past what the caller made room for.
  if (count > message_sequence->capacity || count > message_info_sequence->capacity ||
    (count > 0u && message_sequence->data == nullptr))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Every slot is checked before the first payload is consumed, because a consumed payload cannot
  // be put back.
  for (size_t i = 0u; i < count; ++i) {
    if (message_sequence->data[i] == nullptr) {
      return TELA_RET_INVALID_ARGUMENT;
    }
  }
  *taken = 0u;
  tela_ret_t result = TELA_RET_OK;
  note_take(record->dropped);
  // The count taken is also the index of the next slot. With count 5 and three payloads buffered,
  // slots 0 to 2 are filled and the result is still success.
  while (*taken < count) {
    tela_daxce_clean_expired_static_input_buffer();
    tela_daxce_static_input_buffer_t * buffer =
      tela_daxce_find_static_input_buffer_by_owner(record);
    // If two payloads arrived before the drop, both are delivered first and the call then fails
    // with 2 taken, so the messages are valid despite the error.
    if (report_due(record->dropped, buffer)) {
      result = report_dropped(record->dropped, TELA_DAXCE_ENTITY_SUBSCRIPTION);
      break;
    }
    if (buffer == nullptr) {
      break;
    }
    if (!consume_buffer(buffer, record->type_support_callbacks, message_sequence->data[*taken])) {
      result = TELA_RET_ERROR;
      break;
    }
    ++*taken;
  }
  // Reached from every way out of the loop, so the sizes match the count taken after an error as
  // well.
  message_sequence->size = *taken;
  message_info_sequence->size = *taken;
  return result;
}

}  // extern "C"
