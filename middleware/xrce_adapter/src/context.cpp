// tela_init, tela_shutdown and tela_context_fini: one UDP transport, one XRCE
// session and its four streams per context, in a pooled session record.

#include <algorithm>
#include <cstring>

#include "daxwire_client/session.h"
#include "daxwire_client/udp_transport.h"
#include "failure_report.hpp"
#include "identifier.hpp"
#include "receive_callbacks.hpp"
#include "tela_daxwire/tela_daxwire.h"

using tela_daxwire_detail::note_session_failed;
using tela_daxwire_detail::note_transport_failed;
using tela_daxwire_detail::null_or_same_identifier;
using tela_daxwire_detail::on_lost_data;
using tela_daxwire_detail::on_reply;
using tela_daxwire_detail::on_request;
using tela_daxwire_detail::on_status;
using tela_daxwire_detail::on_topic;

namespace
{

constexpr char kDefaultAgentAddress[] = "127.0.0.1";
constexpr char kDefaultAgentPort[] = "8888";

tela_context_impl_t * session_record(tela_daxce_mempool_item_t * item)
{
  return item != nullptr ? static_cast<tela_context_impl_t *>(item->data) : nullptr;
}

void init_entity_pools()
{
  tela_daxce_init_node_memory(&node_memory, TELA_DAXCE_NODE_ARRAY, TELA_DAXCE_MAX_NODES);
  tela_daxce_init_subscription_memory(
    &subscription_memory, TELA_DAXCE_SUBSCRIPTION_ARRAY, TELA_DAXCE_MAX_SUBSCRIPTIONS);
  tela_daxce_init_publisher_memory(&publisher_memory, TELA_DAXCE_PUBLISHER_ARRAY, TELA_DAXCE_MAX_PUBLISHERS);
  tela_daxce_init_service_memory(&service_memory, TELA_DAXCE_SERVICE_ARRAY, TELA_DAXCE_MAX_SERVICES);
  tela_daxce_init_client_memory(&client_memory, TELA_DAXCE_CLIENT_ARRAY, TELA_DAXCE_MAX_CLIENTS);
  tela_daxce_init_topic_memory(&topics_memory, TELA_DAXCE_TOPIC_ARRAY, TELA_DAXCE_MAX_TOPICS);
  tela_daxce_init_init_options_impl_memory(
    &init_options_memory, custom_init_options, TELA_DAXCE_MAX_INIT_OPTIONS);
  tela_daxce_init_wait_set_memory(&wait_set_memory, TELA_DAXCE_WAIT_SET_ARRAY, TELA_DAXCE_MAX_WAIT_SETS);
  tela_daxce_init_guard_condition_memory(
    &guard_condition_memory, TELA_DAXCE_GUARD_CONDITION_ARRAY, TELA_DAXCE_MAX_GUARD_CONDITIONS);
}

// Gives the session record back and closes its transport.
void release_session(tela_context_t * context, tela_context_impl_t * impl)
{
  tela_daxce_fini_session_memory(impl);
  (void)dax_close_udp_transport(&impl->transport);
  context->impl = nullptr;
}

bool create_streams(tela_context_impl_t * impl)
{
  // The buffers are sized for the configured MTU; a transport with a smaller
  // one gets smaller messages over the same memory. The session announces
  // the link's MTU to the agent, so the link carries the streams' one: a
  // message cut to a larger MTU could not be kept in a reliable input slot,
  // and a fragment that finds no slot would stall the stream for good.
  const size_t mtu = std::min<size_t>(impl->transport.comm.mtu, TELA_DAXCE_MTU);
  impl->transport.comm.mtu = static_cast<uint16_t>(mtu);
  dax_session_t * session = &impl->session;
  impl->reliable_input = dax_create_input_reliable_stream(
    session, impl->input_reliable_stream_buffer, mtu * TELA_DAXCE_INPUT_HISTORY,
    TELA_DAXCE_INPUT_HISTORY);
  impl->reliable_output = dax_create_output_reliable_stream(
    session, impl->output_reliable_stream_buffer, mtu * TELA_DAXCE_MAX_HISTORY,
    TELA_DAXCE_MAX_HISTORY);
  impl->best_effort_input = dax_create_input_best_effort_stream(session);
  impl->best_effort_output = dax_create_output_best_effort_stream(
    session, impl->output_best_effort_stream_buffer, mtu);
  return impl->reliable_input.type != DAX_STREAM_KIND_NONE &&
         impl->reliable_output.type != DAX_STREAM_KIND_NONE &&
         impl->best_effort_input.type != DAX_STREAM_KIND_NONE &&
         impl->best_effort_output.type != DAX_STREAM_KIND_NONE;
}

// Destroys every node of the context; the result of the last one (0 when
// there was none).
tela_ret_t destroy_nodes_of(const tela_context_impl_t * impl)
{
  tela_ret_t result = TELA_RET_OK;
  if (impl == nullptr) {
    return result;
  }
  tela_daxce_mempool_item_t * item = node_memory.allocated;
  while (item != nullptr) {
    tela_daxce_mempool_item_t * next = item->next;
    auto * node = static_cast<tela_daxce_node_t *>(item->data);
    if (node->context == impl) {
      result = tela_destroy_node(&node->node);
    }
    item = next;
  }
  return result;
}

// Deletes the session on the agent (its answer is not needed) and releases
// the session record and the transport.
void end_session(tela_context_t * context)
{
  tela_context_impl_t * impl = context->impl;
  if (impl == nullptr) {
    return;
  }
  // On a best-effort destroy stream nothing is awaited: one request goes out.
  const size_t attempts = impl->destroy_stream->type == DAX_STREAM_KIND_BEST_EFFORT ?
    0u : static_cast<size_t>(TELA_DAXCE_SESSION_DELETION_ATTEMPTS);
  (void)dax_delete_session_retries(&impl->session, attempts);
  release_session(context, impl);
}

// What shutdown and fini share: the checks, the nodes destroyed, the session
// ended and, last, the context's input buffers released. Only a shutdown
// that succeeds zeroes the context, before its buffers go.
tela_ret_t close_context(tela_context_t * context, bool zero_on_success)
{
  if (context == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (!null_or_same_identifier(context->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  const tela_context_impl_t * impl = context->impl;
  const tela_ret_t result = destroy_nodes_of(impl);
  end_session(context);
  if (zero_on_success && result == TELA_RET_OK) {
    *context = tela_get_zero_initialized_context();
  }
  tela_daxce_release_static_input_buffers_of_context(impl);
  return result;
}

}  // namespace

extern "C" {

tela_ret_t tela_daxce_transport_init(
  tela_context_impl_t * context, tela_init_options_impl_t * init_options,
  dax_udp_transport_t * transport)
{
  dax_udp_transport_t * target = context != nullptr ? &context->transport : transport;
  if (target == nullptr) {
    return TELA_RET_ERROR;
  }
  // A closed descriptor, so that closing after a failed open touches nothing.
  target->platform.poll_fd.fd = -1;
  const char * address = init_options != nullptr ? init_options->agent_address :
    kDefaultAgentAddress;
  const char * port = init_options != nullptr ? init_options->agent_port : kDefaultAgentPort;
  return dax_init_udp_transport(target, DAX_IP_PROTOCOL_IPV4, address, port) ?
         TELA_RET_OK : TELA_RET_ERROR;
}

tela_ret_t tela_init(const tela_init_options_t * options, tela_context_t * context)
{
  if (options == nullptr || context == nullptr || options->impl == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (!null_or_same_identifier(options->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  context->instance_id = options->instance_id;
  context->actual_domain_id = options->domain_id;
  context->implementation_identifier = quenta_daxwire_identifier;

  tela_daxce_init_session_memory(&session_memory, custom_sessions, TELA_DAXCE_MAX_SESSIONS);
  tela_daxce_init_static_input_buffer_memory(
    &static_buffer_memory, TELA_DAXCE_STATIC_BUFFER_ARRAY, TELA_DAXCE_MAX_SAMPLE_BUFFERS);
  static_buffer_memory.dynamic_allowed = false;
  tela_context_impl_t * impl = session_record(get_memory(&session_memory));
  if (impl == nullptr) {
    return TELA_RET_ERROR;
  }

  impl->creation_timeout = TELA_DAXCE_ENTITY_CREATION_TIMEOUT;
  impl->destroy_timeout = TELA_DAXCE_ENTITY_DESTROY_TIMEOUT;
  impl->graph_guard_condition.implementation_identifier = quenta_daxwire_identifier;
  impl->graph_guard_condition.data = nullptr;
  impl->graph_guard_condition.context = nullptr;
  impl->creation_stream = &impl->reliable_output;
  impl->destroy_stream = &impl->reliable_output;
  impl->id_participant = 0u;
  impl->id_topic = 0u;
  impl->id_publisher = 0u;
  impl->id_datawriter = 0u;
  impl->id_subscriber = 0u;
  impl->id_datareader = 0u;
  impl->id_requester = 0u;
  impl->id_replier = 0u;
  impl->wait_flag = false;
  context->impl = impl;

  init_entity_pools();

  if (tela_daxce_transport_init(impl, options->impl, nullptr) != TELA_RET_OK) {
    note_transport_failed(*options->impl);
    release_session(context, impl);
    return TELA_RET_ERROR;
  }

  dax_init_session(&impl->session, &impl->transport.comm, options->impl->client_key);
  dax_set_topic_callback(&impl->session, on_topic, impl);
  dax_set_status_callback(&impl->session, on_status, nullptr);
  dax_set_request_callback(&impl->session, on_request, nullptr);
  dax_set_reply_callback(&impl->session, on_reply, nullptr);
  dax_set_lost_data_callback(&impl->session, on_lost_data, nullptr);

  if (!create_streams(impl) ||
    !dax_create_session_retries(
      &impl->session, static_cast<size_t>(TELA_DAXCE_SESSION_CREATION_ATTEMPTS)))
  {
    note_session_failed(*options->impl, impl->session.info.last_requested_status);
    release_session(context, impl);
    return TELA_RET_ERROR;
  }
  return TELA_RET_OK;
}

tela_ret_t tela_shutdown(tela_context_t * context)
{
  return close_context(context, true);
}

tela_ret_t tela_context_fini(tela_context_t * context)
{
  return close_context(context, false);
}

}  // extern "C"
