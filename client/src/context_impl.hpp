#ifndef NEX__SRC__CONTEXT_IMPL_HPP_
#define NEX__SRC__CONTEXT_IMPL_HPP_

#include <cstdint>

#include "corva/allocator.h"
#include "nex/context.h"
#include "nex/init_options.h"
#include "tela/types.h"

// Allocated by nex_init with the init options' allocator; every other
// allocation of the context goes through the same allocator.
struct nex_context_impl_s
{
  corva_allocator_t allocator;
  // The context's own deep copy of the options given to nex_init.
  nex_init_options_t init_options;
  int64_t argc;
  // argc owned copies, or null when no arguments were given. Only stored.
  char ** argv;
  // Its implementation identifier is set while the middleware context is
  // initialised and not shut down.
  tela_context_t tela_context;
};

namespace nex_detail
{

// The next instance id is this value plus one (1 after the largest value).
// Tests move the counter to reach its wrap.
uint32_t instance_id_counter();
void set_instance_id_counter(uint32_t value);

}  // namespace nex_detail

#endif  // NEX__SRC__CONTEXT_IMPL_HPP_
