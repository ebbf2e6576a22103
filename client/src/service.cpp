/*
 * Implements the C interface of a service, which takes requests from the middleware and sends back
 * responses. A handle points to a record with the middleware service, the options and two QoS
 * profiles, one for the request side and one for the response side. Init and fini go through
 * shared templates driven by ServiceTraits, and the remaining calls work on the record that init
 * leaves behind. A request's id connects the two halves: it is filled in when the request is taken
 * and passed back with the response.
 */
#include "nex/service.h"

#include "entity_defaults.hpp"
#include "entity_impl.hpp"
#include "entity_init_fini.hpp"

namespace
{

// Supplies the service-specific types, constants and middleware calls to init_entity and
// fini_entity.
struct ServiceTraits
{
  using Handle = nex_service_t;
  using Impl = nex_service_impl_t;
  using Options = nex_service_options_t;
  using TypeSupport = zalidl_service_type_support_t;
  static constexpr bool kIsService = true;
  static constexpr bool kChecksRecordFirst = false;
  static constexpr bool kZeroFillsRecord = false;
  static constexpr nex_ret_t kNullHandleFiniCode = NEX_RET_SERVICE_INVALID;

  // A reference, so that shared code can assign the handle in the record as well as read it.
  static tela_service_t *& tela_handle_of(Impl * impl) { return impl->tela_service; }
  static tela_service_t * create(
    const tela_node_t * node, const TypeSupport * type_support, const char * name,
    const Options * options)
  {
    return tela_create_service(node, type_support, name, &options->qos);
  }
  static tela_ret_t destroy(tela_node_t * node, tela_service_t * service)
  {
    return tela_destroy_service(node, service);
  }
  // A service has two directions, each with its own profile. The first failure ends the read, so
  // both profiles are filled only when the result is OK.
  static tela_ret_t read_actual_qos(Impl * impl)
  {
    const tela_ret_t ret = tela_service_request_subscription_get_actual_qos(
      impl->tela_service, &impl->actual_request_subscription_qos);
    if (ret != TELA_RET_OK) {
      return ret;
    }
    return tela_service_response_publisher_get_actual_qos(
      impl->tela_service, &impl->actual_response_publisher_qos);
  }
  // Runs after the options are stored and both profiles are read, because one requested flag is
  // copied over each of them.
  static void finish_init(Impl * impl, const nex_node_t *)
  {
    // The middleware does not report this flag; the request is what holds.
    const bool avoid = impl->options.qos.avoid_zal_namespace_conventions;
    impl->actual_request_subscription_qos.avoid_zal_namespace_conventions = avoid;
    impl->actual_response_publisher_qos.avoid_zal_namespace_conventions = avoid;
  }
  static bool release_extras(Impl *) { return true; }
};

// Checks each pointer before following it. No context is consulted, so a service counts as valid
// here as long as its record and middleware handle exist.
bool has_handle(const nex_service_t * service)
{
  return service != nullptr && service->impl != nullptr && service->impl->tela_service != nullptr;
}

// Shared by both public take calls, which have already checked the service and the pointers, so
// nothing is checked again here.
nex_ret_t take_request(
  const nex_service_t * service, tela_service_info_t * request_header, void * request)
{
  // Starts as false, so a middleware call that fails before setting it is not mistaken for a
  // delivered request.
  bool taken = false;
  const tela_ret_t ret =
    tela_take_request(service->impl->tela_service, request_header, request, &taken);
  // An empty take is singled out before the error test, giving pollers a code that differs from a
  // real failure.
  if (nex_detail::is_empty_take(ret, taken)) {
    corva_reset_error();
    return NEX_RET_SERVICE_TAKE_FAILED;
  }
  if (ret != TELA_RET_OK) {
    corva_reset_error();
    return ret == TELA_RET_BAD_ALLOC ? NEX_RET_BAD_ALLOC : NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_service_t nex_get_zero_initialized_service(void)
{
  return nex_service_t{nullptr};
}

nex_service_options_t nex_service_get_default_options(void)
{
  // The struct is uninitialised at first, so the fields are usable only because they are assigned
  // here.
  nex_service_options_t options;
  options.qos = nex_detail::default_entity_qos();
  options.allocator = corva_get_default_allocator();
  return options;
}

nex_ret_t nex_service_init(
  nex_service_t * service, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const nex_service_options_t * options)
{
  return nex_detail::init_entity<ServiceTraits>(
    service, node, type_support, service_name, options);
}

nex_ret_t nex_service_fini(nex_service_t * service, nex_node_t * node)
{
  return nex_detail::fini_entity<ServiceTraits>(service, node);
}

bool nex_service_is_valid(const nex_service_t * service)
{
  return has_handle(service);
}

// The name is owned by the middleware service and must not be used after that service is
// destroyed.
const char * nex_service_get_service_name(const nex_service_t * service)
{
  return has_handle(service) ? service->impl->tela_service->service_name : nullptr;
}

const nex_service_options_t * nex_service_get_options(const nex_service_t * service)
{
  return has_handle(service) ? &service->impl->options : nullptr;
}

// Points into the service's record, not to a copy, so it must not outlive the service. The
// response-side getter works the same way.
const tela_qos_profile_t * nex_service_request_subscription_get_actual_qos(
  const nex_service_t * service)
{
  return has_handle(service) ? &service->impl->actual_request_subscription_qos : nullptr;
}

const tela_qos_profile_t * nex_service_response_publisher_get_actual_qos(
  const nex_service_t * service)
{
  return has_handle(service) ? &service->impl->actual_response_publisher_qos : nullptr;
}

// Does not require a middleware service: a record without one returns its null pointer.
tela_service_t * nex_service_get_tela_handle(const nex_service_t * service)
{
  if (service == nullptr || service->impl == nullptr) {
    return nullptr;
  }
  return service->impl->tela_service;
}

nex_ret_t nex_take_request_with_info(
  const nex_service_t * service, tela_service_info_t * request_header, void * request)
{
  if (!has_handle(service)) {
    return NEX_RET_SERVICE_INVALID;
  }
  if (request_header == nullptr || request == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return take_request(service, request_header, request);
}

// Variant for callers that need only the request id. It takes through a local header, whose
// timestamps are dropped on return.
nex_ret_t nex_take_request(
  const nex_service_t * service, tela_request_id_t * request_id, void * request)
{
  if (!has_handle(service)) {
    return NEX_RET_SERVICE_INVALID;
  }
  if (request_id == nullptr || request == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  tela_service_info_t header;
  // The header is a plain local, so its fields are set before the middleware sees it. The id
  // starts from the caller's value.
  header.source_timestamp = 0;
  header.received_timestamp = 0;
  header.request_id = *request_id;
  const nex_ret_t ret = take_request(service, &header, request);
  // The id is copied back only on success, so an empty or failed take leaves the caller's value
  // unchanged.
  if (ret == NEX_RET_OK) {
    *request_id = header.request_id;
  }
  return ret;
}

nex_ret_t nex_send_response(
  const nex_service_t * service, tela_request_id_t * request_id, void * response)
{
  if (!has_handle(service)) {
    return NEX_RET_SERVICE_INVALID;
  }
  if (request_id == nullptr || response == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  const tela_ret_t ret = tela_send_response(service->impl->tela_service, request_id, response);
  // A timeout is kept apart from other failures so that the caller can choose to send the response
  // again.
  if (ret == TELA_RET_OK || ret == TELA_RET_TIMEOUT) {
    return ret;
  }
  corva_reset_error();
  return NEX_RET_ERROR;
}

nex_ret_t nex_service_set_on_new_request_callback(
  const nex_service_t * service, tela_event_callback_t callback, const void * user_data)
{
  if (!has_handle(service)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // The user data is passed on as a bare pointer, so whatever it refers to must stay alive while
  // the callback can still run.
  return tela_service_set_on_new_request_callback(
    service->impl->tela_service, callback, user_data);
}

}  // extern "C"
