/*
 * Implements a growable array of fixed-size elements that are copied in and out as raw bytes. The
 * public handle holds one pointer to a private record, and operations on an existing list pass
 * check_list before they touch that record. Init builds the record and stores the element size and
 * a copy of the allocator in it; the other functions work from those stored values. Elements are
 * not constructed or destroyed, so whatever they point to stays the caller's concern.
 */
#include "corva/array_list.h"

#include <cstring>

#include "checked_size.hpp"

struct corva_array_list_impl_s
{
  // Slots 0 to size - 1 hold elements; size never exceeds capacity, and slots from size on have no
  // meaning.
  size_t size;
  // Counted in elements and never zero: init refuses zero, and growth by doubling depends on that.
  size_t capacity;
  void * list;
  size_t data_size;
  corva_allocator_t allocator;
};

namespace
{

using Impl = corva_array_list_impl_s;

// Does no bounds check, since add passes index == size to address the first free slot. With 8-byte
// elements, index 3 lies 24 bytes into the block.
unsigned char * element_at(const Impl * impl, size_t index)
{
  return static_cast<unsigned char *>(impl->list) + index * impl->data_size;
}

// 11 for a null handle, 13 for a zero one, 0 when the list can be used.
corva_ret_t check_list(const corva_array_list_t * array_list)
{
  if (array_list == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  if (array_list->impl == nullptr) {
    return CORVA_RET_NOT_INITIALIZED;
  }
  return CORVA_RET_OK;
}

}  // namespace

extern "C" {

corva_array_list_t corva_get_zero_initialized_array_list(void)
{
  return corva_array_list_t{nullptr};
}

corva_ret_t corva_array_list_init(
  corva_array_list_t * array_list, size_t initial_capacity, size_t data_size,
  const corva_allocator_t * allocator)
{
  // The handle must be zero-initialised: a non-null impl is taken for a live list and refused, so
  // its blocks are not lost.
  if (array_list == nullptr || !corva_allocator_is_valid(allocator) || initial_capacity == 0 ||
    data_size == 0 || array_list->impl != nullptr)
  {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  size_t block_size = 0;
  if (!corva_detail::checked_multiply(initial_capacity, data_size, &block_size)) {
    return CORVA_RET_BAD_ALLOC;
  }
  Impl * impl = static_cast<Impl *>(allocator->allocate(sizeof(Impl), allocator->state));
  if (impl == nullptr) {
    return CORVA_RET_BAD_ALLOC;
  }
  impl->list = allocator->allocate(block_size, allocator->state);
  if (impl->list == nullptr) {
    // The handle does not point to the record yet, so fini could not free it later.
    allocator->deallocate(impl, allocator->state);
    return CORVA_RET_BAD_ALLOC;
  }
  impl->size = 0;
  impl->capacity = initial_capacity;
  impl->data_size = data_size;
  impl->allocator = *allocator;
  // Set last, so a failed init leaves the handle zero and can be retried.
  array_list->impl = impl;
  return CORVA_RET_OK;
}

corva_ret_t corva_array_list_fini(corva_array_list_t * array_list)
{
  corva_ret_t ret = check_list(array_list);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  Impl * impl = array_list->impl;
  // Copied out because the record that holds the allocator is itself freed through it.
  corva_allocator_t allocator = impl->allocator;
  allocator.deallocate(impl->list, allocator.state);
  allocator.deallocate(impl, allocator.state);
  // A second fini then reports a list that is not initialised instead of freeing twice, and init
  // accepts the handle again.
  array_list->impl = nullptr;
  return CORVA_RET_OK;
}

corva_ret_t corva_array_list_add(corva_array_list_t * array_list, const void * data)
{
  corva_ret_t ret = check_list(array_list);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (data == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  Impl * impl = array_list->impl;
  if (impl->size == impl->capacity) {
    size_t new_capacity = 0;
    size_t block_size = 0;
    // Both products are checked before anything changes. A full list of 4 elements of 8 bytes asks
    // for 8 slots and 64 bytes.
    if (!corva_detail::checked_multiply(impl->capacity, 2, &new_capacity) ||
      !corva_detail::checked_multiply(new_capacity, impl->data_size, &block_size))
    {
      return CORVA_RET_BAD_ALLOC;
    }
    // Plain reallocate, not reallocf: a failed growth must leave the list as
    // it was.
    void * grown = impl->allocator.reallocate(impl->list, block_size, impl->allocator.state);
    if (grown == nullptr) {
      return CORVA_RET_BAD_ALLOC;
    }
    impl->list = grown;
    impl->capacity = new_capacity;
  }
  std::memcpy(element_at(impl, impl->size), data, impl->data_size);
  impl->size += 1;
  return CORVA_RET_OK;
}

corva_ret_t corva_array_list_set(corva_array_list_t * array_list, size_t index, const void * data)
{
  corva_ret_t ret = check_list(array_list);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  Impl * impl = array_list->impl;
  // Only existing elements can be replaced; index == size is refused, as appending is the work of
  // add.
  if (data == nullptr || index >= impl->size) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  std::memcpy(element_at(impl, index), data, impl->data_size);
  return CORVA_RET_OK;
}

corva_ret_t corva_array_list_get(const corva_array_list_t * array_list, size_t index, void * data)
{
  corva_ret_t ret = check_list(array_list);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  const Impl * impl = array_list->impl;
  if (data == nullptr || index >= impl->size) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  std::memcpy(data, element_at(impl, index), impl->data_size);
  return CORVA_RET_OK;
}

corva_ret_t corva_array_list_remove(corva_array_list_t * array_list, size_t index)
{
  corva_ret_t ret = check_list(array_list);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  Impl * impl = array_list->impl;
  if (index >= impl->size) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  // Removing index 1 of 5 leaves 3 elements to move down one slot. The two ranges overlap, hence
  // memmove; capacity does not shrink.
  size_t after = impl->size - index - 1;
  if (after > 0) {
    std::memmove(element_at(impl, index), element_at(impl, index + 1), after * impl->data_size);
  }
  impl->size -= 1;
  return CORVA_RET_OK;
}

corva_ret_t corva_array_list_get_size(const corva_array_list_t * array_list, size_t * size)
{
  corva_ret_t ret = check_list(array_list);
  if (ret != CORVA_RET_OK) {
    return ret;
  }
  if (size == nullptr) {
    return CORVA_RET_INVALID_ARGUMENT;
  }
  *size = array_list->impl->size;
  return CORVA_RET_OK;
}

}  // extern "C"
