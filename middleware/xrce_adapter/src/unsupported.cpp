// Entry points of the middleware interface that this implementation does
// not offer: loans, allocations, matching counts, liveliness assertions,
// content filters, serialized messages, acknowledgement waits, taking events
// and new-data callbacks.

#include "tela_daxwire/tela_daxwire.h"

extern "C" {

tela_ret_t tela_init_publisher_allocation(
  const zalidl_message_type_support_t * type_support,
  const zalidl_sequence_bound_t * message_bounds, tela_publisher_allocation_t * allocation)
{
  (void)type_support;
  (void)message_bounds;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_fini_publisher_allocation(tela_publisher_allocation_t * allocation)
{
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publisher_count_matched_subscriptions(
  const tela_publisher_t * publisher, size_t * subscription_count)
{
  (void)publisher;
  (void)subscription_count;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publisher_assert_liveliness(const tela_publisher_t * publisher)
{
  (void)publisher;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_borrow_loaned_message(
  const tela_publisher_t * publisher, const zalidl_message_type_support_t * type_support,
  void ** ros_message)
{
  (void)publisher;
  (void)type_support;
  (void)ros_message;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_return_loaned_message_from_publisher(
  const tela_publisher_t * publisher, void * loaned_message)
{
  (void)publisher;
  (void)loaned_message;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_init_subscription_allocation(
  const zalidl_message_type_support_t * type_support,
  const zalidl_sequence_bound_t * message_bounds, tela_subscription_allocation_t * allocation)
{
  (void)type_support;
  (void)message_bounds;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_fini_subscription_allocation(tela_subscription_allocation_t * allocation)
{
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_subscription_count_matched_publishers(
  const tela_subscription_t * subscription, size_t * publisher_count)
{
  (void)subscription;
  (void)publisher_count;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_subscription_set_content_filter(
  tela_subscription_t * subscription, const tela_subscription_content_filter_options_t * options)
{
  (void)subscription;
  (void)options;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_subscription_get_content_filter(
  const tela_subscription_t * subscription, corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options)
{
  (void)subscription;
  (void)allocator;
  (void)options;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publish_serialized_message(
  const tela_publisher_t * publisher, const tela_serialized_message_t * serialized_message,
  tela_publisher_allocation_t * allocation)
{
  (void)publisher;
  (void)serialized_message;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publish_loaned_message(
  const tela_publisher_t * publisher, void * ros_message, tela_publisher_allocation_t * allocation)
{
  (void)publisher;
  (void)ros_message;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_publisher_wait_for_all_acked(
  const tela_publisher_t * publisher, tela_time_t wait_timeout)
{
  (void)publisher;
  (void)wait_timeout;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_serialized_message(
  const tela_subscription_t * subscription, tela_serialized_message_t * serialized_message,
  bool * taken, tela_subscription_allocation_t * allocation)
{
  (void)subscription;
  (void)serialized_message;
  (void)taken;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_serialized_message_with_info(
  const tela_subscription_t * subscription, tela_serialized_message_t * serialized_message,
  bool * taken, tela_message_info_t * message_info, tela_subscription_allocation_t * allocation)
{
  (void)subscription;
  (void)serialized_message;
  (void)taken;
  (void)message_info;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_loaned_message(
  const tela_subscription_t * subscription, void ** loaned_message, bool * taken,
  tela_subscription_allocation_t * allocation)
{
  (void)subscription;
  (void)loaned_message;
  (void)taken;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_loaned_message_with_info(
  const tela_subscription_t * subscription, void ** loaned_message, bool * taken,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation)
{
  (void)subscription;
  (void)loaned_message;
  (void)taken;
  (void)message_info;
  (void)allocation;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_return_loaned_message_from_subscription(
  const tela_subscription_t * subscription, void * loaned_message)
{
  (void)subscription;
  (void)loaned_message;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_take_event(const tela_event_t * event_handle, void * event_info, bool * taken)
{
  (void)event_handle;
  (void)event_info;
  (void)taken;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_subscription_set_on_new_message_callback(
  tela_subscription_t * subscription, tela_event_callback_t callback, const void * user_data)
{
  (void)subscription;
  (void)callback;
  (void)user_data;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_service_set_on_new_request_callback(
  tela_service_t * service, tela_event_callback_t callback, const void * user_data)
{
  (void)service;
  (void)callback;
  (void)user_data;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_client_set_on_new_response_callback(
  tela_client_t * client, tela_event_callback_t callback, const void * user_data)
{
  (void)client;
  (void)callback;
  (void)user_data;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_event_set_callback(
  tela_event_t * event, tela_event_callback_t callback, const void * user_data)
{
  (void)event;
  (void)callback;
  (void)user_data;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_serialize(
  const void * ros_message, const zalidl_message_type_support_t * type_support,
  tela_serialized_message_t * serialized_message)
{
  (void)ros_message;
  (void)type_support;
  (void)serialized_message;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_deserialize(
  const tela_serialized_message_t * serialized_message,
  const zalidl_message_type_support_t * type_support, void * ros_message)
{
  (void)serialized_message;
  (void)type_support;
  (void)ros_message;
  return TELA_RET_UNSUPPORTED;
}

tela_ret_t tela_get_serialized_message_size(
  const zalidl_message_type_support_t * type_support,
  const zalidl_sequence_bound_t * message_bounds, size_t * size)
{
  (void)type_support;
  (void)message_bounds;
  (void)size;
  return TELA_RET_UNSUPPORTED;
}

}  // extern "C"
