#ifndef NEX__SECURITY_H_
#define NEX__SECURITY_H_

/* Security settings of a participant, read from the environment:
 * "ZAL_SECURITY_ENABLE" (on exactly for "true"), "ZAL_SECURITY_STRATEGY"
 * (enforce exactly for "Enforce"), "ZAL_SECURITY_KEYSTORE" (the keystore root)
 * and "ZAL_SECURITY_ENCLAVE_OVERRIDE" (an enclave name used instead of the one
 * asked for). Reading the environment fails only for a null argument, so no
 * code below stands for an unreadable environment. */

#include <stdbool.h>

#include "corva/allocator.h"
#include "nex/types.h"
#include "tela/security_options.h"

#ifdef __cplusplus
extern "C" {
#endif

/* NEX_RET_INVALID_ARGUMENT for a null output, else NEX_RET_OK. */
nex_ret_t nex_security_enabled(bool * use_security);

/* TELA_SECURITY_ENFORCEMENT_ENFORCE for "Enforce", permissive for anything
 * else. NEX_RET_INVALID_ARGUMENT for a null output, else NEX_RET_OK. */
nex_ret_t nex_get_enforcement_policy(tela_security_enforcement_policy_t * policy);

/* The keystore directory of the enclave: the keystore root joined with
 * "enclaves" and the enclave name (without its leading '/'), which must be an
 * existing directory. The name used (the override when one is set) must pass
 * nex_validate_enclave_name, so no name can lead out of the keystore. Returns a
 * new text allocated with *allocator that the caller frees with it, or null:
 * for a null name or an invalid allocator, without keystore, for a name that
 * does not validate, when memory runs out, and when the directory does not
 * exist (always on targets without a file system). */
char * nex_get_secure_root(const char * name, const corva_allocator_t * allocator);

/* Fills the options from the environment. Security off: permissive, root path
 * left alone, NEX_RET_OK. Security on: the enforcement policy, and the secure
 * root of the enclave as root path (a new text from *allocator; the caller
 * passes options without a root path). Without a secure root: NEX_RET_ERROR
 * when enforcing, NEX_RET_OK with no root path when permissive.
 * NEX_RET_INVALID_ARGUMENT for a null output. */
nex_ret_t nex_get_security_options_from_environment(
  const char * name,
  const corva_allocator_t * allocator,
  tela_security_options_t * security_options);

#ifdef __cplusplus
}
#endif

#endif /* NEX__SECURITY_H_ */
