#ifndef NEX__SRC__GUARD_CONDITION_IMPL_HPP_
#define NEX__SRC__GUARD_CONDITION_IMPL_HPP_

#include "nex/guard_condition.h"
#include "tela/types.h"

// Allocated and freed with the allocator of its options.
struct nex_guard_condition_impl_s
{
  tela_guard_condition_t * tela_guard_condition;
  // True when this guard condition created the middleware one and destroys it.
  bool owns_tela_guard_condition;
  nex_guard_condition_options_t options;
};

#endif  // NEX__SRC__GUARD_CONDITION_IMPL_HPP_
