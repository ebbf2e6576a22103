/*
 * Hands out zero-filled memory for the API's handles and takes it back, using corva's default
 * allocator. One macro makes an allocate and a free function for each handle kind, and they all go
 * through tela_allocate and tela_free.
 */
#include "tela/allocators.h"

#include "corva/allocator.h"

namespace
{

template<typename Handle>
Handle * allocate_zeroed()
{
  return static_cast<Handle *>(tela_allocate(sizeof(Handle)));
}

}  // namespace

extern "C" {

void * tela_allocate(size_t size)
{
  // The default allocator may be replaced at any time, so it is read at each call.
  const corva_allocator_t allocator = corva_get_default_allocator();
  return allocator.zero_allocate(1, size, allocator.state);
}

void tela_free(void * pointer)
{
  // Null is ignored before the allocator is read. Any other block goes to the allocator that is
  // the default at this call.
  if (pointer == nullptr) {
    return;
  }
  const corva_allocator_t allocator = corva_get_default_allocator();
  allocator.deallocate(pointer, allocator.state);
}

// For node this gives tela_node_allocate and tela_node_free.
#define TELA_HANDLE_ALLOCATION(kind) \
  tela_ ## kind ## _t * tela_ ## kind ## _allocate(void) \
  { \
    return allocate_zeroed<tela_ ## kind ## _t>(); \
  } \
  void tela_ ## kind ## _free(tela_ ## kind ## _t * handle) \
  { \
    tela_free(handle); \
  }

TELA_HANDLE_ALLOCATION(node)
TELA_HANDLE_ALLOCATION(publisher)
TELA_HANDLE_ALLOCATION(subscription)
TELA_HANDLE_ALLOCATION(guard_condition)
TELA_HANDLE_ALLOCATION(client)
TELA_HANDLE_ALLOCATION(service)
TELA_HANDLE_ALLOCATION(wait_set)

#undef TELA_HANDLE_ALLOCATION

}  // extern "C"
