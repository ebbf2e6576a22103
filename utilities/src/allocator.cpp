#include "corva/allocator.h"

#include <cstdlib>

namespace
{

void * heap_allocate(size_t size, void *) { return std::malloc(size); }
void heap_deallocate(void * pointer, void *) { std::free(pointer); }
// realloc to zero bytes may free the block and answer null, which every caller
// (corva_reallocf first) reads as "failed, old block kept": ask for one byte.
void * heap_reallocate(void * pointer, size_t size, void *)
{
  return std::realloc(pointer, size == 0 ? 1 : size);
}
void * heap_zero_allocate(size_t count, size_t element_size, void *)
{
  return std::calloc(count, element_size);
}

// Constant-initialised: the default allocator is usable before any start-up
// code runs, including from other libraries' load-time initialisers.

corva_allocator_t g_default_allocator = {
  heap_allocate, heap_deallocate, heap_reallocate, heap_zero_allocate, nullptr};

}  // namespace

extern "C" {

corva_allocator_t corva_get_zero_initialized_allocator(void)
{
  return corva_allocator_t{nullptr, nullptr, nullptr, nullptr, nullptr};
}

corva_allocator_t corva_get_default_allocator(void) { return g_default_allocator; }

bool corva_allocator_is_valid(const corva_allocator_t * allocator)
{
  return allocator != nullptr && allocator->allocate != nullptr &&
         allocator->deallocate != nullptr && allocator->reallocate != nullptr &&
         allocator->zero_allocate != nullptr;
}

bool corva_set_default_allocator(const corva_allocator_t * allocator)
{
  if (!corva_allocator_is_valid(allocator)) {
    return false;
  }
  g_default_allocator.allocate = allocator->allocate;
  g_default_allocator.deallocate = allocator->deallocate;
  g_default_allocator.reallocate = allocator->reallocate;
  g_default_allocator.zero_allocate = allocator->zero_allocate;
  g_default_allocator.state = nullptr;
  return true;
}

void * corva_reallocf(void * pointer, size_t size, corva_allocator_t * allocator)
{
  if (!corva_allocator_is_valid(allocator)) {
    return nullptr;
  }
  void * result = allocator->reallocate(pointer, size, allocator->state);
  if (result == nullptr) {
    allocator->deallocate(pointer, allocator->state);
  }
  return result;
}

}  // extern "C"
