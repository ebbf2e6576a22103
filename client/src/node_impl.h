#ifndef NEX__SRC__NODE_IMPL_H_
#define NEX__SRC__NODE_IMPL_H_

#include "nex/node.h"
#include "tela/types.h"

// The node's implementation record. A node is valid only while its middleware
// node is set; the node's name and namespace are read back from the middleware
// node's record, not stored twice.
struct nex_node_impl_s
{
  tela_node_t * tela_node;
};

#endif  // NEX__SRC__NODE_IMPL_H_
