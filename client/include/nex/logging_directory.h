#ifndef NEX__LOGGING_DIRECTORY_H_
#define NEX__LOGGING_DIRECTORY_H_

/* The directory for log files, from "ZAL_LOG_DIR" or else "ZAL_HOME". */

#include <stdint.h>

#include "corva/allocator.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The logging directory query has codes of its own. */
typedef int32_t nex_logging_ret_t;
#define NEX_LOGGING_RET_OK 0
#define NEX_LOGGING_RET_ERROR 2
#define NEX_LOGGING_RET_INVALID_ARGUMENT 11

/* The log directory: "ZAL_LOG_DIR" when non-empty, otherwise "ZAL_HOME" (by
 * default "~" joined with ".zal") joined with "log"; a leading "~" is expanded
 * to the user's home and the result made a native path. *directory must be
 * null on entry and receives a new text allocated with `allocator`, which the
 * caller frees with it. Returns NEX_LOGGING_RET_INVALID_ARGUMENT for a null
 * output, an output that already holds a text, or an invalid allocator;
 * NEX_LOGGING_RET_ERROR when memory runs out or a path step fails (always on
 * targets without a file system), with *directory still null. */
nex_logging_ret_t nex_logging_get_logging_directory(
  corva_allocator_t allocator, char ** directory);

#ifdef __cplusplus
}
#endif

#endif /* NEX__LOGGING_DIRECTORY_H_ */
