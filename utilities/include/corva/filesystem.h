#ifndef CORVA__FILESYSTEM_H_
#define CORVA__FILESYSTEM_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "corva/allocator.h"
#include "corva/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* This configuration neither reads nor writes a file system: every service
 * below ignores its arguments and reports failure (false, null, 0 or
 * CORVA_RET_ERROR), and the callers take that road. */

/* A directory iteration; never produced in this configuration. */
typedef struct corva_dir_iter_s
{
  const char * entry_name;
  corva_allocator_t allocator;
  void * state;
} corva_dir_iter_t;

bool corva_get_cwd(char * buffer, size_t max_length);
bool corva_is_directory(const char * abs_path);
bool corva_is_file(const char * abs_path);
bool corva_exists(const char * abs_path);
bool corva_is_readable(const char * abs_path);
bool corva_is_writable(const char * abs_path);
bool corva_is_readable_and_writable(const char * abs_path);

char * corva_join_path(
  const char * left_hand_path, const char * right_hand_path, corva_allocator_t allocator);
char * corva_to_native_path(const char * path, corva_allocator_t allocator);
char * corva_expand_user(const char * path, corva_allocator_t allocator);

bool corva_mkdir(const char * abs_path);

corva_ret_t corva_calculate_directory_size(
  const char * directory_path, uint64_t * size, corva_allocator_t allocator);
corva_ret_t corva_calculate_directory_size_with_recursion(
  const char * directory_path, size_t max_depth, uint64_t * size, corva_allocator_t allocator);

corva_dir_iter_t * corva_dir_iter_start(const char * directory_path, corva_allocator_t allocator);
bool corva_dir_iter_next(corva_dir_iter_t * iter);
void corva_dir_iter_end(corva_dir_iter_t * iter);

size_t corva_get_file_size(const char * file_path);

#ifdef __cplusplus
}
#endif

#endif /* CORVA__FILESYSTEM_H_ */
