/*
 * Supplies default node options, copies them and checks them at the end of their life.
 */
#include "nex/node_options.h"

#include <cstring>

extern "C" {

nex_node_options_t nex_node_get_default_options(void)
{
  nex_node_options_t options;
  // Zeroing first gives a defined value to any field not assigned below.
  std::memset(&options, 0, sizeof(options));
  options.allocator = corva_get_default_allocator();
  options.reserved_setting_a = true;
  options.reserved_setting_b = false;
  return options;
}

nex_ret_t nex_node_options_copy(const nex_node_options_t * options, nex_node_options_t * options_out)
{
  // Copying options onto themselves is rejected, not treated as a no-op.
  if (options == nullptr || options_out == nullptr || options == options_out) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *options_out = *options;
  return NEX_RET_OK;
}

nex_ret_t nex_node_options_fini(nex_node_options_t * options)
{
  // Nothing is freed here; only the allocator is checked.
  if (options == nullptr || !corva_allocator_is_valid(&options->allocator)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return NEX_RET_OK;
}

}  // extern "C"
