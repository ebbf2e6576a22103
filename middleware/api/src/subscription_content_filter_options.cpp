/*
 * Builds, replaces, copies and releases content filter options, which own a filter expression and
 * an array of parameter texts. Init and set check their arguments alike and both rely on
 * make_copies; init writes straight into the options, while set builds a fresh record and swaps it
 * in. Copy is a set that takes its texts from another record. The expression is freed with the
 * allocator passed in, so it must be the one that made it.
 */
#include "tela/subscription_content_filter_options.h"

#include "corva/strdup.h"
#include "owned_memory.hpp"

namespace
{

// A null argv is accepted only when argc is 0, since it is then not read. The expression is
// required even if there are no parameters.
bool arguments_valid(
  const char * filter_expression,
  size_t argc,
  const char * const * argv,
  const corva_allocator_t * allocator,
  const tela_subscription_content_filter_options_t * options)
{
  return filter_expression != nullptr && (argc == 0 || argv != nullptr) &&
         corva_allocator_is_valid(allocator) && options != nullptr;
}

// Makes copies of the expression and the parameters. On failure nothing made
// is kept and `out` is untouched.
tela_ret_t make_copies(
  const char * filter_expression,
  size_t argc,
  const char * const * argv,
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * out)
{
  // Refuses a count whose pointer array would wrap a size_t, before any memory is asked for. With
  // 8-byte pointers that starts at 2^61 entries.
  if (!tela_detail::fits(argc, sizeof(char *))) {
    return TELA_RET_BAD_ALLOC;
  }
  char * expression = corva_strdup(filter_expression, *allocator);
  if (expression == nullptr) {
    return TELA_RET_BAD_ALLOC;
  }
  // Without parameters the array stays zero-initialised and only the expression is allocated.
  corva_string_array_t parameters = corva_get_zero_initialized_string_array();
  if (argc > 0) {
    if (corva_string_array_init(&parameters, argc, allocator) != CORVA_RET_OK) {
      tela_detail::free_text(*allocator, expression);
      return TELA_RET_BAD_ALLOC;
    }
    for (size_t i = 0; i < argc; ++i) {
      parameters.data[i] = corva_strdup(argv[i], *allocator);
      // A failure part-way, say at the third of five parameters, gives up the array and the
      // expression together.
      if (parameters.data[i] == nullptr) {
        (void)corva_string_array_fini(&parameters);
        tela_detail::free_text(*allocator, expression);
        return TELA_RET_BAD_ALLOC;
      }
    }
  }
  // The output is written only here, once every copy exists.
  out->filter_expression = expression;
  out->expression_parameters = parameters;
  return TELA_RET_OK;
}

}  // namespace

extern "C" {

tela_subscription_content_filter_options_t tela_get_zero_initialized_content_filter_options(void)
{
  return tela_subscription_content_filter_options_t{
    nullptr, corva_get_zero_initialized_string_array()};
}

tela_ret_t tela_subscription_content_filter_options_init(
  const char * filter_expression,
  size_t expression_parameters_argc,
  const char * expression_parameter_argv[],
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options)
{
  if (!arguments_valid(
      filter_expression, expression_parameters_argc, expression_parameter_argv, allocator,
      options))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The old fields are overwritten without being freed, so the options must not own anything yet;
  // set is the call for options already in use.
  return make_copies(
    filter_expression, expression_parameters_argc, expression_parameter_argv, allocator, options);
}

tela_ret_t tela_subscription_content_filter_options_set(
  const char * filter_expression,
  size_t expression_parameters_argc,
  const char * expression_parameter_argv[],
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * options)
{
  if (!arguments_valid(
      filter_expression, expression_parameters_argc, expression_parameter_argv, allocator,
      options))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The new copies come first: the texts given may be the options' own, which
  // must still be readable while they are copied.
  tela_subscription_content_filter_options_t fresh =
    tela_get_zero_initialized_content_filter_options();
  const tela_ret_t ret = make_copies(
    filter_expression, expression_parameters_argc, expression_parameter_argv, allocator, &fresh);
  if (ret != TELA_RET_OK) {
    return ret;
  }
  // The old parameters go first because releasing them can fail. In that case the fresh copies are
  // dropped and the old expression is still in place.
  if (corva_string_array_fini(&options->expression_parameters) != CORVA_RET_OK) {
    (void)corva_string_array_fini(&fresh.expression_parameters);
    tela_detail::free_text(*allocator, fresh.filter_expression);
    return TELA_RET_ERROR;
  }
  tela_detail::free_text(*allocator, options->filter_expression);
  *options = fresh;
  return TELA_RET_OK;
}

tela_ret_t tela_subscription_content_filter_options_copy(
  const tela_subscription_content_filter_options_t * source,
  const corva_allocator_t * allocator,
  tela_subscription_content_filter_options_t * destination)
{
  // Only source has to be checked here, because it is read below; set checks the rest. A source
  // with a null expression, such as a zero-initialised one, is refused there. Copying a record
  // onto itself works, as set copies before it frees.
  if (source == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The entries are only read; the string array stores them as plain char *.
  const char ** parameters = const_cast<const char **>(source->expression_parameters.data);
  return tela_subscription_content_filter_options_set(
    source->filter_expression, source->expression_parameters.size, parameters, allocator,
    destination);
}

tela_ret_t tela_subscription_content_filter_options_fini(
  tela_subscription_content_filter_options_t * options, const corva_allocator_t * allocator)
{
  if (options == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  tela_detail::free_text(*allocator, options->filter_expression);
  // Cleared before the array is released, so that calling fini again after an error does not free
  // the expression twice.
  options->filter_expression = nullptr;
  if (corva_string_array_fini(&options->expression_parameters) != CORVA_RET_OK) {
    return TELA_RET_ERROR;
  }
  return TELA_RET_OK;
}

}  // extern "C"
