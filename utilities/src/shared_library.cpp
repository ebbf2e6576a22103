#include "corva/shared_library.h"

// Nothing is loaded at run time on small targets: every service but the
// zero record and the loaded check answers failure.

extern "C" {

corva_shared_library_t corva_get_zero_initialized_shared_library(void)
{
  corva_shared_library_t lib;
  lib.lib_pointer = nullptr;
  lib.library_path = nullptr;
  lib.allocator = corva_get_zero_initialized_allocator();
  return lib;
}

corva_ret_t corva_load_shared_library(corva_shared_library_t *, const char *, corva_allocator_t)
{
  return CORVA_RET_ERROR;
}

void * corva_get_symbol(const corva_shared_library_t *, const char *) { return nullptr; }

bool corva_has_symbol(const corva_shared_library_t *, const char *) { return false; }

corva_ret_t corva_unload_shared_library(corva_shared_library_t *) { return CORVA_RET_ERROR; }

corva_ret_t corva_get_platform_library_name(const char *, char *, unsigned int, bool)
{
  return CORVA_RET_ERROR;
}

bool corva_is_shared_library_loaded(const corva_shared_library_t * lib)
{
  return lib != nullptr && lib->lib_pointer != nullptr;
}

}  // extern "C"
