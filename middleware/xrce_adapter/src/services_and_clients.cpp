// Services and clients: an XRCE replier or requester each, with a standing
// read request for the requests (replies) that the agent delivers to it.

#include "daxwire_client/read_access.h"
#include "entities.hpp"
#include "identifier.hpp"

using tela_daxwire_detail::convert_qos_profile;
using tela_daxwire_detail::copy_name;
using tela_daxwire_detail::generate_service_topics;
using tela_daxwire_detail::generate_service_types;
using tela_daxwire_detail::input_stream_for;
using tela_daxwire_detail::is_daxce_tela_identifier_valid;
using tela_daxwire_detail::kCreationMode;
using tela_daxwire_detail::kTypeNameSize;
using tela_daxwire_detail::next_object_id;
using tela_daxwire_detail::node_record;
using tela_daxwire_detail::output_stream_for;
using tela_daxwire_detail::queue_delete;
using tela_daxwire_detail::run_xrce_session;
using tela_daxwire_detail::service_callbacks_of;
using tela_daxwire_detail::unlimited_delivery;

namespace
{

using create_bin_fn = uint16_t (*)(
  dax_session_t *, dax_stream_id_t, dax_object_id_t, dax_object_id_t, const char *, const char *,
  const char *, const char *, const char *, dax_endpoint_qos_t, uint8_t);

// What create() and destroy() need to know to handle a service: the record and handle types, the
// pool, the id counter and the creation call. The accessors return references because create()
// writes through them, storing the object id in the record and filling the handle embedded in it.
struct ServiceKind
{
  using Record = tela_daxce_service_t;
  using Handle = tela_service_t;
  static constexpr uint8_t kObjectKind = DAX_KIND_REPLIER;
  static tela_daxce_mempool_t & pool() {return service_memory;}
  static uint16_t & counter(tela_context_impl_t * impl) {return impl->id_replier;}
  static dax_object_id_t & object_id(Record * record) {return record->service_id;}
  static Handle & handle(Record * record) {return record->service;}
  static constexpr create_bin_fn kCreate = dax_buffer_create_replier_bin;
  static void fini(Handle * handle) {tela_daxce_fini_service_memory(handle);}
};

// The client's counterpart of ServiceKind. The templates look each member up by name, so a member
// added to one struct and used there must exist in the other too.
struct ClientKind
{
  using Record = tela_daxce_client_t;
  using Handle = tela_client_t;
  static constexpr uint8_t kObjectKind = DAX_KIND_REQUESTER;
  static tela_daxce_mempool_t & pool() {return client_memory;}
  static uint16_t & counter(tela_context_impl_t * impl) {return impl->id_requester;}
  static dax_object_id_t & object_id(Record * record) {return record->client_id;}
  static Handle & handle(Record * record) {return record->client;}
  // Shares its signature with the replier's creation function, so create() passes both the same
  // argument order: request type, reply type, request topic, reply topic.
  static constexpr create_bin_fn kCreate = dax_buffer_create_requester_bin;
  static void fini(Handle * handle) {tela_daxce_fini_client_memory(handle);}
};

// Checks the arguments, takes a record from the pool, fills it, has the agent create the object
// and then asks for its data. Once the record is taken, each failure hands it back through
// Kind::fini and returns null, so a new step that can fail must do the same.
template<typename Kind>
typename Kind::Handle * create(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_profile)
{
  using Record = typename Kind::Record;
  tela_daxce_node_t * node_rec = node_record(node);
  // An empty name is refused like a null one. These checks come before the pool is touched, so
  // there is nothing to undo yet.
  if (type_support == nullptr || node_rec == nullptr || service_name == nullptr ||
    service_name[0] == '\0' || qos_profile == nullptr)
  {
    return nullptr;
  }
  tela_daxce_mempool_item_t * item = get_memory(&Kind::pool());
  if (item == nullptr) {
    return nullptr;
  }
  auto * record = static_cast<Record *>(item->data);
  auto & handle = Kind::handle(record);
  // Filled before the first step that can fail, because Kind::fini is given only the handle. The
  // data pointer is also the way from the handle back to the record, which destroy() and the QoS
  // getters follow.
  handle.implementation_identifier = tela_get_implementation_identifier();
  handle.data = record;
  handle.service_name = record->service_name;
  // The handle's service_name already points at the record's array, so this copy gives it its text
  // and the caller's string need not outlive the call.
  if (!copy_name(record->service_name, service_name)) {
    Kind::fini(&handle);
    return nullptr;
  }
  record->session_timeout = TELA_DAXCE_PUBLISH_TIMEOUT;
  record->owner = node_rec;
  record->qos = *qos_profile;
  // The record may have served an earlier entity. Without this reset, samples dropped for that one
  // could be reported at the first take of the new one.
  record->dropped = tela_daxce_dropped_t{};

  record->type_support_callbacks = service_callbacks_of(type_support);
  if (record->type_support_callbacks == nullptr) {
    Kind::fini(&handle);
    return nullptr;
  }
  tela_context_impl_t * impl = node_rec->context;
  // The counter belongs to the context, so all nodes of a context draw from the same sequence of
  // ids. A later failure does not set the counter back.
  Kind::object_id(record) = next_object_id(&Kind::counter(impl), Kind::kObjectKind);

  char request_type[kTypeNameSize];
  char reply_type[kTypeNameSize];
  char request_topic[TELA_DAXCE_NAME_BUFFER_SIZE];
  char reply_topic[TELA_DAXCE_NAME_BUFFER_SIZE];
  if (!generate_service_types(
      record->type_support_callbacks, request_type, reply_type, kTypeNameSize) ||
    !generate_service_topics(record->service_name, request_topic, reply_topic,
    TELA_DAXCE_NAME_BUFFER_SIZE))
  {
    Kind::fini(&handle);
    return nullptr;
  }
  const uint16_t request = Kind::kCreate(
    &impl->session, *impl->creation_stream, Kind::object_id(record), node_rec->participant_id,
    record->service_name, request_type, reply_type, request_topic, reply_topic,
    convert_qos_profile(qos_profile), kCreationMode);
  // The read request below names this object, so it is queued only once the agent has answered for
  // the creation.
  if (!run_xrce_session(impl, impl->creation_stream, request, impl->creation_timeout)) {
    Kind::fini(&handle);
    return nullptr;
  }

  // Creation runs on the context's creation stream, while this stream, chosen by the profile,
  // later carries the entity's own traffic: tela_send_request and tela_send_response write to it.
  record->stream_id = *output_stream_for(impl, qos_profile);
  // Requests (replies) arrive as the data of this read request, and are
  // matched to the entity by its request id.
  const DataDeliveryControl control = unlimited_delivery();
  record->request_data_id = dax_buffer_request_data(
    &impl->session, *impl->creation_stream, Kind::object_id(record),
    *input_stream_for(impl, qos_profile), &control);
  // Sent at once (see the subscription).
  dax_flash_output_streams(&impl->session);
  // The handle is part of the pool record, so it stays valid until destroy() and is not the
  // caller's to free.
  return &handle;
}

// Stops the delivery, deletes the object on the agent, then releases the local side whatever the
// agent answered. After TELA_RET_TIMEOUT the handle is therefore just as gone as after
// TELA_RET_OK, and the call must not be repeated with it.
template<typename Kind>
tela_ret_t destroy(tela_node_t * node, typename Kind::Handle * handle)
{
  using Record = typename Kind::Record;
  if (node == nullptr || node->data == nullptr || handle == nullptr || handle->data == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  tela_daxce_node_t * node_rec = node_record(node);
  // A handle that carries another implementation's identifier is turned away before its data
  // pointer is cast to this adapter's record type.
  if (node_rec == nullptr || !is_daxce_tela_identifier_valid(handle->implementation_identifier)) {
    return TELA_RET_ERROR;
  }
  auto * record = static_cast<Record *>(handle->data);
  tela_context_impl_t * impl = node_rec->context;
  // Delivery is cancelled ahead of the delete, so that the agent stops sending for an object about
  // to go. The outcome is ignored: the delete alone decides the return value.
  const uint16_t cancel =
    dax_buffer_cancel_data(&impl->session, *impl->destroy_stream, Kind::object_id(record));
  (void)run_xrce_session(impl, impl->destroy_stream, cancel, impl->destroy_timeout);
  const uint16_t request = queue_delete(impl, Kind::object_id(record));
  const bool deleted = run_xrce_session(impl, impl->destroy_stream, request, impl->destroy_timeout);
  // Requests or replies left for this record would otherwise reach the next
  // entity that takes the record from the pool.
  tela_daxce_release_static_input_buffers_of(record);
  // Comes last, since the object id and the buffer release above still need the record.
  Kind::fini(handle);
  return deleted ? TELA_RET_OK : TELA_RET_TIMEOUT;
}

// Copies out the profile that create() stored, which is the one the caller asked for. The cast is
// unchecked, so Record must be the type that create() put behind this Handle.
template<typename Handle, typename Record>
tela_ret_t actual_qos(const Handle * handle, tela_qos_profile_t * qos)
{
  if (handle == nullptr || handle->data == nullptr || qos == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  *qos = static_cast<const Record *>(handle->data)->qos;
  return TELA_RET_OK;
}

}  // namespace

extern "C" {

tela_service_t * tela_create_service(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_policies)
{
  return create<ServiceKind>(node, type_support, service_name, qos_policies);
}

tela_ret_t tela_destroy_service(tela_node_t * node, tela_service_t * service)
{
  return destroy<ServiceKind>(node, service);
}

tela_client_t * tela_create_client(
  const tela_node_t * node, const zalidl_service_type_support_t * type_support,
  const char * service_name, const tela_qos_profile_t * qos_policies)
{
  return create<ClientKind>(node, type_support, service_name, qos_policies);
}

tela_ret_t tela_destroy_client(tela_node_t * node, tela_client_t * client)
{
  return destroy<ClientKind>(node, client);
}

// A service and a client have one profile for both of their directions.
tela_ret_t tela_service_response_publisher_get_actual_qos(
  const tela_service_t * service, tela_qos_profile_t * qos)
{
  return actual_qos<tela_service_t, tela_daxce_service_t>(service, qos);
}

// The lifespan in this profile also limits how long an untaken request stays in the sample
// buffers, where zero stands for 30 seconds.
tela_ret_t tela_service_request_subscription_get_actual_qos(
  const tela_service_t * service, tela_qos_profile_t * qos)
{
  return actual_qos<tela_service_t, tela_daxce_service_t>(service, qos);
}

tela_ret_t tela_client_request_publisher_get_actual_qos(
  const tela_client_t * client, tela_qos_profile_t * qos)
{
  return actual_qos<tela_client_t, tela_daxce_client_t>(client, qos);
}

// Replies wait under the same lifespan rule as a service's requests, judged by the client's own
// profile.
tela_ret_t tela_client_response_subscription_get_actual_qos(
  const tela_client_t * client, tela_qos_profile_t * qos)
{
  return actual_qos<tela_client_t, tela_daxce_client_t>(client, qos);
}

}  // extern "C"
