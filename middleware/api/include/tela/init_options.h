#ifndef TELA__INIT_OPTIONS_H_
#define TELA__INIT_OPTIONS_H_

#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "tela/security_options.h"

#ifdef __cplusplus
extern "C" {
#endif

/* domain_id of init options that leave the domain to the environment. */
#define TELA_DEFAULT_DOMAIN_ID SIZE_MAX

typedef int32_t tela_localhost_only_t;
enum
{
  TELA_LOCALHOST_ONLY_DEFAULT = 0,
  TELA_LOCALHOST_ONLY_ENABLED = 1,
  TELA_LOCALHOST_ONLY_DISABLED = 2
};

/* The implementation's own part of the init options; the middleware
 * implementation defines struct tela_init_options_impl_s. */
typedef struct tela_init_options_impl_s tela_init_options_impl_t;

typedef struct tela_init_options_s
{
  uint64_t instance_id;
  /* Set by the implementation's init; null in the zero value. */
  const char * implementation_identifier;
  /* TELA_DEFAULT_DOMAIN_ID: not set. */
  size_t domain_id;
  tela_security_options_t security_options;
  tela_localhost_only_t localhost_only;
  /* Owned text, or null. */
  char * enclave;
  corva_allocator_t allocator;
  tela_init_options_impl_t * impl;
} tela_init_options_t;

/* Every field zero or null, except domain_id (TELA_DEFAULT_DOMAIN_ID) and the
 * default security options. */
tela_init_options_t tela_get_zero_initialized_init_options(void);

#ifdef __cplusplus
}
#endif

#endif /* TELA__INIT_OPTIONS_H_ */
