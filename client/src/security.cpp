/*
 * Derives a node's security settings from environment variables: whether security is on, how
 * strictly it is enforced and which enclave directory holds its files.
 * nex_get_security_options_from_environment runs these steps in that order and stops early when
 * security is off. The enforcement policy then decides whether a missing directory is an error or
 * is tolerated.
 */
#include "nex/security.h"

#include <cstring>

#include "corva/filesystem.h"
#include "corva/strdup.h"
#include "environment.hpp"
#include "nex/validate_enclave_name.h"
#include "owned_text.hpp"

using nex_detail::OwnedText;
using nex_detail::read_env;

namespace
{

constexpr const char * kEnableVariable = "ZAL_SECURITY_ENABLE";
constexpr const char * kStrategyVariable = "ZAL_SECURITY_STRATEGY";
constexpr const char * kKeystoreVariable = "ZAL_SECURITY_KEYSTORE";
constexpr const char * kEnclaveOverrideVariable = "ZAL_SECURITY_ENCLAVE_OVERRIDE";

// Both results must be good: the call itself has to succeed, and the verdict it writes has to be
// "valid".
bool enclave_name_is_valid(const char * name)
{
  int result = NEX_ENCLAVE_NAME_VALID;
  return nex_validate_enclave_name(name, &result, nullptr) == NEX_RET_OK &&
         result == NEX_ENCLAVE_NAME_VALID;
}

}  // namespace

extern "C" {

// Only the exact text "true" switches security on, so "True", "1" or an empty value leave it off.
// On a read error the output is not written.
nex_ret_t nex_security_enabled(bool * use_security)
{
  if (use_security == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const char * value = nullptr;
  if (!read_env(kEnableVariable, &value)) {
    return NEX_RET_ERROR;
  }
  *use_security = std::strcmp(value, "true") == 0;
  return NEX_RET_OK;
}

// Only the exact text "Enforce" selects enforcement; any other value, such as "enforce", gives the
// permissive policy.
nex_ret_t nex_get_enforcement_policy(tela_security_enforcement_policy_t * policy)
{
  if (policy == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const char * value = nullptr;
  if (!read_env(kStrategyVariable, &value)) {
    return NEX_RET_ERROR;
  }
  *policy = std::strcmp(value, "Enforce") == 0 ?
    TELA_SECURITY_ENFORCEMENT_ENFORCE : TELA_SECURITY_ENFORCEMENT_PERMISSIVE;
  return NEX_RET_OK;
}

// Builds the enclave directory path and returns it only if that directory exists; the caller frees
// it with the given allocator. Null covers each failure alike, from an unset keystore to a failed
// allocation.
char * nex_get_secure_root(const char * name, const corva_allocator_t * allocator)
{
  if (name == nullptr || !corva_allocator_is_valid(allocator)) {
    return nullptr;
  }
  const char * keystore = nullptr;
  if (!read_env(kKeystoreVariable, &keystore) || keystore[0] == '\0') {
    return nullptr;
  }
  const char * override_name = nullptr;
  if (!read_env(kEnclaveOverrideVariable, &override_name)) {
    return nullptr;
  }
  // A non-empty override replaces the given name completely, and it goes through the same
  // validation.
  const char * enclave = override_name[0] != '\0' ? override_name : name;
  // The enclave name becomes part of a path under the keystore. Only a name
  // that validates (absolute, tokens of letters, digits and '_') is joined, so
  // "..", repeated or trailing slashes and foreign characters cannot lead the
  // path out of the keystore.
  if (!enclave_name_is_valid(enclave)) {
    return nullptr;
  }

  const corva_allocator_t a = *allocator;
  OwnedText root(corva_strdup(keystore, a), a);
  if (root.empty()) {
    return nullptr;
  }
  OwnedText enclave_copy(corva_strdup(enclave, a), a);
  if (enclave_copy.empty()) {
    return nullptr;
  }

  OwnedText path(corva_join_path(root.get(), "enclaves", a), a);
  if (path.empty()) {
    return nullptr;
  }
  // The root enclave "/" is the "enclaves" directory itself. For other names the leading slash is
  // dropped before joining: keystore "/ks" with "/a/b" gives "/ks/enclaves/a/b" on a system with
  // forward slashes.
  if (std::strcmp(enclave_copy.get(), "/") != 0) {
    OwnedText relative(corva_to_native_path(enclave_copy.get() + 1, a), a);
    if (relative.empty()) {
      return nullptr;
    }
    // The new path is built from the old one before reset replaces it, so the argument is still
    // alive during the join.
    path.reset(corva_join_path(path.get(), relative.get(), a));
    if (path.empty()) {
      return nullptr;
    }
  }
  if (!corva_is_directory(path.get())) {
    return nullptr;
  }
  return path.release();
}

nex_ret_t nex_get_security_options_from_environment(
  const char * name,
  const corva_allocator_t * allocator,
  tela_security_options_t * security_options)
{
  if (security_options == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  bool use_security = false;
  nex_ret_t ret = nex_security_enabled(&use_security);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  // With security off, neither the name nor the allocator is examined and security_root_path is
  // left untouched.
  if (!use_security) {
    security_options->enforce_security = TELA_SECURITY_ENFORCEMENT_PERMISSIVE;
    return NEX_RET_OK;
  }
  ret = nex_get_enforcement_policy(&security_options->enforce_security);
  if (ret != NEX_RET_OK) {
    return ret;
  }
  char * root = nex_get_secure_root(name, allocator);
  if (root != nullptr) {
    security_options->security_root_path = root;
    return NEX_RET_OK;
  }
  // Without a usable directory, enforcement fails the call, while the permissive policy reports
  // success and leaves security_root_path unwritten. Callers should set that field before calling.
  return security_options->enforce_security == TELA_SECURITY_ENFORCEMENT_ENFORCE ?
         NEX_RET_ERROR : NEX_RET_OK;
}

}  // extern "C"
