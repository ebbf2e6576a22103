// Zero values and defaults of the shared records.

#include "tela/types.h"

#include <cstring>

#include "tela/init_options.h"
#include "tela/security_options.h"

extern "C" {

tela_security_options_t tela_get_zero_initialized_security_options(void)
{
  return tela_security_options_t{TELA_SECURITY_ENFORCEMENT_PERMISSIVE, nullptr};
}

tela_security_options_t tela_get_default_security_options(void)
{
  return tela_get_zero_initialized_security_options();
}

tela_init_options_t tela_get_zero_initialized_init_options(void)
{
  tela_init_options_t options{};
  options.domain_id = TELA_DEFAULT_DOMAIN_ID;
  options.security_options = tela_get_default_security_options();
  return options;
}

tela_context_t tela_get_zero_initialized_context(void)
{
  tela_context_t context{};
  context.options = tela_get_zero_initialized_init_options();
  return context;
}

tela_message_info_t tela_get_zero_initialized_message_info(void)
{
  tela_message_info_t info;
  // Callers may compare the record byte for byte, so the padding is cleared too.
  std::memset(&info, 0, sizeof(info));
  return info;
}

tela_publisher_options_t tela_get_default_publisher_options(void)
{
  return tela_publisher_options_t{nullptr, TELA_UNIQUE_NETWORK_FLOW_ENDPOINTS_NOT_REQUIRED};
}

tela_subscription_options_t tela_get_default_subscription_options(void)
{
  return tela_subscription_options_t{
    nullptr, false, TELA_UNIQUE_NETWORK_FLOW_ENDPOINTS_NOT_REQUIRED, nullptr};
}

tela_event_t tela_get_zero_initialized_event(void)
{
  return tela_event_t{nullptr, nullptr, TELA_EVENT_INVALID};
}

tela_ret_t tela_event_fini(tela_event_t * event)
{
  if (event == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  *event = tela_get_zero_initialized_event();
  return TELA_RET_OK;
}

}  // extern "C"
