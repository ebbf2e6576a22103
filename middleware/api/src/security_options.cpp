/*
 * Copies, changes and releases security options, which own their root path text. The options do
 * not store an allocator, so each call must be given the one that the present text came from. Both
 * copy and set_root_path duplicate the new text before they free the old one.
 */
#include "tela/security_options.h"

#include "corva/strdup.h"
#include "owned_memory.hpp"

extern "C" {

tela_ret_t tela_security_options_copy(
  const tela_security_options_t * source,
  const corva_allocator_t * allocator,
  tela_security_options_t * destination)
{
  if (source == nullptr || destination == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The copy is made before the old text is freed, so a failure leaves the
  // destination as it was and a copy onto itself reads live memory.
  char * root_path = nullptr;
  // A source without a root path is valid: root_path stays null, and the destination's old path is
  // freed and cleared.
  if (source->security_root_path != nullptr) {
    root_path = corva_strdup(source->security_root_path, *allocator);
    if (root_path == nullptr) {
      return TELA_RET_BAD_ALLOC;
    }
  }
  tela_detail::free_text(*allocator, destination->security_root_path);
  destination->security_root_path = root_path;
  destination->enforce_security = source->enforce_security;
  return TELA_RET_OK;
}

tela_ret_t tela_security_options_set_root_path(
  const char * security_root_path,
  const corva_allocator_t * allocator,
  tela_security_options_t * security_options)
{
  if (security_root_path == nullptr || security_options == nullptr ||
    !corva_allocator_is_valid(allocator))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // As in the copy, duplicating first lets the caller pass the options' own path and keeps the old
  // one on failure. enforce_security is not touched.
  char * root_path = corva_strdup(security_root_path, *allocator);
  if (root_path == nullptr) {
    return TELA_RET_BAD_ALLOC;
  }
  tela_detail::free_text(*allocator, security_options->security_root_path);
  security_options->security_root_path = root_path;
  return TELA_RET_OK;
}

tela_ret_t tela_security_options_fini(
  tela_security_options_t * security_options, const corva_allocator_t * allocator)
{
  if (security_options == nullptr || !corva_allocator_is_valid(allocator)) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The reset that follows clears the freed pointer, so a second fini finds no text to free.
  tela_detail::free_text(*allocator, security_options->security_root_path);
  *security_options = tela_get_zero_initialized_security_options();
  return TELA_RET_OK;
}

}  // extern "C"
