// Zero values and defaults of the shared records.

#include "tela/types.h"

#include <cstddef>
#include <cstring>

#include "tela/init_options.h"
#include "tela/security_options.h"

extern "C" {

tela_security_options_t tela_get_zero_initialized_security_options(void)
{
  // Permissive enforcement and no root path; the null path means there is no text to free.
  return tela_security_options_t{TELA_SECURITY_ENFORCEMENT_PERMISSIVE, nullptr};
}

tela_security_options_t tela_get_default_security_options(void)
{
  return tela_get_zero_initialized_security_options();
}

tela_init_options_t tela_get_zero_initialized_init_options(void)
{
  tela_init_options_t options{};
  // Value initialization has zeroed the fields already. The domain id is set from its constant, so
  // the code does not rely on zero being the default domain.
  options.domain_id = TELA_DEFAULT_DOMAIN_ID;
  options.security_options = tela_get_default_security_options();
  return options;
}

tela_context_t tela_get_zero_initialized_context(void)
{
  tela_context_t context{};
  // The context nests a full set of init options, which need their own call because they are not
  // defined as plain zeros. The remaining fields, impl among them, stay null or zero.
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
  // The values are given by position, so this list has to follow the order of the fields in the
  // struct's declaration.
  return tela_subscription_options_t{
    nullptr, false, TELA_UNIQUE_NETWORK_FLOW_ENDPOINTS_NOT_REQUIRED, nullptr};
}

tela_event_t tela_get_zero_initialized_event(void)
{
  return tela_event_t{nullptr, nullptr, TELA_EVENT_INVALID};
}

// Only overwrites the handle with null pointers and the invalid type. Nothing is deallocated here,
// so whoever owns what the data pointer refers to must release it or keep another pointer to it
// before the call.
tela_ret_t tela_event_fini(tela_event_t * event)
{
  if (event == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  *event = tela_get_zero_initialized_event();
  return TELA_RET_OK;
}

}  // extern "C"

// Layout rules that the implementations and the client library rely on.
namespace
{

// True when the identifier pointer is the first field and data follows it directly, with no other
// field or padding between. With 8-byte pointers that means offsets 0 and 8. It is evaluated at
// compile time, so a reordered handle stops the build.
template<typename Handle>
constexpr bool starts_with_identifier_and_data()
{
  return offsetof(Handle, implementation_identifier) == 0 &&
         offsetof(Handle, data) == sizeof(const char *);
}

static_assert(sizeof(tela_ret_t) == 4, "return codes are signed 32-bit");
static_assert(sizeof(tela_qos_history_policy_t) == 4, "policies are signed 32-bit");
static_assert(sizeof(tela_event_type_t) == 4, "event types are signed 32-bit");
static_assert(sizeof(tela_gid_t::data) == 24, "a gid holds 24 bytes");
static_assert(sizeof(tela_request_id_t::writer_guid) == 16, "a writer guid holds 16 bytes");
static_assert(offsetof(tela_init_options_t, instance_id) == 0, "init options start with the id");
static_assert(offsetof(tela_context_t, instance_id) == 0, "a context starts with the id");
static_assert(starts_with_identifier_and_data<tela_node_t>(), "node handle");
static_assert(starts_with_identifier_and_data<tela_publisher_t>(), "publisher handle");
static_assert(starts_with_identifier_and_data<tela_subscription_t>(), "subscription handle");
static_assert(starts_with_identifier_and_data<tela_service_t>(), "service handle");
static_assert(starts_with_identifier_and_data<tela_client_t>(), "client handle");
static_assert(starts_with_identifier_and_data<tela_guard_condition_t>(), "guard condition handle");
static_assert(starts_with_identifier_and_data<tela_event_t>(), "event handle");
// The helper above does not fit here: guard_conditions lies between the identifier and data, so
// data cannot sit right after the first pointer. Only the order is fixed, not the exact offsets.
static_assert(
  offsetof(tela_wait_set_t, implementation_identifier) == 0 &&
  offsetof(tela_wait_set_t, guard_conditions) < offsetof(tela_wait_set_t, data),
  "a wait set handle keeps its guard conditions before its data");

}  // namespace
