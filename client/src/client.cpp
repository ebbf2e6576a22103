/*
 * Sends service requests and takes their responses through a middleware client held in the record
 * behind nex_client_t. Set-up and teardown go through the shared init_entity and fini_entity
 * templates, with ClientTraits supplying the client's types and middleware calls. The send, take
 * and callback calls and most getters first ask has_handle, so they need a client that was
 * initialised and not yet finalised. Both public takes end in one helper that maps middleware
 * outcomes to client codes. The record also carries the sequence number from one successful send
 * to the next.
 */
#include "nex/client.h"

#include "entity_defaults.hpp"
#include "entity_impl.hpp"
#include "entity_init_fini.hpp"

namespace
{

struct ClientTraits
{
  using Handle = nex_client_t;
  using Impl = nex_client_impl_t;
  using Options = nex_client_options_t;
  using TypeSupport = zalidl_service_type_support_t;
  static constexpr bool kIsService = true;
  static constexpr bool kChecksRecordFirst = false;
  static constexpr bool kZeroFillsRecord = false;
  static constexpr nex_ret_t kNullHandleFiniCode = NEX_RET_INVALID_ARGUMENT;

  // Returns a reference, so code holding the record can store or clear the handle in place as well
  // as read it.
  static tela_client_t *& tela_handle_of(Impl * impl) { return impl->tela_client; }
  static tela_client_t * create(
    const tela_node_t * node, const TypeSupport * type_support, const char * name,
    const Options * options)
  {
    // Only the QoS part of the options reaches the middleware; the allocator stays on this side.
    return tela_create_client(node, type_support, name, &options->qos);
  }
  static tela_ret_t destroy(tela_node_t * node, tela_client_t * client)
  {
    return tela_destroy_client(node, client);
  }
  // Fills the request side first, then the response side. The first failure ends it, so a code
  // other than TELA_RET_OK can leave one or both profiles unread.
  static tela_ret_t read_actual_qos(Impl * impl)
  {
    const tela_ret_t ret = tela_client_request_publisher_get_actual_qos(
      impl->tela_client, &impl->actual_request_publisher_qos);
    if (ret != TELA_RET_OK) {
      return ret;
    }
    return tela_client_response_subscription_get_actual_qos(
      impl->tela_client, &impl->actual_response_subscription_qos);
  }
  static void finish_init(Impl * impl, const nex_node_t *)
  {
    // The middleware does not report this flag; the request is what holds.
    const bool avoid = impl->options.qos.avoid_zal_namespace_conventions;
    impl->actual_request_publisher_qos.avoid_zal_namespace_conventions = avoid;
    impl->actual_response_subscription_qos.avoid_zal_namespace_conventions = avoid;
    // The first nex_send_request hands this 0 to the middleware as its starting number.
    impl->sequence_number = 0;
  }
  static bool release_extras(Impl *) { return true; }
};

// Tests from the outside in, so each pointer is known to be non-null before it is followed.
bool has_handle(const nex_client_t * client)
{
  return client != nullptr && client->impl != nullptr && client->impl->tela_client != nullptr;
}

// Expects callers to have checked the client and both pointers; it follows them untested.
nex_ret_t take_response(
  const nex_client_t * client, tela_service_info_t * request_header, void * response)
{
  // Clears both stamps so that values from an earlier take in a reused header cannot pass for this
  // response's.
  request_header->source_timestamp = 0;
  request_header->received_timestamp = 0;
  bool taken = false;
  const tela_ret_t ret =
    tela_take_response(client->impl->tela_client, request_header, response, &taken);
  // Must come before the general failure test: whatever is_empty_take counts as empty is reported
  // as nothing to take, even when ret is not TELA_RET_OK.
  if (nex_detail::is_empty_take(ret, taken)) {
    corva_reset_error();
    return NEX_RET_CLIENT_TAKE_FAILED;
  }
  if (ret != TELA_RET_OK) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  return NEX_RET_OK;
}

}  // namespace

