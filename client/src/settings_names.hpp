#ifndef NEX__SRC__SETTINGS_NAMES_HPP_
#define NEX__SRC__SETTINGS_NAMES_HPP_

// The environment variables the client library reads at start-up and when it
// decides about loaned messages.

// Read by the node options and by the subscription's loan check.
#define NEX_DISABLE_LOANED_MESSAGES_ENV_VAR "ZAL_DISABLE_LOANED_MESSAGES"

namespace nex_detail
{

constexpr const char * kDomainIdEnvVar = "ZAL_DOMAIN_ID";
constexpr const char * kLocalhostOnlyEnvVar = "ZAL_LOCALHOST_ONLY";
constexpr const char * kTelaImplementationEnvVar = "TELA_IMPLEMENTATION";
constexpr const char * kAssertTelaIdMatchesEnvVar = "NEX_ASSERT_TELA_ID_MATCHES";

}  // namespace nex_detail

#endif  // NEX__SRC__SETTINGS_NAMES_HPP_
