#ifndef TELA__SECURITY_OPTIONS_H_
#define TELA__SECURITY_OPTIONS_H_

#include <stdint.h>

#include "corva/allocator.h"
#include "tela/ret_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t tela_security_enforcement_policy_t;
enum
{
  TELA_SECURITY_ENFORCEMENT_PERMISSIVE = 0,
  TELA_SECURITY_ENFORCEMENT_ENFORCE = 1
};

typedef struct tela_security_options_s
{
  tela_security_enforcement_policy_t enforce_security;
  /* Owned text, or null. */
  char * security_root_path;
} tela_security_options_t;

/* Permissive, no root path. */
tela_security_options_t tela_get_zero_initialized_security_options(void);
tela_security_options_t tela_get_default_security_options(void);

/* Copies the source's enforcement value and root path text (made with the
 * allocator) into the destination, freeing the destination's old text with the
 * same allocator. TELA_RET_INVALID_ARGUMENT for a null argument or an invalid
 * allocator; TELA_RET_BAD_ALLOC when the text cannot be copied, and the
 * destination keeps its old text. */
tela_ret_t tela_security_options_copy(
  const tela_security_options_t * source,
  const corva_allocator_t * allocator,
  tela_security_options_t * destination);

/* Stores a copy of the text, freeing the old one. TELA_RET_INVALID_ARGUMENT
 * for a null argument or an invalid allocator; TELA_RET_BAD_ALLOC when the
 * copy fails, and the old text stays. */
tela_ret_t tela_security_options_set_root_path(
  const char * security_root_path,
  const corva_allocator_t * allocator,
  tela_security_options_t * security_options);

/* Frees the text and clears the record. TELA_RET_INVALID_ARGUMENT for a null
 * argument or an invalid allocator. */
tela_ret_t tela_security_options_fini(
  tela_security_options_t * security_options, const corva_allocator_t * allocator);

#ifdef __cplusplus
}
#endif

#endif /* TELA__SECURITY_OPTIONS_H_ */
