// Entry points of the middleware interface that this implementation does
// not offer: loans, allocations, matching counts, liveliness assertions,
// content filters, serialized messages, acknowledgement waits, taking events
// and new-data callbacks. None reads its arguments, so they go unnamed.

#include "tela_daxwire/tela_daxwire.h"

extern "C" {

// Like the other entry points here, this returns a fixed code at once and leaves its output
// arguments as they were. The allocation is therefore not initialised; tela_take and its variants
// ignore the allocation they are given, so taking does not depend on this call.
tela_ret_t tela_init_publisher_allocation(
  const zalidl_message_type_support_t *, const zalidl_sequence_bound_t *,
  tela_publisher_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_fini_publisher_allocation(tela_publisher_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// The count is not set to zero, so a caller must check the result before reading it.
tela_ret_t tela_publisher_count_matched_subscriptions(const tela_publisher_t *, size_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publisher_assert_liveliness(const tela_publisher_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// The loan pointer is not written. A caller that started with an uninitialised pointer must not
// use it after this result.
tela_ret_t tela_borrow_loaned_message(
  const tela_publisher_t *, const zalidl_message_type_support_t *, void **)
{
  return TELA_RET_UNSUPPORTED;
}

// The message is neither released nor otherwise touched, so whoever owned it before the call still
// owns it.
tela_ret_t tela_return_loaned_message_from_publisher(const tela_publisher_t *, void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_init_subscription_allocation(
  const zalidl_message_type_support_t *, const zalidl_sequence_bound_t *,
  tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_fini_subscription_allocation(tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_subscription_count_matched_publishers(const tela_subscription_t *, size_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_subscription_set_content_filter(
  tela_subscription_t *, const tela_subscription_content_filter_options_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// The options are left unfilled, so there is nothing in them for the caller to release on account
// of this call.
tela_ret_t tela_subscription_get_content_filter(
  const tela_subscription_t *, corva_allocator_t *, tela_subscription_content_filter_options_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publish_serialized_message(
  const tela_publisher_t *, const tela_serialized_message_t *, tela_publisher_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publish_loaned_message(
  const tela_publisher_t *, void *, tela_publisher_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// Returns immediately whatever time-out is given; the result says nothing about whether earlier
// messages were acknowledged.
tela_ret_t tela_publisher_wait_for_all_acked(const tela_publisher_t *, tela_time_t)
{
  return TELA_RET_UNSUPPORTED;
}

// The taken flag is not cleared here, unlike in tela_take, which sets it to false first. No
// buffered payload is consumed either, so a later tela_take can still read it.
tela_ret_t tela_take_serialized_message(
  const tela_subscription_t *, tela_serialized_message_t *, bool *,
  tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_serialized_message_with_info(
  const tela_subscription_t *, tela_serialized_message_t *, bool *, tela_message_info_t *,
  tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

// Leaves both the message pointer and the taken flag untouched, so only the return code is
// meaningful.
tela_ret_t tela_take_loaned_message(
  const tela_subscription_t *, void **, bool *, tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_loaned_message_with_info(
  const tela_subscription_t *, void **, bool *, tela_message_info_t *,
  tela_subscription_allocation_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_return_loaned_message_from_subscription(const tela_subscription_t *, void *)
{
  return TELA_RET_UNSUPPORTED;
}

// Matches tela_wait, which ignores the events handed to it.
tela_ret_t tela_take_event(const tela_event_t *, void *, bool *)
{
  return TELA_RET_UNSUPPORTED;
}

// The callback is not stored and will not be called. New data is noticed through tela_wait or by
// polling with a take; the service and client variants below behave alike.
tela_ret_t tela_subscription_set_on_new_message_callback(
  tela_subscription_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_service_set_on_new_request_callback(
  tela_service_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_client_set_on_new_response_callback(
  tela_client_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_event_set_callback(tela_event_t *, tela_event_callback_t, const void *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_serialize(
  const void *, const zalidl_message_type_support_t *, tela_serialized_message_t *)
{
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_deserialize(
  const tela_serialized_message_t *, const zalidl_message_type_support_t *, void *)
{
  return TELA_RET_UNSUPPORTED;
}

// The size is not written, so it must not be used to reserve a buffer.
tela_ret_t tela_get_serialized_message_size(
  const zalidl_message_type_support_t *, const zalidl_sequence_bound_t *, size_t *)
{
  return TELA_RET_UNSUPPORTED;
}

}  // extern "C"
