// Agent utilities: finding an agent, checking that it answers, the time-outs
// with which entities wait for it, and publisher gids.

#include "agent_utilities.hpp"

#include <cstdio>
#include <cstring>

#include "daxwire_client/ping.h"
#include "daxwire_client/udp_transport.h"
#include "entities.hpp"
#include "identifier.hpp"

using tela_daxwire_detail::discover_agent_on;
using tela_daxwire_detail::live_record;
using tela_daxwire_detail::null_or_same_identifier;

namespace
{

// Attempts to open the temporary session of a discovered agent.
constexpr size_t kDiscoverySessionAttempts = 5u;
// Rounds and listening period of a discovery.
constexpr uint32_t kDiscoveryAttempts = 1u;
constexpr int kDiscoveryPeriodMs = 1000;

bool ping_through(tela_init_options_impl_t * options, int timeout_ms, uint8_t attempts)
{
  dax_udp_transport_t transport;
  // The null context makes the init open the local transport passed as the last argument instead
  // of one inside a session record.
  if (tela_daxce_transport_init(nullptr, options, &transport) != TELA_RET_OK) {
    return false;
  }
  const bool answered = dax_ping_agent_attempts(&transport.comm, timeout_ms, attempts);
  (void)dax_close_udp_transport(&transport);
  return answered;
}

// Stores the time-out in the record behind a live handle; 11 otherwise.
template<typename Record, typename Handle>
tela_ret_t set_session_timeout(
  Handle * handle, const tela_daxce_mempool_t & pool, int32_t timeout_ms)
{
  // live_record looks the handle's data up in the pool, so a handle whose entity was destroyed is
  // refused before its record is written.
  Record * record = live_record<Record>(handle, pool);
  if (record == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  record->session_timeout = timeout_ms;
  return TELA_RET_OK;
}

// A time-out above 0 waits for the agent on the reliable output stream; any
// other sends on the best-effort one without waiting.
tela_ret_t set_context_timeout(
  tela_context_t * context, int32_t timeout_ms, int32_t tela_context_impl_t::* timeout,
  dax_stream_id_t * tela_context_impl_t::* stream)
{
  // The order matters: impl is read only once context is known to be non-null, and the pool check
  // then refuses a record that was already given back.
  if (context == nullptr || context->impl == nullptr ||
    !tela_daxce_is_in_use(&session_memory, context->impl))
  {
    return TELA_RET_INVALID_ARGUMENT;
  }
  tela_context_impl_t * impl = context->impl;
  impl->*timeout = timeout_ms;
  // The pointer refers to a stream inside the same record, so it stays valid as long as the record
  // is in use. A time-out of 100 selects reliable_output; 0 or -1 selects best_effort_output.
  impl->*stream = timeout_ms > 0 ? &impl->reliable_output : &impl->best_effort_output;
  return TELA_RET_OK;
}

bool foreign(const char * identifier)
{
  return !null_or_same_identifier(identifier);
}

}  // namespace

namespace tela_daxwire_detail
{

// Runs once per locator handed over by the discovery. Each failure returns false with the options
// unchanged; they are written only after the agent has accepted a session.
bool on_agent_found(const TransportLocator * locator, void * args)
{
  auto * options = static_cast<tela_init_options_t *>(args);
  if (locator == nullptr || options == nullptr || options->impl == nullptr) {
    return false;
  }
  // Zero-filled because the whole arrays are copied into the options later, which also overwrites
  // any tail of a longer earlier text.
  char address[TELA_DAXCE_AGENT_ADDRESS_SIZE] = {};
  char port_text[TELA_DAXCE_AGENT_PORT_SIZE] = {};
  uint16_t port = 0u;
  dax_ip_protocol_t protocol = DAX_IP_PROTOCOL_IPV4;
  if (!dax_locator_to_ip(locator, address, sizeof(address), &port, &protocol)) {
    return false;
  }
  (void)std::snprintf(port_text, sizeof(port_text), "%u", static_cast<unsigned>(port));

  dax_udp_transport_t transport;
  transport.platform.poll_fd.fd = -1;
  if (!dax_init_udp_transport(&transport, protocol, address, port_text)) {
    return false;
  }
  dax_session_t session;
  // The session works over this local transport, so it has to be deleted before the transport is
  // closed below.
  dax_init_session(&session, &transport.comm, options->impl->client_key);
  const bool created = dax_create_session_retries(&session, kDiscoverySessionAttempts);
  // Only a created session is deleted, while the transport is closed in both cases.
  if (created) {
    // Both texts were written into buffers of the fields' own sizes.
    static_assert(sizeof(port_text) == sizeof(options->impl->agent_port), "port field");
    static_assert(sizeof(address) == sizeof(options->impl->agent_address), "address field");
    std::memcpy(options->impl->agent_port, port_text, sizeof(port_text));
    std::memcpy(options->impl->agent_address, address, sizeof(address));
    (void)dax_delete_session(&session);
  }
  (void)dax_close_udp_transport(&transport);
  return created;
}

// The callback hands its result back through the options: the address is emptied first, and text
// in it afterwards means that an agent was found.
tela_ret_t discover_agent_on(
  tela_init_options_t * init_options, const TransportLocator * locators, size_t count,
  int period_ms)
{
  if (init_options == nullptr || init_options->impl == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Without this, an address left from earlier would count as a find. After a time-out, both
  // address and port therefore stay empty.
  std::memset(init_options->impl->agent_address, 0, sizeof(init_options->impl->agent_address));
  std::memset(init_options->impl->agent_port, 0, sizeof(init_options->impl->agent_port));
  // Null locators select the default discovery, and count is then ignored.
  if (locators == nullptr) {
    dax_discovery_agents_default(kDiscoveryAttempts, period_ms, on_agent_found, init_options);
  } else {
    dax_discovery_agents(
      kDiscoveryAttempts, period_ms, on_agent_found, init_options, locators, count);
  }
  return init_options->impl->agent_address[0] == '\0' ? TELA_RET_TIMEOUT : TELA_RET_OK;
}

}  // namespace tela_daxwire_detail

extern "C" {

tela_ret_t tela_pixo_discover_agent(tela_init_options_t * init_options)
{
  return discover_agent_on(init_options, nullptr, 0u, kDiscoveryPeriodMs);
}

// With contexts in use, pings through their sessions in list order and stops at the first answer.
// Each context gets the full time-out and number of attempts, so silent agents add up: with two
// contexts, the second is tried only after the first has used up its own.
tela_ret_t tela_pixo_ping_agent(int timeout_ms, uint8_t attempts)
{
  if (session_memory.initialized && session_memory.allocated != nullptr) {
    for (tela_daxce_mempool_item_t * i = session_memory.allocated; i != nullptr; i = i->next) {
      auto * context = static_cast<tela_context_impl_t *>(i->data);
      if (dax_ping_agent_session(&context->session, timeout_ms, attempts)) {
        return TELA_RET_OK;
      }
    }
    // Open contexts without an answer end in an error; the default address is not tried as well.
    return TELA_RET_ERROR;
  }
  return ping_through(nullptr, timeout_ms, attempts) ? TELA_RET_OK : TELA_RET_ERROR;
}

// Pings the address stored in the options over a transport of its own, even while sessions are
// open.
tela_ret_t tela_pixo_ping_agent_options(
  int timeout_ms, uint8_t attempts, tela_init_options_t * init_options)
{
  if (init_options == nullptr || init_options->impl == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  return ping_through(init_options->impl, timeout_ms, attempts) ? TELA_RET_OK : TELA_RET_ERROR;
}

tela_ret_t tela_pixo_set_publisher_session_timeout(tela_publisher_t * publisher, int32_t timeout_ms)
{
  // The record type and the pool must belong together, since live_record casts the pool's untyped
  // data to the type named here.
  return set_session_timeout<tela_daxce_publisher_t>(publisher, publisher_memory, timeout_ms);
}

tela_ret_t tela_pixo_set_service_session_timeout(tela_service_t * service, int32_t timeout_ms)
{
  return set_session_timeout<tela_daxce_service_t>(service, service_memory, timeout_ms);
}

tela_ret_t tela_pixo_set_client_session_timeout(tela_client_t * client, int32_t timeout_ms)
{
  return set_session_timeout<tela_daxce_client_t>(client, client_memory, timeout_ms);
}

tela_ret_t tela_pixo_set_context_entity_creation_session_timeout(
  tela_context_t * context, int32_t timeout_ms)
{
  // Both member pointers must name the same phase, here creation, so that the time-out and the
  // stream it selects change together. tela_init starts both phases on the reliable output stream.
  return set_context_timeout(
    context, timeout_ms, &tela_context_impl_t::creation_timeout,
    &tela_context_impl_t::creation_stream);
}

tela_ret_t tela_pixo_set_context_entity_destroy_session_timeout(
  tela_context_t * context, int32_t timeout_ms)
{
  // This choice also reaches the end of the context: with a best-effort destroy stream,
  // end_session passes 0 attempts and does not wait for the agent's answer.
  return set_context_timeout(
    context, timeout_ms, &tela_context_impl_t::destroy_timeout,
    &tela_context_impl_t::destroy_stream);
}

tela_ret_t tela_get_gid_for_publisher(const tela_publisher_t * publisher, tela_gid_t * gid)
{
  if (publisher == nullptr || gid == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // Checked before the pool lookup, so that a handle of another implementation gets its own error
  // code rather than an invalid argument.
  if (foreign(publisher->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  const auto * record = live_record<tela_daxce_publisher_t>(publisher, publisher_memory);
  if (record == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  // The publisher's XRCE object id: its number, low byte first, and kind.
  std::memset(gid->data, 0, sizeof(gid->data));
  // For example, id 0x0123 gives 0x23 in byte 0 and 0x01 in byte 1; byte 2 takes the type and the
  // rest stay zero. tela_compare_gids_equal compares the whole array, so the unused bytes must be
  // equal too.
  gid->data[0] = static_cast<uint8_t>(record->publisher_id.id & 0xFFu);
  gid->data[1] = static_cast<uint8_t>((record->publisher_id.id >> 8u) & 0xFFu);
  gid->data[2] = record->publisher_id.type;
  gid->implementation_identifier = tela_get_implementation_identifier();
  return TELA_RET_OK;
}

tela_ret_t tela_compare_gids_equal(const tela_gid_t * gid1, const tela_gid_t * gid2, bool * result)
{
  // On either error below, *result is left unwritten, so callers may read it only after an OK.
  // Gids that differ are no error: the call returns OK with *result false.
  if (gid1 == nullptr || gid2 == nullptr || result == nullptr) {
    return TELA_RET_INVALID_ARGUMENT;
  }
  if (foreign(gid1->implementation_identifier) || foreign(gid2->implementation_identifier)) {
    return TELA_RET_INCORRECT_TELA_IMPLEMENTATION;
  }
  *result = std::memcmp(gid1->data, gid2->data, sizeof(gid1->data)) == 0;
  return TELA_RET_OK;
}

}  // extern "C"
