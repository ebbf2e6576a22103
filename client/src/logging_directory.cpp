/*
 * Works out the directory for log files from the environment and returns it as a text the caller
 * owns. A non-empty ZAL_LOG_DIR wins; otherwise "log" is joined to ZAL_HOME, or to "~/.zal" when
 * that is empty too. Either result then has its user part expanded and its separators made native.
 */
#include "nex/logging_directory.h"

#include "corva/filesystem.h"
#include "corva/strdup.h"
#include "environment.hpp"
#include "owned_text.hpp"

using nex_detail::OwnedText;
using nex_detail::read_env;

extern "C" {

nex_logging_ret_t nex_logging_get_logging_directory(
  corva_allocator_t allocator, char ** directory)
{
  // The output must hold null on entry, so an earlier text is not overwritten and lost.
  if (directory == nullptr || *directory != nullptr || !corva_allocator_is_valid(&allocator)) {
    return NEX_LOGGING_RET_INVALID_ARGUMENT;
  }
  const char * log_dir = nullptr;
  if (!read_env("ZAL_LOG_DIR", &log_dir)) {
    return NEX_LOGGING_RET_ERROR;
  }
  OwnedText path(nullptr, allocator);
  if (log_dir[0] != '\0') {
    path.reset(corva_strdup(log_dir, allocator));
    if (path.empty()) {
      return NEX_LOGGING_RET_ERROR;
    }
  } else {
    const char * home_value = nullptr;
    if (!read_env("ZAL_HOME", &home_value)) {
      return NEX_LOGGING_RET_ERROR;
    }
    OwnedText home(
      home_value[0] != '\0' ?
      corva_strdup(home_value, allocator) : corva_join_path("~", ".zal", allocator),
      allocator);
    if (home.empty()) {
      return NEX_LOGGING_RET_ERROR;
    }
    path.reset(corva_join_path(home.get(), "log", allocator));
    if (path.empty()) {
      return NEX_LOGGING_RET_ERROR;
    }
  }
  // The argument is evaluated before reset frees the old text, so reading path here is sound.
  path.reset(corva_expand_user(path.get(), allocator));
  if (path.empty()) {
    return NEX_LOGGING_RET_ERROR;
  }
  path.reset(corva_to_native_path(path.get(), allocator));
  if (path.empty()) {
    return NEX_LOGGING_RET_ERROR;
  }
  *directory = path.release();
  return NEX_LOGGING_RET_OK;
}

}  // extern "C"
