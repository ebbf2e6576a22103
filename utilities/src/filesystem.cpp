/*
 * Answers the whole file system interface with fixed results: no function reads its arguments,
 * allocates memory or keeps state.
 */
#include "corva/filesystem.h"

// Small targets have no file system to offer: every service answers failure,
// and the security settings and the logging directory take their fallback.

extern "C" {

// The buffer is not written, so it must not be read after this answer.
bool corva_get_cwd(char *, size_t) { return false; }
bool corva_is_directory(const char *) { return false; }
bool corva_is_file(const char *) { return false; }
bool corva_exists(const char *) { return false; }
bool corva_is_readable(const char *) { return false; }
bool corva_is_writable(const char *) { return false; }
bool corva_is_readable_and_writable(const char *) { return false; }

// Null leaves the caller nothing to free.
char * corva_join_path(const char *, const char *, corva_allocator_t) { return nullptr; }
char * corva_to_native_path(const char *, corva_allocator_t) { return nullptr; }
char * corva_expand_user(const char *, corva_allocator_t) { return nullptr; }

bool corva_mkdir(const char *) { return false; }

// The size output stays untouched; read it only after checking the return code.
corva_ret_t corva_calculate_directory_size(const char *, uint64_t *, corva_allocator_t)
{
  return CORVA_RET_ERROR;
}

corva_ret_t corva_calculate_directory_size_with_recursion(
  const char *, size_t, uint64_t *, corva_allocator_t)
{
  return CORVA_RET_ERROR;
}

// No iterator is handed out, so next has nothing to advance and end nothing to free.
corva_dir_iter_t * corva_dir_iter_start(const char *, corva_allocator_t) { return nullptr; }
bool corva_dir_iter_next(corva_dir_iter_t *) { return false; }
void corva_dir_iter_end(corva_dir_iter_t *) {}

// An empty file would also have size 0, so this failure cannot be recognised from the value.
size_t corva_get_file_size(const char *) { return 0; }

}  // extern "C"
