// Entry points of the middleware interface that this implementation does
// not offer: loans, allocations, matching counts, liveliness assertions and
// content filters.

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

}  // extern "C"
