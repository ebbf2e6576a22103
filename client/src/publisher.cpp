/*
 * Implements the C interface of a publisher, whose handle points to a record holding the
 * middleware publisher, the options, the QoS in effect and the context. Init and fini are
 * forwarded to shared templates, which reach the middleware through the hooks in PublisherTraits.
 * The getters need only the record and its middleware handle, while sending, loaning, liveliness
 * and matching also need a valid context, so a publisher can still be inspected after it has lost
 * the right to send. The sending calls check the publisher first, then their pointers, and only
 * then call the middleware and turn its result into a nex code.
 */
#include "nex/publisher.h"

#include "entity_defaults.hpp"
#include "entity_impl.hpp"
#include "entity_init_fini.hpp"

namespace
{

// Compile-time description of a publisher for init_entity and fini_entity. The hooks hold what is
// specific to publishers, so the order of creation and cleanup stays in the shared templates.
struct PublisherTraits
{
  using Handle = nex_publisher_t;
  using Impl = nex_publisher_impl_t;
  using Options = nex_publisher_options_t;
  using TypeSupport = zalidl_message_type_support_t;
  static constexpr bool kIsService = false;
  static constexpr bool kChecksRecordFirst = true;
  static constexpr bool kZeroFillsRecord = false;
  static constexpr nex_ret_t kNullHandleFiniCode = NEX_RET_PUBLISHER_INVALID;

  // Returns a reference to the pointer, so shared code can store a new handle in the record or
  // clear it, as well as read it.
  static tela_publisher_t *& tela_handle_of(Impl * impl) { return impl->tela_publisher; }
  static tela_publisher_t * create(
    const tela_node_t * node, const TypeSupport * type_support, const char * name,
    const Options * options)
  {
    return tela_create_publisher(
      node, type_support, name, &options->qos, &options->tela_publisher_options);
  }
  static tela_ret_t destroy(tela_node_t * node, tela_publisher_t * publisher)
  {
    return tela_destroy_publisher(node, publisher);
  }
  // Fills the whole actual_qos profile. It has to run before finish_init, which overwrites one
  // flag of that profile.
  static tela_ret_t read_actual_qos(Impl * impl)
  {
    return tela_publisher_get_actual_qos(impl->tela_publisher, &impl->actual_qos);
  }
  // Needs impl->options and impl->actual_qos to be filled already, as it copies a flag from the
  // first into the second.
  static void finish_init(Impl * impl, const nex_node_t * node)
  {
    // The middleware does not report this flag; the request is what holds.
    impl->actual_qos.avoid_zal_namespace_conventions =
      impl->options.qos.avoid_zal_namespace_conventions;
    // Only the pointer is kept, so the context must outlive this record. nex_publisher_is_valid
    // reads it later without needing the node.
    impl->context = node->context;
  }
  static bool release_extras(Impl *) { return true; }
};

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The tests run from the outside in, so each pointer is known to be non-null before it is
// followed. The context is left out on purpose of the getters, which work without it.
bool has_handle(const nex_publisher_t * publisher)
{
  return publisher != nullptr && publisher->impl != nullptr &&
         publisher->impl->tela_publisher != nullptr;
}

// Splits nanoseconds into whole seconds and a remainder: 1500000000 gives 1 and 500000000, and 0
// gives 0 and 0, which is not the same as waiting forever.
tela_time_t timeout_to_tela_time(int64_t timeout)
{
  // Negative values mean no limit. They must leave here, because the casts below are unsigned: -1
  // would keep a remainder of -1 and turn into a huge number.
  if (timeout < 0) {
    return tela_time_t TELA_DURATION_INFINITE;
  }
  return tela_time_t{
    static_cast<uint64_t>(timeout / kNanosecondsPerSecond),
    static_cast<uint64_t>(timeout % kNanosecondsPerSecond)};
}

}  // namespace

