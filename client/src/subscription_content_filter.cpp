/*
 * Manages content filters in two places: in subscription options, before or after creation, and in
 * separate filter records used with a live subscription. Options own a heap-allocated filter
 * record that update_options_filter creates or replaces, keeping a backup while it does so.
 * Setting a filter on a live subscription goes to the middleware first and is then mirrored into
 * the stored options. Separate records are written and finalised with the subscription's
 * allocator, so that subscription must still be valid when they are released.
 */
#include "entity_impl.hpp"
#include "nex/subscription.h"

namespace
{

// Checks from the outside in, so callers can reach both the stored options and the middleware
// handle through impl afterwards.
bool has_handle(const nex_subscription_t * subscription)
{
  return subscription != nullptr && subscription->impl != nullptr &&
         subscription->impl->tela_subscription != nullptr;
}

// Finalises a content-filter record; NEX_RET_OK or the converted failure.
nex_ret_t fini_filter(
  tela_subscription_content_filter_options_t * filter, const corva_allocator_t & allocator)
{
  const tela_ret_t ret = tela_subscription_content_filter_options_fini(filter, &allocator);
  if (ret != TELA_RET_OK) {
    // Drops the error text because the converted code is what callers get, and some of them ignore
    // even that while cleaning up after an earlier failure.
    corva_reset_error();
    return nex_convert_tela_ret_to_nex_ret(ret);
  }
  return NEX_RET_OK;
}

// Replaces the filter held by `options` (or gives it a first one) with the
// expression and parameters; on failure the options keep what they held.
nex_ret_t update_options_filter(
  const char * filter_expression, size_t argc, const char * argv[],
  nex_subscription_options_t * options)
{
  // A copy of the allocator taken from the options; the new record and its contents come from it,
  // so nex_subscription_options_fini can release them through the same options.
  const corva_allocator_t allocator = options->allocator;
  tela_subscription_content_filter_options_t * held =
    options->tela_subscription_options.content_filter_options;
  // The first filter is built completely before the options point to it, so a failure on this path
  // leaves them with no filter at all.
  if (held == nullptr) {
    void * memory = allocator.allocate(
      sizeof(tela_subscription_content_filter_options_t), allocator.state);
    if (memory == nullptr) {
      return NEX_RET_BAD_ALLOC;
    }
    // The record is zeroed before init, so that finalising it after a failed init does not work on
    // raw memory.
    auto * fresh = static_cast<tela_subscription_content_filter_options_t *>(memory);
    *fresh = tela_get_zero_initialized_content_filter_options();
    const tela_ret_t set_ret =
      tela_subscription_content_filter_options_init(filter_expression, argc, argv, &allocator, fresh);
    if (set_ret != TELA_RET_OK) {
      corva_reset_error();
      (void)fini_filter(fresh, allocator);
      // Comes after fini_filter, which needs the record intact to release the contents. Only then
      // can the record's own memory go.
      nex_detail::free_with(allocator, fresh);
      // Reports why init failed; the outcome of the cleanup is deliberately dropped with the void
      // cast above.
      return nex_convert_tela_ret_to_nex_ret(set_ret);
    }
    options->tela_subscription_options.content_filter_options = fresh;
    return NEX_RET_OK;
  }

  // Setting may change the held record before it fails, so a deep copy is made first to restore
  // from. Starting from a zeroed record lets the failure path finalise it even if the copy broke
  // off.
  tela_subscription_content_filter_options_t backup =
    tela_get_zero_initialized_content_filter_options();
  const tela_ret_t copy_ret = tela_subscription_content_filter_options_copy(held, &allocator, &backup);
  if (copy_ret != TELA_RET_OK) {
    corva_reset_error();
    (void)fini_filter(&backup, allocator);
    return nex_convert_tela_ret_to_nex_ret(copy_ret);
  }
  const tela_ret_t set_ret =
    tela_subscription_content_filter_options_set(filter_expression, argc, argv, &allocator, held);
  if (set_ret != TELA_RET_OK) {
    corva_reset_error();
    // Puts the old expression and parameters back into the same record. The pointer in the options
    // does not change, so whoever reads the filter through the options still finds it there.
    const tela_ret_t restore_ret =
      tela_subscription_content_filter_options_copy(&backup, &allocator, held);
    // If restoring fails as well, that code is returned instead of the one from setting, since it
    // tells the caller that the old filter could not be put back.
    if (restore_ret != TELA_RET_OK) {
      corva_reset_error();
      (void)fini_filter(&backup, allocator);
      return nex_convert_tela_ret_to_nex_ret(restore_ret);
    }
    const nex_ret_t backup_ret = fini_filter(&backup, allocator);
    // The backup is released in either case. If that works, the caller gets the original reason
    // for the refusal.
    return backup_ret != NEX_RET_OK ? backup_ret : nex_convert_tela_ret_to_nex_ret(set_ret);
  }
  return fini_filter(&backup, allocator);
}

// The checks shared by the content-filter options functions of a live
// subscription.
nex_ret_t check_subscription_filter_call(
  const nex_subscription_t * subscription, const void * options, size_t argc)
{
  // The handle is tested first, because the next condition reads the allocator through
  // subscription->impl.
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  // The limit is inclusive: a count equal to NEX_SUBSCRIPTION_CONTENT_FILTER_MAX_PARAMETERS passes
  // and one more is refused. The options pointer is only compared with null, which is why it can
  // be a void pointer.
  if (options == nullptr || !corva_allocator_is_valid(&subscription->impl->options.allocator) ||
      argc > NEX_SUBSCRIPTION_CONTENT_FILTER_MAX_PARAMETERS)
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return NEX_RET_OK;
}

// Writes the expression and parameters into a content-filter record with the
// subscription's allocator; `write` either fills a fresh record or replaces.
template<typename Write>
nex_ret_t write_subscription_filter_options(
  const nex_subscription_t * subscription, const char * filter_expression, size_t argc,
  const char * argv[], nex_subscription_content_filter_options_t * options, Write write)
{
  // Must come before the lines below, which dereference both the subscription and the options
  // without further tests.
  const nex_ret_t check = check_subscription_filter_call(subscription, options, argc);
  if (check != NEX_RET_OK) {
    return check;
  }
  const corva_allocator_t allocator = subscription->impl->options.allocator;
  // Both writers share this argument list, so init and set can be passed as plain function
  // pointers. They differ in what they expect of the record: init a fresh one, set one that may
  // already hold a filter.
  const tela_ret_t ret = write(
    filter_expression, argc, argv, &allocator, &options->tela_subscription_content_filter_options);
  if (ret != TELA_RET_OK) {
    corva_reset_error();
  }
  return nex_convert_tela_ret_to_nex_ret(ret);
}

}  // namespace

