#ifndef NEX__SRC__NODE_IMPL_HPP_
#define NEX__SRC__NODE_IMPL_HPP_

#include <cstdint>

#include "nex/context.h"
#include "nex/guard_condition.h"
#include "nex/node.h"
#include "nex/node_options.h"
#include "tela/types.h"

// The node's implementation record, allocated with the options' allocator. A
// node is valid only while its middleware node is set; the node's name and
// namespace are read back from the middleware node's record, not stored twice.
struct nex_node_impl_s
{
  tela_node_t * tela_node;
  nex_node_options_t options;
  // Wraps, without owning, the middleware node's graph guard condition.
  nex_guard_condition_t * graph_guard_condition;
  char * logger_name;
  char * fq_name;
  // The instance id the context had when the middleware node was made. When
  // the context no longer carries it, the context was shut down (and maybe
  // started again), which released the middleware node and every entity on
  // it: finis must then leave the middleware alone.
  uint32_t context_instance_id;
};

namespace nex_detail
{

// Whether the middleware records of the node and its entities are still
// alive, that is the node's context was not shut down since the node was
// made. The node must be valid except context.
inline bool node_middleware_alive(const nex_node_t * node)
{
  return node->context != nullptr && node->context->instance_id != 0u &&
         node->context->instance_id == node->impl->context_instance_id;
}

}  // namespace nex_detail

#endif  // NEX__SRC__NODE_IMPL_HPP_
