#ifndef NEX__SRC__INIT_OPTIONS_IMPL_HPP_
#define NEX__SRC__INIT_OPTIONS_IMPL_HPP_

#include "corva/allocator.h"
#include "nex/init_options.h"
#include "tela/init_options.h"

// Allocated and freed with its own allocator.
struct nex_init_options_impl_s
{
  corva_allocator_t allocator;
  tela_init_options_t tela_init_options;
};

#endif  // NEX__SRC__INIT_OPTIONS_IMPL_HPP_