extern "C" {

nex_client_t nex_get_zero_initialized_client(void)
{
  return nex_client_t{nullptr};
}

nex_client_options_t nex_client_get_default_options(void)
{
  nex_client_options_t options;
  options.qos = nex_detail::default_entity_qos();
  options.allocator = corva_get_default_allocator();
  return options;
}

nex_ret_t nex_client_init(
  nex_client_t * client, const nex_node_t * node,
  const zalidl_service_type_support_t * type_support, const char * service_name,
  const nex_client_options_t * options)
{
  return nex_detail::init_entity<ClientTraits>(
    client, node, type_support, service_name, options);
}

nex_ret_t nex_client_fini(nex_client_t * client, nex_node_t * node)
{
  return nex_detail::fini_entity<ClientTraits>(client, node);
}

bool nex_client_is_valid(const nex_client_t * client)
{
  return has_handle(client);
}

const char * nex_client_get_service_name(const nex_client_t * client)
{
  return has_handle(client) ? client->impl->tela_client->service_name : nullptr;
}

// The pointer leads into the client's own record: the caller must not free it or use it once the
// record is gone. The two QoS getters below work the same way.
const nex_client_options_t * nex_client_get_options(const nex_client_t * client)
{
  return has_handle(client) ? &client->impl->options : nullptr;
}

const tela_qos_profile_t * nex_client_request_publisher_get_actual_qos(const nex_client_t * client)
{
  return has_handle(client) ? &client->impl->actual_request_publisher_qos : nullptr;
}

const tela_qos_profile_t * nex_client_response_subscription_get_actual_qos(
  const nex_client_t * client)
{
  return has_handle(client) ? &client->impl->actual_response_subscription_qos : nullptr;
}

tela_client_t * nex_client_get_tela_handle(const nex_client_t * client)
{
  if (client == nullptr || client->impl == nullptr) {
    return nullptr;
  }
  return client->impl->tela_client;
}

nex_ret_t nex_send_request(const nex_client_t * client, const void * request, int64_t * sequence_number)
{
  // Tested before the arguments, so a null client gives NEX_RET_CLIENT_INVALID here, not
  // NEX_RET_INVALID_ARGUMENT.
  if (!has_handle(client)) {
    return NEX_RET_CLIENT_INVALID;
  }
  if (request == nullptr || sequence_number == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  *sequence_number = __atomic_load_n(&client->impl->sequence_number, __ATOMIC_SEQ_CST);
  // *sequence_number goes in holding the last stored number and comes back as this request's. If
  // the record holds 4 and the middleware writes 5, 5 is stored for the next send. On failure the
  // record keeps 4, although the caller's variable has already been overwritten.
  if (tela_send_request(client->impl->tela_client, request, sequence_number) != TELA_RET_OK) {
    corva_reset_error();
    return NEX_RET_ERROR;
  }
  (void)__atomic_exchange_n(&client->impl->sequence_number, *sequence_number, __ATOMIC_SEQ_CST);
  return NEX_RET_OK;
}

nex_ret_t nex_take_response_with_info(
  const nex_client_t * client, tela_service_info_t * request_header, void * response)
{
  if (!has_handle(client)) {
    return NEX_RET_CLIENT_INVALID;
  }
  if (request_header == nullptr || response == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return take_response(client, request_header, response);
}

nex_ret_t nex_take_response(
  const nex_client_t * client, tela_request_id_t * request_id, void * response)
{
  if (!has_handle(client)) {
    return NEX_RET_CLIENT_INVALID;
  }
  if (request_id == nullptr || response == nullptr) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  // Starts unset: the id is copied in below and take_response zeroes the stamps before the
  // middleware sees the header.
  tela_service_info_t header;
  header.request_id = *request_id;
  const nex_ret_t ret = take_response(client, &header, response);
  // After an empty or failed take the caller's id keeps its old value.
  if (ret == NEX_RET_OK) {
    // Now the number of the request this response answers.
    *request_id = header.request_id;
  }
  return ret;
}

nex_ret_t nex_client_set_on_new_response_callback(
  const nex_client_t * client, tela_event_callback_t callback, const void * user_data)
{
  // Unlike the send and take calls, a client without a handle gives NEX_RET_INVALID_ARGUMENT here.
  if (!has_handle(client)) {
    return NEX_RET_INVALID_ARGUMENT;
  }
  return tela_client_set_on_new_response_callback(client->impl->tela_client, callback, user_data);
}

}  // extern "C"
