#ifndef CORVA__SHARED_LIBRARY_H_
#define CORVA__SHARED_LIBRARY_H_

#include <stdbool.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A loaded library. This configuration loads none: the services below report
 * failure (CORVA_RET_ERROR, null or false). */
typedef struct corva_shared_library_s
{
  void * lib_pointer;
  char * library_path;
  corva_allocator_t allocator;
} corva_shared_library_t;

/* Null pointer and path, zero allocator. */
corva_shared_library_t corva_get_zero_initialized_shared_library(void);

corva_ret_t corva_load_shared_library(
  corva_shared_library_t * lib, const char * library_path, corva_allocator_t allocator);
void * corva_get_symbol(const corva_shared_library_t * lib, const char * symbol_name);
bool corva_has_symbol(const corva_shared_library_t * lib, const char * symbol_name);
corva_ret_t corva_unload_shared_library(corva_shared_library_t * lib);
corva_ret_t corva_get_platform_library_name(
  const char * library_name, char * library_name_platform, unsigned int buffer_size, bool debug);

/* True when the record holds a library (lib_pointer not null); false for null. */
bool corva_is_shared_library_loaded(const corva_shared_library_t * lib);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__SHARED_LIBRARY_H_ */
