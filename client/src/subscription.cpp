/*
 * Implements the C interface of a subscription: set-up and teardown, getters, takes, loans and the
 * new-message callback. SubscriptionTraits feeds the shared init_entity and fini_entity templates;
 * outside them, the calls that pass the handle to the middleware check it with has_handle first.
 * The single-message takes prepare an info record, call the middleware and let finish_take fold
 * the outcome, so that an empty take becomes NEX_RET_SUBSCRIPTION_TAKE_FAILED. The sequence take
 * does its own folding, because a partial result still counts as success there.
 */
#include "nex/subscription.h"

#include <cstring>

#include "entity_defaults.hpp"
#include "entity_impl.hpp"
#include "entity_init_fini.hpp"
#include "environment.hpp"
#include "settings_names.hpp"

namespace
{

// Template argument for init_entity and fini_entity, which take the subscription's types,
// constants and middleware calls from it at compile time. The members are static, so no object of
// this type is needed.
struct SubscriptionTraits
{
  using Handle = nex_subscription_t;
  using Impl = nex_subscription_impl_t;
  using Options = nex_subscription_options_t;
  using TypeSupport = zalidl_message_type_support_t;
  static constexpr bool kIsService = false;
  static constexpr bool kChecksRecordFirst = false;
  static constexpr bool kZeroFillsRecord = true;
  static constexpr nex_ret_t kNullHandleFiniCode = NEX_RET_SUBSCRIPTION_INVALID;

