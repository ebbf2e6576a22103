/*
 * Creates, checks and releases a caller-held array of endpoint infos whose block comes from an
 * allocator the caller passes. A record starts as size 0 with a null pointer, is filled by init,
 * and returns to that state through fini, which takes the allocator again because the record does
 * not keep it. Init puts every info in its zero state, so fini can walk all of them even if no
 * text was ever set.
 */
#include "tela/topic_endpoint_info_array.h"

#include "owned_memory.hpp"

extern "C" {

tela_topic_endpoint_info_array_t tela_get_zero_initialized_topic_endpoint_info_array(void)
{
  return tela_topic_endpoint_info_array_t{0, nullptr};
}

tela_ret_t tela_topic_endpoint_info_array_check_zero(
  tela_topic_endpoint_info_array_t * topic_endpoint_info_array)
{
  if (topic_endpoint_info_array == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (topic_endpoint_info_array->size != 0 || topic_endpoint_info_array->info_array != nullptr) {
    return TELA_RET_ERROR;
  }
  return TELA_RET_OK;
}

tela_ret_t tela_topic_endpoint_info_array_init_with_size(
  tela_topic_endpoint_info_array_t * topic_endpoint_info_array,
  size_t size,
  corva_allocator_t * allocator)
{
  if (topic_endpoint_info_array == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  auto * infos = static_cast<tela_topic_endpoint_info_t *>(
    tela_detail::allocate_array(*allocator, size, sizeof(tela_topic_endpoint_info_t)));
  // A null block counts as a failure for size 0 too, and the record is then left untouched.
  if (infos == nullptr) {
    return TELA_RET_BAD_ALLOC;
  }
  for (size_t i = 0; i < size; ++i) {
    infos[i] = tela_get_zero_initialized_topic_endpoint_info();
  }
  topic_endpoint_info_array->info_array = infos;
  topic_endpoint_info_array->size = size;
  return TELA_RET_OK;
}

tela_ret_t tela_topic_endpoint_info_array_fini(
  tela_topic_endpoint_info_array_t * topic_endpoint_info_array, corva_allocator_t * allocator)
{
  if (topic_endpoint_info_array == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  tela_topic_endpoint_info_t * infos = topic_endpoint_info_array->info_array;
  if (infos != nullptr) {
    // The texts owned by each info go first, since the block that holds their pointers is freed
    // afterwards.
    for (size_t i = 0; i < topic_endpoint_info_array->size; ++i) {
      const tela_ret_t ret = tela_topic_endpoint_info_fini(&infos[i], allocator);
      if (ret != TELA_RET_OK) {
        return ret;
      }
    }
    allocator->deallocate(infos, allocator->state);
  }
  topic_endpoint_info_array->info_array = nullptr;
  topic_endpoint_info_array->size = 0;
  return TELA_RET_OK;
}

}  // extern "C"