extern "C" {

nex_ret_t nex_subscription_options_set_content_filter_options(
  const char * filter_expression, size_t expression_parameters_argc,
  const char * expression_parameter_argv[], nex_subscription_options_t * options)
{
  // Validated here once, so update_options_filter can use the options, their allocator and the
  // expression directly.
  if (expression_parameters_argc > NEX_SUBSCRIPTION_CONTENT_FILTER_MAX_PARAMETERS ||
      options == nullptr || filter_expression == nullptr ||
      !corva_allocator_is_valid(&options->allocator))
  {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return update_options_filter(
    filter_expression, expression_parameters_argc, expression_parameter_argv, options);
}

nex_ret_t nex_subscription_options_fini(nex_subscription_options_t * options)
{
  if (options == nullptr || !corva_allocator_is_valid(&options->allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  tela_subscription_content_filter_options_t * held =
    options->tela_subscription_options.content_filter_options;
  // Options without a filter own nothing that needs releasing, so this is a success. It also makes
  // a second fini after a successful one harmless.
  if (held == nullptr) {
    return NEX_RET_OK;
  }
  const nex_ret_t ret = fini_filter(held, options->allocator);
  // On failure the record stays attached to the options instead of being freed, so the pointer to
  // it is not lost.
  if (ret != NEX_RET_OK) {
    return ret;
  }
  nex_detail::free_with(options->allocator, held);
  options->tela_subscription_options.content_filter_options = nullptr;
  return NEX_RET_OK;
}

nex_ret_t nex_subscription_set_content_filter(
  const nex_subscription_t * subscription,
  const nex_subscription_content_filter_options_t * options)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  if (options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_subscription_content_filter_options_t * given =
    &options->tela_subscription_content_filter_options;
  // The middleware decides first. If it refuses the filter, the function returns before the stored
  // options are touched, and they keep describing the earlier filter.
  const tela_ret_t ret =
    tela_subscription_set_content_filter(subscription->impl->tela_subscription, given);
  if (ret != TELA_RET_OK) {
    corva_reset_error();
    return nex_convert_tela_ret_to_nex_ret(ret);
  }
  // The cast changes constness only, to match the argv parameter; the strings still belong to the
  // caller's record.
  const char ** parameters = const_cast<const char **>(given->expression_parameters.data);
  // Mirrors the accepted filter into the options that nex_subscription_get_options exposes and
  // that are released together with the subscription.
  return nex_subscription_options_set_content_filter_options(
    given->filter_expression, given->expression_parameters.size, parameters,
    &subscription->impl->options);
}

nex_ret_t nex_subscription_get_content_filter(
  const nex_subscription_t * subscription, nex_subscription_content_filter_options_t * options)
{
  if (!has_handle(subscription)) {
    return NEX_RET_SUBSCRIPTION_INVALID;
  }
  // A local copy whose address can be passed on. The record is filled using the subscription's
  // allocator, so it should be released through nex_subscription_content_filter_options_fini,
  // which uses the same one.
  corva_allocator_t allocator = subscription->impl->options.allocator;
  if (options == nullptr || !corva_allocator_is_valid(&allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_ret_t ret = tela_subscription_get_content_filter(
    subscription->impl->tela_subscription, &allocator,
    &options->tela_subscription_content_filter_options);
  if (ret != TELA_RET_OK) {
    corva_reset_error();
  }
  return nex_convert_tela_ret_to_nex_ret(ret);
}

bool nex_subscription_is_cft_enabled(const nex_subscription_t * subscription)
{
  // An unusable subscription simply counts as having no filter, because a bool leaves no room for
  // an error code.
  if (!has_handle(subscription)) {
    return false;
  }
  // The middleware subscription carries its filter in its options.
  return subscription->impl->tela_subscription->options.content_filter_options != nullptr;
}

nex_subscription_content_filter_options_t
nex_get_zero_initialized_subscription_content_filter_options(void)
{
  return nex_subscription_content_filter_options_t{
    tela_get_zero_initialized_content_filter_options()};
}

nex_ret_t nex_subscription_content_filter_options_init(
  const nex_subscription_t * subscription, const char * filter_expression,
  size_t expression_parameters_argc, const char * expression_parameter_argv[],
  nex_subscription_content_filter_options_t * options)
{
  // Meant for a record from the zero-initialising function above; use the set variant to replace
  // the contents of one already in use.
  return write_subscription_filter_options(
    subscription, filter_expression, expression_parameters_argc, expression_parameter_argv,
    options, &tela_subscription_content_filter_options_init);
}

nex_ret_t nex_subscription_content_filter_options_set(
  const nex_subscription_t * subscription, const char * filter_expression,
  size_t expression_parameters_argc, const char * expression_parameter_argv[],
  nex_subscription_content_filter_options_t * options)
{
  return write_subscription_filter_options(
    subscription, filter_expression, expression_parameters_argc, expression_parameter_argv,
    options, &tela_subscription_content_filter_options_set);
}

nex_ret_t nex_subscription_content_filter_options_fini(
  const nex_subscription_t * subscription, nex_subscription_content_filter_options_t * options)
{
  // Finalising takes no parameters, so 0 is passed as the count and the limit cannot reject the
  // call.
  const nex_ret_t check = check_subscription_filter_call(subscription, options, 0u);
  if (check != NEX_RET_OK) {
    return check;
  }
  // Releases only what the record holds. The record itself is the caller's, so unlike
  // nex_subscription_options_fini nothing is freed here.
  return fini_filter(
    &options->tela_subscription_content_filter_options, subscription->impl->options.allocator);
}

}  // extern "C"
