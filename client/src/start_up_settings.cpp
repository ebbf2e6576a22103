/*
 * Reads start-up settings from environment variables through read_env and hands each one back
 * through an output pointer. A null output pointer is refused before the environment is consulted,
 * and a failed read gives NEX_RET_ERROR. The domain id is parsed as a number, while the two flags
 * count as set only for the exact text "1".
 */
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "environment.hpp"
#include "nex/context.h"
#include "nex/node_options.h"
#include "settings_names.hpp"

using nex_detail::read_env;

namespace
{

bool is_blank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

extern "C" {

nex_ret_t nex_get_default_domain_id(size_t * domain_id)
{
  if (domain_id == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const char * value = nullptr;
  if (!read_env(nex_detail::kDomainIdEnvVar, &value)) {
    return NEX_RET_ERROR;
  }
  // An unset or empty variable is a success that leaves *domain_id untouched, so the value the
  // caller put there beforehand stands.
  if (value == nullptr || value[0] == '\0') {
    return NEX_RET_OK;
  }
  // The unsigned conversion would quietly wrap a minus sign into a huge id.
  const char * first = value;
  while (is_blank(*first)) {
    ++first;
  }
  if (*first == '-') {
    return NEX_RET_ERROR;
  }
  char * end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE must be
  // wiped first.
  errno = 0;
  // Base 0 lets the prefix choose the radix: "42" gives 42, "0x10" gives 16 and "010" gives 8.
  const unsigned long number = std::strtoul(value, &end, 0);
  // Zero is also the result of a failed conversion, so end decides: "0" stops at the terminator
  // and passes, "abc" stops at 'a' and is refused.
  if (number == 0ul && end != nullptr && *end != '\0') {
    return NEX_RET_ERROR;
  }
  if (number == ULONG_MAX && errno == ERANGE) {
    return NEX_RET_ERROR;
  }
  // The largest size value is the marker of an unset domain; nothing above
  // it fits either.
  if (static_cast<unsigned long long>(number) >= static_cast<unsigned long long>(SIZE_MAX)) {
    return NEX_RET_ERROR;
  }
  *domain_id = static_cast<size_t>(number);
  return NEX_RET_OK;
}

nex_ret_t nex_get_localhost_only(tela_localhost_only_t * localhost_only)
{
  if (localhost_only == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const char * value = nullptr;
  if (!read_env(nex_detail::kLocalhostOnlyEnvVar, &value)) {
    return NEX_RET_ERROR;
  }
  *localhost_only = (value != nullptr && std::strcmp(value, "1") == 0) ?
    TELA_LOCALHOST_ONLY_ENABLED : TELA_LOCALHOST_ONLY_DISABLED;
  return NEX_RET_OK;
}

nex_ret_t nex_get_disable_loaned_message(bool * disable_loaned_message)
{
  if (disable_loaned_message == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const char * value = nullptr;
  if (!read_env(NEX_DISABLE_LOANED_MESSAGES_ENV_VAR, &value)) {
    return NEX_RET_ERROR;
  }
  *disable_loaned_message = value != nullptr && std::strcmp(value, "1") == 0;
  return NEX_RET_OK;
}

}  // extern "C"
