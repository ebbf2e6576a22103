#include "nex/subscription.h"

#include <cstring>

#include "entity_defaults.hpp"
#include "entity_impl.hpp"
#include "environment.hpp"
#include "owned_text.hpp"
#include "settings_names.hpp"

using nex_detail::OwnedText;

namespace
{

bool has_handle(const nex_subscription_t * subscription)
{
  return subscription != nullptr && subscription->impl != nullptr &&
         subscription->impl->tela_subscription != nullptr;
}

tela_subscription_t * tela_handle(const nex_subscription_t * subscription)
{
  return subscription->impl->tela_subscription;
}

// The folding every single-message take shares.
nex_ret_t finish_take(tela_ret_t ret, bool taken)
{
  if (nex_detail::is_empty_take(ret, taken)) {
    corva_reset_error();
    return NEX_RET_SUBSCRIPTION_TAKE_FAILED;
  }
  if (ret != TELA_RET_OK) {
    corva_reset_error();
    return nex_convert_tela_ret_to_nex_ret(ret);
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_subscription_t nex_get_zero_initialized_subscription(void)
{
  return nex_subscription_t{nullptr};
}

nex_subscription_options_t nex_subscription_get_default_options(void)
{
  nex_subscription_options_t options;
  options.qos = nex_detail::default_entity_qos();
  options.allocator = corva_get_default_allocator();
  options.tela_subscription_options = tela_get_default_subscription_options();
  return options;
}

nex_ret_t nex_subscription_init(
  nex_subscription_t * subscription, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const nex_subscription_options_t * options)
{
  if (options == nullptr || !corva_allocator_is_valid(&options->allocator) ||
      subscription == nullptr)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (!nex_node_is_valid(node)) {
    return NEX_RET_NODE_INVALID;
  }
  if (type_support == nullptr || topic_name == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (subscription->impl != nullptr) {
    return NEX_RET_ALREADY_INIT;
  }
  const corva_allocator_t allocator = options->allocator;
  char * resolved_text = nullptr;
  const nex_ret_t resolve_ret =
    nex_node_resolve_name(node, topic_name, allocator, false, &resolved_text);
  if (resolve_ret != NEX_RET_OK) {
    return nex_detail::fold_resolution_code(resolve_ret, NEX_RET_TOPIC_NAME_INVALID);
  }
  const OwnedText resolved(resolved_text, allocator);

  void * memory = allocator.zero_allocate(1u, sizeof(nex_subscription_impl_t), allocator.state);
  if (memory == nullptr) {
    return NEX_RET_BAD_ALLOC;
  }
  auto * impl = static_cast<nex_subscription_impl_t *>(memory);
  subscription->impl = impl;
  tela_node_t * tela_node = nex_node_get_tela_handle(node);
  impl->tela_subscription = tela_create_subscription(
    tela_node, type_support, resolved.get(), &options->qos, &options->tela_subscription_options);
  if (impl->tela_subscription == nullptr) {
    corva_reset_error();
    nex_detail::free_with(allocator, impl);
    subscription->impl = nullptr;
    return NEX_RET_ERROR;
  }
  if (tela_subscription_get_actual_qos(impl->tela_subscription, &impl->actual_qos) != TELA_RET_OK) {
    corva_reset_error();
    (void)tela_destroy_subscription(tela_node, impl->tela_subscription);
    nex_detail::free_with(allocator, impl);
    subscription->impl = nullptr;
    return NEX_RET_ERROR;
  }
  // The copy takes over the options' content-filter record, if any.
  impl->options = *options;
  impl->actual_qos.avoid_zal_namespace_conventions = options->qos.avoid_zal_namespace_conventions;
  return NEX_RET_OK;
}

nex_ret_t nex_subscription_fini(nex_subscription_t * subscription, nex_node_t * node)
{
  if (subscription == nullptr) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  const nex_ret_t node_ret = nex_detail::check_node_for_fini(node);
  if (node_ret != NEX_RET_OK) {
    return node_ret;
  }
  nex_subscription_impl_t * impl = subscription->impl;
  if (impl == nullptr) {
    return NEX_RET_OK;
  }
  nex_ret_t ret = NEX_RET_OK;
  // After a shutdown the middleware subscription went with its node.
  if (nex_detail::node_middleware_alive(node) &&
      tela_destroy_subscription(node->impl->tela_node, impl->tela_subscription) != TELA_RET_OK)
  {
    ret = NEX_RET_ERROR;
  }
  const corva_allocator_t allocator = impl->options.allocator;
  tela_subscription_content_filter_options_t * filter =
    impl->options.tela_subscription_options.content_filter_options;
  if (filter != nullptr) {
    if (!corva_allocator_is_valid(&allocator) ||
        tela_subscription_content_filter_options_fini(filter, &allocator) != TELA_RET_OK)
    {
      ret = NEX_RET_ERROR;
    }
    if (corva_allocator_is_valid(&allocator)) {
      nex_detail::free_with(allocator, filter);
    }
    impl->options.tela_subscription_options.content_filter_options = nullptr;
  }
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  if (corva_allocator_is_valid(&allocator)) {
    nex_detail::free_with(allocator, impl);
  }
  subscription->impl = nullptr;
  return ret;
}

bool nex_subscription_is_valid(const nex_subscription_t * subscription)
{
  return has_handle(subscription);
}

const char * nex_subscription_get_topic_name(const nex_subscription_t * subscription)
{
  return has_handle(subscription) ? tela_handle(subscription)->topic_name : nullptr;
}

const nex_subscription_options_t * nex_subscription_get_options(
  const nex_subscription_t * subscription)
{
  return has_handle(subscription) ? &subscription->impl->options : nullptr;
}

const tela_qos_profile_t * nex_subscription_get_actual_qos(const nex_subscription_t * subscription)
{
  return has_handle(subscription) ? &subscription->impl->actual_qos : nullptr;
}

tela_subscription_t * nex_subscription_get_tela_handle(const nex_subscription_t * subscription)
{
  if (subscription == nullptr || subscription->impl == nullptr) {
    return nullptr;
  }
  return subscription->impl->tela_subscription;
}

nex_ret_t nex_take(
  const nex_subscription_t * subscription, void * message, tela_message_info_t * message_info,
  tela_subscription_allocation_t * allocation)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  tela_message_info_t local_info;
  tela_message_info_t * info = message_info != nullptr ? message_info : &local_info;
  *info = tela_get_zero_initialized_message_info();
  bool taken = false;
  const tela_ret_t ret =
    tela_take_with_info(tela_handle(subscription), message, &taken, info, allocation);
  return finish_take(ret, taken);
}

nex_ret_t nex_take_sequence(
  const nex_subscription_t * subscription, size_t count,
  tela_message_sequence_t * message_sequence, tela_message_info_sequence_t * message_info_sequence,
  tela_subscription_allocation_t * allocation)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (message_sequence == nullptr || message_info_sequence == nullptr ||
      message_sequence->capacity < count || message_info_sequence->capacity < count)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  message_sequence->size = 0u;
  message_info_sequence->size = 0u;
  size_t taken = 0u;
  const tela_ret_t ret = tela_take_sequence(
    tela_handle(subscription), count, message_sequence, message_info_sequence, &taken,
    allocation);
  if (taken > 0u) {
    // The middleware fails a sequence take that runs out of samples before
    // `count`; what it did take is in the sequences and must reach the
    // caller, who reads how many from their sizes.
    corva_reset_error();
    return NEX_RET_OK;
  }
  if (ret == TELA_RET_OK || ret == TELA_RET_ERROR) {
    corva_reset_error();
    return NEX_RET_SUBSCRIPTION_TAKE_FAILED;
  }
  corva_reset_error();
  return nex_convert_tela_ret_to_nex_ret(ret);
}

nex_ret_t nex_take_serialized_message(
  const nex_subscription_t * subscription, tela_serialized_message_t * serialized_message,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (serialized_message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  tela_message_info_t local_info;
  tela_message_info_t * info = message_info != nullptr ? message_info : &local_info;
  *info = tela_get_zero_initialized_message_info();
  bool taken = false;
  const tela_ret_t ret = tela_take_serialized_message_with_info(
    tela_handle(subscription), serialized_message, &taken, info, allocation);
  return finish_take(ret, taken);
}

nex_ret_t nex_take_loaned_message(
  const nex_subscription_t * subscription, void ** loaned_message,
  tela_message_info_t * message_info, tela_subscription_allocation_t * allocation)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (loaned_message == nullptr || *loaned_message != nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  tela_message_info_t local_info;
  tela_message_info_t * info = message_info != nullptr ? message_info : &local_info;
  *info = tela_get_zero_initialized_message_info();
  bool taken = false;
  const tela_ret_t ret = tela_take_loaned_message_with_info(
    tela_handle(subscription), loaned_message, &taken, info, allocation);
  return finish_take(ret, taken);
}

nex_ret_t nex_return_loaned_message_from_subscription(
  const nex_subscription_t * subscription, void * loaned_message)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (loaned_message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_convert_tela_ret_to_nex_ret(
    tela_return_loaned_message_from_subscription(tela_handle(subscription), loaned_message));
}

nex_ret_t nex_subscription_get_publisher_count(
  const nex_subscription_t * subscription, size_t * publisher_count)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (publisher_count == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_convert_tela_ret_to_nex_ret(
    tela_subscription_count_matched_publishers(tela_handle(subscription), publisher_count));
}

bool nex_subscription_can_loan_messages(const nex_subscription_t * subscription)
{
  if (!has_handle(subscription)) {
    return false;
  }
  const char * value = nullptr;
  if (!nex_detail::read_env(NEX_DISABLE_LOANED_MESSAGES_ENV_VAR, &value)) {
    // Not knowing whether loans are disabled is no permission to loan.
    return false;
  }
  if (value != nullptr && std::strcmp(value, "0") == 0) {
    return tela_handle(subscription)->can_loan_messages;
  }
  return false;
}

nex_ret_t nex_subscription_set_on_new_message_callback(
  const nex_subscription_t * subscription, tela_event_callback_t callback, const void * user_data)
{
  if (!has_handle(subscription)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return tela_subscription_set_on_new_message_callback(
    tela_handle(subscription), callback, user_data);
}

}  // extern "C"
