/*
 * Manages a list of names paired with an array of string arrays, where types[i] belongs to the
 * name at index i. Init makes the names first and the types block second; fini goes the other way,
 * because the names array holds both the allocator and the count that freeing the types needs.
 */
#include "tela/names_and_types.h"

#include "owned_memory.hpp"

extern "C" {

tela_names_and_types_t tela_get_zero_initialized_names_and_types(void)
{
  return tela_names_and_types_t{corva_get_zero_initialized_string_array(), nullptr};
}

tela_ret_t tela_names_and_types_check_zero(tela_names_and_types_t * names_and_types)
{
  // A null pointer and a record that is not zero give the same code, so a caller cannot tell them
  // apart.
  if (names_and_types == nullptr || names_and_types->names.size != 0 ||
    names_and_types->names.data != nullptr || names_and_types->types != nullptr)
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  return TELA_RET_OK;
}

tela_ret_t tela_names_and_types_init(
  tela_names_and_types_t * names_and_types, size_t size, corva_allocator_t * allocator)
{
  if (names_and_types == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The types block is size string arrays; refuse a size whose block would wrap
  // before the names are made.
  if (!tela_detail::fits(size, sizeof(corva_string_array_t))) {
    return TELA_RET_BAD_ALLOC;
  }
  const corva_ret_t names_ret = corva_string_array_init(&names_and_types->names, size, allocator);
  if (names_ret != CORVA_RET_OK) {
    return tela_convert_corva_ret_to_tela_ret(names_ret);
  }
  names_and_types->types = static_cast<corva_string_array_t *>(
    allocator->zero_allocate(size, sizeof(corva_string_array_t), allocator->state));
  // An allocator may answer an empty request with null, so null is a failure only when size is not
  // 0. The names are released then, so a failed init keeps no memory.
  if (names_and_types->types == nullptr && size != 0) {
    (void)corva_string_array_fini(&names_and_types->names);
    return TELA_RET_BAD_ALLOC;
  }
  return TELA_RET_OK;
}

tela_ret_t tela_names_and_types_fini(tela_names_and_types_t * names_and_types)
{
  if (names_and_types == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (names_and_types->types != nullptr) {
    const corva_allocator_t * allocator = &names_and_types->names.allocator;
    if (!corva_allocator_is_valid(allocator)) {
      return TELA_RET_INVALID_ARGUMENT;
    }
    // An error here returns at once, with the types block and the names still in place.
    for (size_t i = 0; i < names_and_types->names.size; ++i) {
      const corva_ret_t ret = corva_string_array_fini(&names_and_types->types[i]);
      if (ret != CORVA_RET_OK) {
        return tela_convert_corva_ret_to_tela_ret(ret);
      }
    }
    allocator->deallocate(names_and_types->types, allocator->state);
    // Cleared so that a later fini skips the freed block.
    names_and_types->types = nullptr;
  }
  return tela_convert_corva_ret_to_tela_ret(corva_string_array_fini(&names_and_types->names));
}

}  // extern "C"