  // Returns a reference to the pointer inside the record, so a caller can store or clear the
  // handle through it as well as read it.
  static tela_subscription_t *& tela_handle_of(Impl * impl) { return impl->tela_subscription; }
  static tela_subscription_t * create(
    const tela_node_t * node, const TypeSupport * type_support, const char * name,
    const Options * options)
  {
    return tela_create_subscription(
      node, type_support, name, &options->qos, &options->tela_subscription_options);
  }
  static tela_ret_t destroy(tela_node_t * node, tela_subscription_t * subscription)
  {
    return tela_destroy_subscription(node, subscription);
  }
  // Writes the result straight into the record, where nex_subscription_get_actual_qos later points
  // its callers.
  static tela_ret_t read_actual_qos(Impl * impl)
  {
    return tela_subscription_get_actual_qos(impl->tela_subscription, &impl->actual_qos);
  }
  // The record's copy of the options takes over their content-filter record,
  // if any, which fini then releases.
  static void finish_init(Impl * impl, const nex_node_t *)
  {
    // The middleware does not report this flag; the request is what holds.
    impl->actual_qos.avoid_zal_namespace_conventions =
      impl->options.qos.avoid_zal_namespace_conventions;
  }
  // Releases the content-filter record held by the stored options, if there is one. The result is
  // true when there was nothing to release or when finalising succeeded.
  static bool release_extras(Impl * impl)
  {
    tela_subscription_content_filter_options_t * filter =
      impl->options.tela_subscription_options.content_filter_options;
    if (filter == nullptr) {
      return true;
    }
    const corva_allocator_t allocator = impl->options.allocator;
    // The allocator is tested first, so the short circuit keeps an invalid one from reaching the
    // middleware's fini.
    const bool released = corva_allocator_is_valid(&allocator) &&
      tela_subscription_content_filter_options_fini(filter, &allocator) == TELA_RET_OK;
    // Finalising releases what the record holds, and this frees the record itself. It happens even
    // if finalising failed; that failure is still reported through released.
    if (corva_allocator_is_valid(&allocator)) {
      nex_detail::free_with(allocator, filter);
    }
    // Cleared so that a second call finds no filter and returns true instead of freeing the same
    // record twice.
    impl->options.tela_subscription_options.content_filter_options = nullptr;
    return released;
  }
};

// True only when the handle, its record and the middleware subscription are all present. The tests
// run from the outside in, since each pointer is reached through the one before it.
bool has_handle(const nex_subscription_t * subscription)
{
  return subscription != nullptr && subscription->impl != nullptr &&
         subscription->impl->tela_subscription != nullptr;
}

// Dereferences without checking, so has_handle must have returned true for the same subscription
// beforehand.
tela_subscription_t * tela_handle(const nex_subscription_t * subscription)
{
  return subscription->impl->tela_subscription;
}

// The folding every single-message take shares.
nex_ret_t finish_take(tela_ret_t ret, bool taken)
{
  // Tested before the return code, so that a take without a message gets its own result instead of
  // being folded into success or a general failure.
  if (nex_detail::is_empty_take(ret, taken)) {
    corva_reset_error();
    return NEX_RET_SUBSCRIPTION_TAKE_FAILED;
  }
  if (ret != TELA_RET_OK) {
    // The corva error state is cleared because the returned code alone carries the failure to the
    // caller; a leftover message could otherwise be mixed up with a later error.
    corva_reset_error();
    return nex_convert_tela_ret_to_nex_ret(ret);
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_subscription_t nex_get_zero_initialized_subscription(void)
{
  // With a null impl, has_handle is false, so the takes answer NEX_RET_SUBSCRIPTION_INVALID and
  // the getters answer null until init has filled the handle.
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
  return nex_detail::init_entity<SubscriptionTraits>(
    subscription, node, type_support, topic_name, options);
}

nex_ret_t nex_subscription_fini(nex_subscription_t * subscription, nex_node_t * node)
{
  return nex_detail::fini_entity<SubscriptionTraits>(subscription, node);
}

bool nex_subscription_is_valid(const nex_subscription_t * subscription)
{
  return has_handle(subscription);
}

const char * nex_subscription_get_topic_name(const nex_subscription_t * subscription)
{
  // The string is borrowed from the middleware subscription, not copied, so the caller must not
  // free it or keep it beyond the subscription's life.
  return has_handle(subscription) ? tela_handle(subscription)->topic_name : nullptr;
}

const nex_subscription_options_t * nex_subscription_get_options(
  const nex_subscription_t * subscription)
{
  // Points into the live record, not at a snapshot: a later nex_subscription_set_content_filter
  // changes the options seen through this pointer.
  return has_handle(subscription) ? &subscription->impl->options : nullptr;
}

const tela_qos_profile_t * nex_subscription_get_actual_qos(const nex_subscription_t * subscription)
{
  return has_handle(subscription) ? &subscription->impl->actual_qos : nullptr;
}

tela_subscription_t * nex_subscription_get_tela_handle(const nex_subscription_t * subscription)
{
  // No has_handle is needed here, because a null middleware handle is simply returned as null.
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
  // The caller may pass null when it does not want the info. The local record then takes its
  // place, so the middleware call is given somewhere to write either way.
  tela_message_info_t * info = message_info != nullptr ? message_info : &local_info;
  *info = tela_get_zero_initialized_message_info();
  // Starts as false, so a middleware call that fails without writing it is not mistaken for a
  // delivered message.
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
  // Both sequences need room for the full count before the call: with count 10, capacities of 10
  // and 8 are refused although the messages alone would fit.
  if (message_sequence == nullptr || message_info_sequence == nullptr ||
      message_sequence->capacity < count || message_info_sequence->capacity < count)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The sizes are how the caller learns the number of messages, so values from an earlier take
  // must not survive a call that takes nothing.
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
  // With nothing taken, a plain error may just be the middleware running out of samples at once,
  // so it is reported as an empty take, like success with zero samples. Other codes are converted
  // and passed on.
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
  // Same optional-info arrangement as in nex_take; only the form of the message differs.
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
  // The slot must exist and hold null, because the take stores a pointer in it. A pointer already
  // there would be overwritten and that earlier loan could no longer be returned.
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
  // The argument is the loaned pointer itself, not the address of the slot that
  // nex_take_loaned_message filled.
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
  // The variable is read on each call, so a change in the environment takes effect without
  // creating the subscription anew.
  const char * value = nullptr;
  if (!nex_detail::read_env(NEX_DISABLE_LOANED_MESSAGES_ENV_VAR, &value)) {
    // Not knowing whether loans are disabled is no permission to loan.
    return false;
  }
  // Loaning needs the exact text "0", and then the middleware's own flag decides. An unset or
  // empty variable, "1" or "false" all give false.
  if (value != nullptr && std::strcmp(value, "0") == 0) {
    return tela_handle(subscription)->can_loan_messages;
  }
  return false;
}

nex_ret_t nex_subscription_set_on_new_message_callback(
  const nex_subscription_t * subscription, tela_event_callback_t callback, const void * user_data)
{
  // An unusable subscription is answered with NEX_RET_INVALID_ARGUMENT here, whereas the takes
  // answer NEX_RET_SUBSCRIPTION_INVALID.
  if (!has_handle(subscription)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return tela_subscription_set_on_new_message_callback(
    tela_handle(subscription), callback, user_data);
}

}  // extern "C"
