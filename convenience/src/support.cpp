// The support record: context, allocator and steady clock in one call, and
// the millisecond sleep.

#include "nexa/support.h"

#include <cstdint>

#include "corva/error_handling.h"
#include "platform.hpp"

namespace
{

// Starts the context with `options`, then the clock. The error state is
// cleared on failure.
nex_ret_t start(
  nexa_support_t * support, int argc, char const * const * argv,
  const nex_init_options_t * options, corva_allocator_t * allocator)
{
  support->context = nex_get_zero_initialized_context();
  nex_ret_t ret = nex_init(argc, argv, options, &support->context);
  if (ret == NEX_RET_OK) {
    support->allocator = allocator;
    ret = nex_clock_init(NEX_CLOCK_TYPE_STEADY_TIME, &support->clock, allocator);
  }
  if (ret != NEX_RET_OK) {
    corva_reset_error();
  }
  return ret;
}

}  // namespace

extern "C" {

nex_ret_t nexa_support_init(
  nexa_support_t * support, int argc, char const * const * argv, corva_allocator_t * allocator)
{
  if (allocator == nullptr || support == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  nex_init_options_t options = nex_get_zero_initialized_init_options();
  const nex_ret_t options_ret = nex_init_options_init(&options, *allocator);
  if (options_ret != NEX_RET_OK) {
    corva_reset_error();
    return options_ret;
  }
  const nex_ret_t ret = start(support, argc, argv, &options, allocator);
  // The context holds its own copy of the options; a failure to release
  // ours changes nothing for the caller.
  if (nex_init_options_fini(&options) != NEX_RET_OK) {
    corva_reset_error();
  }
  return ret;
}

nex_ret_t nexa_support_init_with_options(
  nexa_support_t * support, int argc, char const * const * argv, nex_init_options_t * init_options,
  corva_allocator_t * allocator)
{
  if (allocator == nullptr || init_options == nullptr || support == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return start(support, argc, argv, init_options, allocator);
}

nex_ret_t nexa_support_fini(nexa_support_t * support)
{
  if (support == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  bool failed = false;
  auto step = [&failed](nex_ret_t ret) {
      if (ret != NEX_RET_OK) {
        corva_reset_error();
        failed = true;
      }
    };
  step(nex_clock_fini(&support->clock));
  step(nex_shutdown(&support->context));
  step(nex_context_fini(&support->context));
  return failed ? NEX_RET_ERROR : NEX_RET_OK;
}

int nexa_sleep_ms(uint32_t milliseconds)
{
  return nexa_detail::sleep_us(static_cast<uint64_t>(milliseconds) * 1000u);
}

}  // extern "C"