extern "C" {

nex_publisher_t nex_get_zero_initialized_publisher(void)
{
  return nex_publisher_t{nullptr};
}

nex_publisher_options_t nex_publisher_get_default_options(void)
{
  // The struct starts uninitialised, so a field that is not assigned here would reach the caller
  // with an indeterminate value.
  nex_publisher_options_t options;
  options.qos = nex_detail::default_entity_qos();
  options.allocator = corva_get_default_allocator();
  options.tela_publisher_options = tela_get_default_publisher_options();
  return options;
}

nex_ret_t nex_publisher_init(
  nex_publisher_t * publisher, const nex_node_t * node,
  const zalidl_message_type_support_t * type_support, const char * topic_name,
  const nex_publisher_options_t * options)
{
  return nex_detail::init_entity<PublisherTraits>(publisher, node, type_support, topic_name, options);
}

nex_ret_t nex_publisher_fini(nex_publisher_t * publisher, nex_node_t * node)
{
  return nex_detail::fini_entity<PublisherTraits>(publisher, node);
}

bool nex_publisher_is_valid_except_context(const nex_publisher_t * publisher)
{
  return has_handle(publisher);
}

// The has_handle test comes first because the context is read through the record.
bool nex_publisher_is_valid(const nex_publisher_t * publisher)
{
  return has_handle(publisher) && nex_context_is_valid(publisher->impl->context);
}

// The text belongs to the middleware publisher, so the pointer must not be used once that
// publisher is destroyed. Null stands for an unusable handle.
const char * nex_publisher_get_topic_name(const nex_publisher_t * publisher)
{
  return has_handle(publisher) ? publisher->impl->tela_publisher->topic_name : nullptr;
}

// Points into the publisher's own record rather than to a copy, so it lasts no longer than the
// record.
const nex_publisher_options_t * nex_publisher_get_options(const nex_publisher_t * publisher)
{
  return has_handle(publisher) ? &publisher->impl->options : nullptr;
}

const tela_qos_profile_t * nex_publisher_get_actual_qos(const nex_publisher_t * publisher)
{
  return has_handle(publisher) ? &publisher->impl->actual_qos : nullptr;
}

nex_context_t * nex_publisher_get_context(const nex_publisher_t * publisher)
{
  return has_handle(publisher) ? publisher->impl->context : nullptr;
}

// Needs only the record: a record without a middleware publisher yields its null pointer, so
// callers have a single null case to handle.
tela_publisher_t * nex_publisher_get_tela_handle(const nex_publisher_t * publisher)
{
  if (publisher == nullptr || publisher->impl == nullptr) {
    return nullptr;
  }
  return publisher->impl->tela_publisher;
}

nex_ret_t nex_publish(
  const nex_publisher_t * publisher, const void * message,
  tela_publisher_allocation_t * allocation)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Every middleware failure becomes the general error here, and the pending error text is cleared
  // so that it does not linger into a later call.
  if (tela_publish(publisher->impl->tela_publisher, message, allocation) != TELA_RET_OK) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

nex_ret_t nex_publish_serialized_message(
  const nex_publisher_t * publisher, const tela_serialized_message_t * serialized_message,
  tela_publisher_allocation_t * allocation)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (serialized_message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_ret_t ret =
    tela_publish_serialized_message(publisher->impl->tela_publisher, serialized_message, allocation);
  if (ret == TELA_RET_OK) {
    return NEX_RET_OK;
  }
  corva_reset_error();
  // Running out of memory stays distinguishable for serialized messages, unlike in nex_publish,
  // where it is folded into the general error.
  return ret == TELA_RET_BAD_ALLOC ? NEX_RET_BAD_ALLOC : NEX_RET_ERROR;
}

nex_ret_t nex_publish_loaned_message(
  const nex_publisher_t * publisher, void * message, tela_publisher_allocation_t * allocation)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  if (tela_publish_loaned_message(publisher->impl->tela_publisher, message, allocation) !=
      TELA_RET_OK)
  {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

nex_ret_t nex_borrow_loaned_message(
  const nex_publisher_t * publisher, const zalidl_message_type_support_t * type_support,
  void ** message)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (type_support == nullptr || message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The borrowed pointer is written straight to the caller's variable, and the middleware code is
  // translated by the common conversion instead of being folded into one error.
  return nex_convert_tela_ret_to_nex_ret(
    tela_borrow_loaned_message(publisher->impl->tela_publisher, type_support, message));
}

nex_ret_t nex_return_loaned_message_from_publisher(
  const nex_publisher_t * publisher, void * loaned_message)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (loaned_message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_convert_tela_ret_to_nex_ret(
    tela_return_loaned_message_from_publisher(publisher->impl->tela_publisher, loaned_message));
}

nex_ret_t nex_publisher_assert_liveliness(const nex_publisher_t * publisher)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (tela_publisher_assert_liveliness(publisher->impl->tela_publisher) != TELA_RET_OK) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

nex_ret_t nex_publisher_wait_for_all_acked(const nex_publisher_t * publisher, int64_t timeout)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  const tela_ret_t ret = tela_publisher_wait_for_all_acked(
    publisher->impl->tela_publisher, timeout_to_tela_time(timeout));
  // A timeout and an unsupported wait are ordinary outcomes that the caller can act on, so they
  // keep their own codes. Anything else is folded into the general error.
  switch (ret) {
    case TELA_RET_OK:
      return NEX_RET_OK;
    case TELA_RET_TIMEOUT:
      return NEX_RET_TIMEOUT;
    case TELA_RET_UNSUPPORTED:
      return NEX_RET_UNSUPPORTED;
    default:
      corva_reset_error();
      return NEX_RET_ERROR;
  }
}

nex_ret_t nex_publisher_get_subscription_count(
  const nex_publisher_t * publisher, size_t * subscription_count)
{
  if (!nex_publisher_is_valid(publisher)) {
    return NEX_RET_PUBLISHER_INVALID;
  }
  if (subscription_count == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return nex_convert_tela_ret_to_nex_ret(tela_publisher_count_matched_subscriptions(
    publisher->impl->tela_publisher, subscription_count));
}

bool nex_publisher_can_loan_messages(const nex_publisher_t * publisher)
{
  if (!nex_publisher_is_valid(publisher)) {
    return false;
  }
  // Loans are refused only when the setting was read and says so. If reading it fails, the answer
  // falls through to the middleware's own flag.
  bool disabled = false;
  if (nex_get_disable_loaned_message(&disabled) == NEX_RET_OK && disabled) {
    return false;
  }
  return publisher->impl->tela_publisher->can_loan_messages;
}

}  // extern "C"
